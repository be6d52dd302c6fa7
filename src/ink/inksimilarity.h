#ifndef INKSIMILARITY_H
#define INKSIMILARITY_H

// The score a match needs unless the user asks otherwise: the window's default and
// tavro-find's.
constexpr double DefaultInkThreshold = 0.5;

// A strict … loose control of Steps + 1 positions, 0 the strictest. The middle
// position is the default threshold.
namespace InkSimilarity {

constexpr int Steps = 10;
constexpr int DefaultPosition = Steps / 2;
constexpr double StrictestThreshold = 0.8;
constexpr double LoosestThreshold = 0.2;

// The threshold at a position of the control, positions outside 0 … Steps taken as the
// nearest end. Linear from each end to the default in the middle.
constexpr double threshold(int position)
{
    const int p = position < 0 ? 0 : (position > Steps ? Steps : position);
    if (p <= DefaultPosition) {
        return StrictestThreshold
            + (DefaultInkThreshold - StrictestThreshold) * p / DefaultPosition;
    }
    return DefaultInkThreshold
        + (LoosestThreshold - DefaultInkThreshold) * (p - DefaultPosition)
        / (Steps - DefaultPosition);
}

} // namespace InkSimilarity

#endif // INKSIMILARITY_H
