#ifndef PAGEOPTIONS_H
#define PAGEOPTIONS_H

#include <QtGlobal>

// How pages are set and drawn beyond the plain picture; both off give the plain picture.
struct PageOptions
{
    // "Wrap Whole Words": lines break at spaces (see WrapRule).
    bool wrapWholeWords = false;
    // "Smooth Ink": strokes antialiased with round caps and joins, at smoothInkWidth().
    bool smoothInk = false;

    bool operator==(const PageOptions &other) const
    {
        return wrapWholeWords == other.wrapWholeWords && smoothInk == other.smoothInk;
    }
    bool operator!=(const PageOptions &other) const { return !(*this == other); }
};

// The pen width of smooth ink at character height h, pixels (or points on paper).
constexpr int smoothInkWidth(int h)
{
    return h / 16 > 1 ? h / 16 : 1;
}

// Rows beyond a glyph's one-pixel trace that its smooth ink may touch.
constexpr int smoothInkReach(int h)
{
    return smoothInkWidth(h) / 2 + 1;
}

#endif // PAGEOPTIONS_H
