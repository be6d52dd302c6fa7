// tavro-inkeval: how well the ink matcher finds words, on synthetic writing. For careful
// and hasty writing it writes a page for each of six writers (three cursive, three print)
// and twelve query words of their hand, ranks every candidate run of the page for each
// query, and prints the mean average precision of the ranking, with precision and recall
// at the default threshold; beside it the same for two plain baselines: glyphs resampled
// to equal point counts and compared point by point, and dynamic time warping on position
// and pen direction.
//
// Usage: tavro-inkeval [WORDS-A-WRITER]. For tuning, INK_VERBOSE=1 adds a line for each
// writer, and INK_DIRECTION, INK_BAND, INK_LOCAL, INK_WINDOW, INK_ASPECT, INK_LENGTH,
// INK_WORST, INK_HEIGHT and INK_SCALE override the matcher's weights, INK_THRESHOLD the
// threshold that precision and recall are taken at.

#include "handwriter.h"
#include "inksearch.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace {

// The order matters: evaluateWriter() asks every writer for the first six words, which look much
// alike, and draws the other queries from the 30 after them. Adding, removing or moving words
// changes both the pages and the queries, so figures from before and after cannot be compared.
const QStringList Vocabulary = {
    QStringLiteral("than"),  QStringLiteral("then"),   QStringLiteral("them"),
    QStringLiteral("line"),  QStringLiteral("lime"),   QStringLiteral("time"),
    QStringLiteral("the"),   QStringLiteral("and"),    QStringLiteral("word"),
    QStringLiteral("page"),  QStringLiteral("note"),   QStringLiteral("find"),
    QStringLiteral("hand"),  QStringLiteral("write"),  QStringLiteral("mind"),
    QStringLiteral("more"),  QStringLiteral("some"),   QStringLiteral("come"),
    QStringLiteral("home"),  QStringLiteral("name"),   QStringLiteral("made"),
    QStringLiteral("make"),  QStringLiteral("take"),   QStringLiteral("like"),
    QStringLiteral("life"),  QStringLiteral("wine"),   QStringLiteral("mine"),
    QStringLiteral("nine"),  QStringLiteral("fine"),   QStringLiteral("tone"),
    QStringLiteral("there"), QStringLiteral("these"),  QStringLiteral("those"),
    QStringLiteral("other"), QStringLiteral("mother"), QStringLiteral("ink"),
};
const int Writers = 6;
const int QueriesPerWriter = 12;

// A written page with what each character is: the word of a cursive glyph, the letter of a
// printed one, " " or "\n".
struct LabelledPage
{
    // Both lists have the same length, and labels[i] tells what characters[i] is.
    QList<TavroChar> characters;
    QStringList labels;
};

// The same seed gives the same words everywhere: the output of std::mt19937 is fixed by the
// standard, and a plain remainder is used because the standard distributions may differ between
// libraries.
LabelledPage writePage(Handwriter &writer, int words, quint32 seed)
{
    std::mt19937 random(seed);
    LabelledPage page;
    for (int w = 0; w < words; ++w) {
        const QString word = Vocabulary.at(int(random() % quint32(Vocabulary.size())));
        const QList<TavroChar> glyphs = writer.write(word);
        page.characters.append(glyphs);
        // One glyph for a whole word means a cursive hand. Otherwise the writer must return one
        // glyph a letter, or the labels slip out of step with the characters. No word of the
        // vocabulary has a single letter, so the two cases cannot be confused.
        if (glyphs.size() == 1) {
            page.labels.append(word);
        } else {
            for (const QChar c : word) {
                page.labels.append(QString(c));
            }
        }
        // Every ninth word ends a line (w = 8, 17, 26), and the others are followed by a space.
        const QString gap = w % 9 == 8 ? QStringLiteral("\n") : QStringLiteral(" ");
        page.characters.append(TavroChar(gap));
        page.labels.append(gap);
    }
    return page;
}

// A way of scoring runs: higher is more alike.
using RunScorer = std::function<double(int start)>;

// Running totals over queries. Average precision is averaged with equal weight for each query,
// while precision and recall are taken from the pooled counts, so queries with many hits weigh
// more there.
struct Quality
{
    double averagePrecisionSum = 0;
    int queries = 0;
    int retrieved = 0;
    int retrievedRelevant = 0;
    int relevant = 0;

    // Adds the totals, not the ratios: 8 right of 10 and 1 right of 2 pool to 9 of 12, a precision
    // of 0.75, where the mean of the two ratios would be 0.65.
    void add(const Quality &other)
    {
        averagePrecisionSum += other.averagePrecisionSum;
        queries += other.queries;
        retrieved += other.retrieved;
        retrievedRelevant += other.retrievedRelevant;
        relevant += other.relevant;
    }

    double meanAveragePrecision() const { return queries ? averagePrecisionSum / queries : 0; }
    // With nothing retrieved precision counts as 1, so a threshold set too high shows up in recall
    // alone.
    double precision() const { return retrieved ? double(retrievedRelevant) / retrieved : 1; }
    double recall() const { return relevant ? double(retrievedRelevant) / relevant : 1; }
};

// Adds one query to the totals. Its average precision is the mean, over the relevant runs, of the
// precision at each one's rank: relevant runs at ranks 1 and 3 give (1/1 + 2/3) / 2 = 0.83.
void rank(const std::vector<std::pair<double, bool>> &scored, double threshold, Quality &quality)
{
    std::vector<std::pair<double, bool>> sorted = scored;
    // Stable, so runs of equal score stay in page order and the figure is the same on every run.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    int relevant = 0;
    double precisionSum = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i].second) {
            ++relevant;
            precisionSum += double(relevant) / double(i + 1);
        }
        // A negative threshold turns the counting of retrieved runs off, which is how the
        // baselines are ranked.
        if (threshold >= 0 && sorted[i].first >= threshold) {
            ++quality.retrieved;
            quality.retrievedRelevant += sorted[i].second ? 1 : 0;
        }
    }
    quality.relevant += relevant;
    // A query whose word is not on the page adds 0 here and still counts as a query, which lowers
    // the mean.
    quality.averagePrecisionSum += relevant ? precisionSum / relevant : 0;
    ++quality.queries;
}

// --- baselines -----------------------------------------------------------------------------

const int BaselineSamples = 32;

// The four vectors run in parallel with BaselineSamples entries each, or are all empty for a
// character that is no stroke.
struct BaselineGlyph
{
    std::vector<double> x, y, cosine, sine;
};

// The glyph's points joined in writing order, resampled to equal steps, moved to its box
// centre and scaled by its box height.
BaselineGlyph baselineGlyph(const TavroChar &c)
{
    BaselineGlyph g;
    const QPolygon &points = c.points();
    if (c.kind() != TavroChar::Stroke || points.isEmpty()) {
        return g;
    }
    const QRect box = points.boundingRect();
    // A quarter of the width is the least height assumed, so that a flat stroke is not blown up: a
    // box 40 wide and 2 high is scaled by 1/10, not 1/2. The outer maximum keeps the divisor from
    // being 0.
    const double scale = 1.0 / std::max(1, std::max(box.height(), box.width() / 4));
    // length[i] is the distance along the ink from the first point to point i, so it has one entry
    // for each point.
    std::vector<double> length { 0 };
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPoint d = points.at(i) - points.at(i - 1);
        length.push_back(length.back() + std::hypot(d.x(), d.y()));
    }
    size_t segment = 0;
    for (int k = 0; k < BaselineSamples; ++k) {
        // The first sample falls on the first point and the last on the last: ink 62 long is
        // sampled every 62 / 31 = 2.
        const double at = length.back() * k / (BaselineSamples - 1);
        // The distance only grows with k, so the segment never has to move back. The bound keeps
        // segment + 1 a valid index.
        while (segment + 2 < length.size() && length[segment + 1] < at) {
            ++segment;
        }
        QPointF p = points.at(qsizetype(segment));
        QPointF direction(0, 0);
        // A glyph of a single point has no segment: all its samples are that point, with a
        // direction of (0, 0).
        if (segment + 1 < length.size()) {
            const QPointF a = points.at(qsizetype(segment));
            const QPointF b = points.at(qsizetype(segment + 1));
            const double span = length[segment + 1] - length[segment];
            // Repeated points make a segment of length 0, which must not be divided by.
            const double t = span > 0 ? std::clamp((at - length[segment]) / span, 0.0, 1.0) : 0;
            p = a + (b - a) * t;
            if (span > 0) {
                direction = (b - a) / span;
            }
        }
        g.x.push_back((p.x() - box.center().x()) * scale);
        g.y.push_back((p.y() - box.center().y()) * scale);
        g.cosine.push_back(direction.x());
        g.sine.push_back(direction.y());
    }
    return g;
}

// Mean distance between samples of equal number, in units of the scaled box. An empty glyph is put
// so far away that its run ranks last.
double pointDistance(const BaselineGlyph &a, const BaselineGlyph &b)
{
    if (a.x.empty() || b.x.empty()) {
        return 1e9;
    }
    double sum = 0;
    for (int k = 0; k < BaselineSamples; ++k) {
        sum += std::hypot(a.x[k] - b.x[k], a.y[k] - b.y[k]);
    }
    return sum / BaselineSamples;
}

// Dynamic time warping: each cell holds the cheapest way to align the first i samples of one glyph
// with the first j of the other, so parts written longer or shorter can still meet.
double warpingDistance(const BaselineGlyph &a, const BaselineGlyph &b)
{
    if (a.x.empty() || b.x.empty()) {
        return 1e9;
    }
    const int n = BaselineSamples;
    // The table is stored row by row. Row 0 and column 0 stay practically infinite except for the
    // corner, which forces every path to start by pairing the two first samples.
    std::vector<double> cost(size_t((n + 1) * (n + 1)), 1e18);
    cost[0] = 0;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            // The cost of a pair is the distance of the positions plus half the difference of the
            // pen directions.
            const double d = std::hypot(a.x[i - 1] - b.x[j - 1], a.y[i - 1] - b.y[j - 1])
                + 0.5
                    * std::hypot(a.cosine[i - 1] - b.cosine[j - 1], a.sine[i - 1] - b.sine[j - 1]);
            cost[size_t(i * (n + 1) + j)] = d
                + std::min({ cost[size_t((i - 1) * (n + 1) + j)], cost[size_t(i * (n + 1) + j - 1)],
                             cost[size_t((i - 1) * (n + 1) + j - 1)] });
        }
    }
    // Divided by 64 whatever the length of the path, which has between 32 and 63 steps: a straight
    // diagonal costing 0.2 a step gives 6.4 / 64 = 0.1.
    return cost[size_t(n * (n + 1) + n)] / (2 * n);
}

// --- evaluation ----------------------------------------------------------------------------

struct Results
{
    Quality matcher, points, warping;
};

// Writes one page and the queries of one writer, then ranks the same candidate runs by the matcher
// and by both baselines. The seeds differ, so a query is a new writing of the word and no copy
// from the page, and they are fixed, so changed weights are judged on the same ink.
void evaluateWriter(int writerNumber, double variation, int words, const InkMatcher &matcher,
                    double threshold, Results &results)
{
    Handwriter pageWriter(writerNumber, variation, 1000 + quint32(writerNumber));
    Handwriter queryWriter(writerNumber, variation, 2000 + quint32(writerNumber));
    const LabelledPage page = writePage(pageWriter, words, 3000 + quint32(writerNumber));
    const PageFeatures features(page.characters);
    // One entry for each page character, gaps included, so that start + i means the same place
    // here, in the features and in the labels.
    std::vector<BaselineGlyph> baseline;
    for (const TavroChar &c : page.characters) {
        baseline.push_back(baselineGlyph(c));
    }

    for (int q = 0; q < QueriesPerWriter; ++q) {
        // The first six queries are the look-alikes. The rest step by 5 through the other 30
        // words, shifted by 7 for each writer, and never repeat within a writer: for writer 0, q =
        // 6 gives index 6 and q = 7 gives 11; for writer 1, q = 6 gives 13.
        const QString word
            = Vocabulary.at((q < 6 ? q : 6 + (q * 5 + writerNumber * 7) % 30) % Vocabulary.size());
        const QList<TavroChar> written = queryWriter.write(word);
        const InkQuery query(written);
        QStringList queryLabels;
        if (written.size() == 1) {
            queryLabels.append(word);
        } else {
            for (const QChar c : word) {
                queryLabels.append(QString(c));
            }
        }
        std::vector<BaselineGlyph> queryBaseline;
        for (const TavroChar &c : written) {
            queryBaseline.push_back(baselineGlyph(c));
        }
        const int k = query.count();
        std::vector<std::pair<double, bool>> mine, plain, warped;
        for (int start = 0; start + k <= features.count(); ++start) {
            bool isRun = true;
            // A run counts as a candidate only if each of its k characters is a glyph.
            for (int i = 0; i < k && isRun; ++i) {
                isRun = features.at(start + i).isGlyph();
            }
            if (!isRun) {
                continue;
            }
            // The labels must match exactly. In print this also accepts a word inside a longer
            // one, as "the" in "there"; in cursive each word is one label, so only the whole word
            // matches.
            const bool relevant = page.labels.mid(start, k) == queryLabels;
            mine.emplace_back(matcher.score(matcher.runDistance(query, features.data() + start)),
                              relevant);
            double pointSum = 0;
            double warpSum = 0;
            for (int i = 0; i < k; ++i) {
                pointSum += pointDistance(queryBaseline[size_t(i)], baseline[size_t(start + i)]);
                warpSum += warpingDistance(queryBaseline[size_t(i)], baseline[size_t(start + i)]);
            }
            // Negated because rank() takes higher as more alike, and divided by k to give the mean
            // for a glyph.
            plain.emplace_back(-pointSum / k, relevant);
            warped.emplace_back(-warpSum / k, relevant);
        }
        rank(mine, threshold, results.matcher);
        // The baselines' scores are negated distances on another scale, so the matcher's threshold
        // means nothing for them.
        rank(plain, -1, results.points);
        rank(warped, -1, results.warping);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    // At least 50 words are written; an argument that is no number reads as 0 and so gives 50 too.
    const int words = argc > 1 ? std::max(50, QString::fromLocal8Bit(argv[1]).toInt()) : 600;
    InkMatcher::Weights weights;
    // An unset variable leaves the default alone, but one set to something unreadable becomes 0.
    const auto tune = [](const char *name, double &value) {
        if (qEnvironmentVariableIsSet(name)) {
            value = qEnvironmentVariable(name).toDouble();
        }
    };
    tune("INK_DIRECTION", weights.direction);
    tune("INK_BAND", weights.band);
    tune("INK_ASPECT", weights.aspect);
    tune("INK_LENGTH", weights.length);
    tune("INK_WORST", weights.worstGlyph);
    tune("INK_HEIGHT", weights.height);
    tune("INK_SCALE", weights.scoreScale);
    tune("INK_LOCAL", weights.local);
    tune("INK_WINDOW", weights.localWindow);
    // Built only after the overrides above, so that it starts from the tuned weights.
    const InkMatcher matcher(weights);
    double threshold = DefaultInkThreshold;
    tune("INK_THRESHOLD", threshold);
    // A throwaway writer tells whether the fonts can be used before any page is written.
    if (!Handwriter(0, 1, 0).isValid()) {
        out << "tavro-inkeval: the Hershey fonts are missing (" << HersheyFont::folder() << ")\n";
        return 1;
    }
    out << "writers: " << Writers << ", words a writer: " << words
        << ", queries: " << Writers * QueriesPerWriter << "\n";
    out << "level    MAP     P@" << threshold << "  R@" << threshold
        << "  | points MAP | DTW MAP\n";
    bool met = true;
    for (const double variation : { Handwriter::Careful, Handwriter::Hasty }) {
        Results results;
        for (int w = 0; w < Writers; ++w) {
            // Kept apart from the level's results so that the figures of a single writer can be
            // printed before they are added.
            Results one;
            evaluateWriter(w, variation, words, matcher, threshold, one);
            if (qEnvironmentVariableIsSet("INK_VERBOSE")) {
                out << "  writer " << w << " " << one.matcher.meanAveragePrecision() << " P "
                    << one.matcher.precision() << " R " << one.matcher.recall() << " | "
                    << one.points.meanAveragePrecision() << " | "
                    << one.warping.meanAveragePrecision() << "\n";
            }
            results.matcher.add(one.matcher);
            results.points.add(one.points);
            results.warping.add(one.warping);
        }
        // Comparing doubles for equality is exact here, since the loop variable is a copy of that
        // very constant.
        const bool careful = variation == Handwriter::Careful;
        out << (careful ? "careful" : "hasty  ") << "  "
            << QString::number(results.matcher.meanAveragePrecision(), 'f', 3) << "   "
            << QString::number(results.matcher.precision(), 'f', 3) << "    "
            << QString::number(results.matcher.recall(), 'f', 3) << "   | "
            << QString::number(results.points.meanAveragePrecision(), 'f', 3) << "      | "
            << QString::number(results.warping.meanAveragePrecision(), 'f', 3) << "\n";
        const double mapTarget = careful ? 0.95 : 0.85;
        const double prTarget = careful ? 0.9 : 0.8;
        // One miss at either level makes the exit status 1, though both rows are still printed:
        // hasty writing with a precision of 0.79 fails even at a MAP of 0.90. The baselines have
        // no target.
        met = met && results.matcher.meanAveragePrecision() >= mapTarget
            && results.matcher.precision() >= prTarget && results.matcher.recall() >= prTarget;
    }
    out.flush();
    return met ? 0 : 1;
}
