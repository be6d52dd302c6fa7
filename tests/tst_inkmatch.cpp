// The ink matcher on generated handwriting: a word written again finds where it was
// written, look-alike words rank below it, and neither the place nor the size of the
// writing or of the surface changes what is found.

#include "handwriter.h"
#include "inkmatcher.h"
#include "inksamplepool.h"
#include "inksearch.h"
#include "tavrodocument.h"

#include <QTest>

#include <algorithm>
#include <limits>

namespace {

// Every word has four letters, so a four-letter query fits each written word exactly once and
// can't start in the middle of one. The first six fall into two groups of look-alikes, which
// lookAlikesRankBelow_data lists again. Adding a word of another length would upset the count of
// candidates that thresholdKeepsTheBest expects.
const QStringList Words = {
    QStringLiteral("than"), QStringLiteral("then"), QStringLiteral("them"),
    QStringLiteral("line"), QStringLiteral("lime"), QStringLiteral("time"),
    QStringLiteral("word"), QStringLiteral("hand"), QStringLiteral("page"),
};

// A page of every word written `times` times in turn, a space after each, with where each
// word starts.
struct WrittenPage
{
    QList<TavroChar> characters;
    QList<QPair<QString, int>> words; // word and index of its first character
};

// The words come in rounds, the whole list once per round, so the instances of one word lie far
// apart on the page. The writer is taken by reference and goes on from where it was; a caller that
// writes its query with the same writer afterwards gets a new writing of the word.
WrittenPage writePage(Handwriter &writer, int times)
{
    WrittenPage page;
    for (int t = 0; t < times; ++t) {
        for (const QString &word : Words) {
            // The start is noted before the word's glyphs are appended, while the size of the list
            // is still the index its first glyph will get. With one glyph per letter and the space
            // after each word, the starts are 0, 5, 10 and so on.
            page.words.append({ word, int(page.characters.size()) });
            page.characters.append(writer.write(word));
            // The space ends the run of glyphs. Without it, candidates would also start inside one
            // word and end in the next, and wordAt could not name them.
            page.characters.append(TavroChar(QStringLiteral(" ")));
        }
    }
    return page;
}

// Searches one page, which therefore has page number 0 in the matches. The threshold is 0 unless
// given, so that tests see every candidate with its score and not just those the default threshold
// lets through.
QList<InkMatch> search(const QList<TavroChar> &query, const QList<TavroChar> &page,
                       double threshold = 0)
{
    const QList<InkSearch::Page> pages { std::make_shared<const PageFeatures>(page) };
    return InkSearch().find(InkQuery(query), pages, threshold);
}

// The word whose first character a match starts at, or an empty string.
QString wordAt(const WrittenPage &page, const InkMatch &match)
{
    for (const auto &word : page.words) {
        if (word.second == match.index) {
            return word.first;
        }
    }
    // Reached when the match starts at no word's first character; the result then equals none of
    // the words a test looks for.
    return QString();
}

// Counts strokes only, since spaces, line breaks and texts are no part of what a match's count
// covers.
int glyphCount(const QList<TavroChar> &characters)
{
    return int(std::count_if(characters.cbegin(), characters.cend(),
                             [](const TavroChar &c) { return c.kind() == TavroChar::Stroke; }));
}

} // namespace

// The class has no fields: each test makes its own writers, pages and documents, so the tests can
// run alone or in any order. What they share are the helpers above and the check for the fonts in
// initTestCase.
class tst_InkMatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sameInkScoresOne();
    void rewrittenWordFindsItsInstances_data();
    void rewrittenWordFindsItsInstances();
    void lookAlikesRankBelow_data();
    void lookAlikesRankBelow();
    void writingElsewhereFindsTheSame_data();
    void writingElsewhereFindsTheSame();
    void candidatesAreRunsWithoutBreaks();
    void oddGlyphsMatchThemselves_data();
    void oddGlyphsMatchThemselves();
    void featuresFollowEdits();
    void thresholdKeepsTheBest();
    void boundsNeverEndAMatch_data();
    void boundsNeverEndAMatch();
    void searchOffTheCallingThread();
    void similarityControlSpansStrictToLoose();
};

// A failure here makes Qt Test skip all the other tests, so missing fonts show as one clear
// message and not as a row of failed matches.
void tst_InkMatch::initTestCase()
{
    if (!Handwriter(0, Handwriter::Careful, 0).isValid()) {
        QFAIL("the Hershey fonts of hershey-fonts-data are missing (scripts/install-deps.sh)");
    }
}

// The query is the page itself, so exactly one run of its length fits, at index 0, and its
// distance must be nothing. This fixes the upper end of the scale that the other tests compare
// scores with.
void tst_InkMatch::sameInkScoresOne()
{
    Handwriter writer(0, Handwriter::Careful, 1);
    const QList<TavroChar> word = writer.write(QStringLiteral("line"));
    const QList<InkMatch> matches = search(word, word);
    QCOMPARE(matches.size(), 1);
    QCOMPARE(matches.constFirst().index, 0);
    QCOMPARE(matches.constFirst().count, glyphCount(word));
    QCOMPARE(matches.constFirst().score, 1.0);
}

void tst_InkMatch::rewrittenWordFindsItsInstances_data()
{
    QTest::addColumn<int>("writer");
    QTest::addColumn<double>("variation");
    QTest::addColumn<QString>("word");
    // Six writers with three careful words and one hasty word each give 24 rows. The variation
    // travels as a column, so that the test can tell the careful rows from the hasty ones.
    for (int writer = 0; writer < 6; ++writer) {
        for (const char *word : { "then", "lime", "hand" }) {
            QTest::addRow("writer %d careful %s", writer, word)
                << writer << Handwriter::Careful << QString::fromLatin1(word);
        }
        QTest::addRow("writer %d hasty then", writer)
            << writer << Handwriter::Hasty << QStringLiteral("then");
    }
}

// Every instance of the word ranks before everything else, hasty writing included; careful
// writing also scores at least the default threshold.
void tst_InkMatch::rewrittenWordFindsItsInstances()
{
    QFETCH(int, writer);
    QFETCH(double, variation);
    QFETCH(QString, word);
    // The last argument differs between the two writers, so that the query is a new writing by the
    // same hand and not a copy of the ink on the page.
    Handwriter pageWriter(writer, variation, 10);
    Handwriter queryWriter(writer, variation, 20);
    const WrittenPage page = writePage(pageWriter, 4);
    const QList<InkMatch> matches = search(queryWriter.write(word), page.characters);
    const int instances = 4;
    // Four rounds of nine words give 36 candidates. More matches than instances must come back, or
    // the ranking below would have had nothing to rank the instances above.
    QVERIFY(matches.size() > instances);
    for (int i = 0; i < instances; ++i) {
        QCOMPARE(wordAt(page, matches.at(i)), word);
    }
    if (variation == Handwriter::Careful) {
        // Matches come best first, so the one at position 3 is the worst of the four instances; if
        // it reaches the threshold, so do the other three. Hasty rows are held to the order alone.
        QVERIFY2(matches.at(instances - 1).score >= DefaultInkThreshold,
                 qPrintable(QString::number(matches.at(instances - 1).score)));
    }
}

void tst_InkMatch::lookAlikesRankBelow_data()
{
    QTest::addColumn<int>("writer");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("lookAlikes");
    const QStringList th
        = { QStringLiteral("than"), QStringLiteral("then"), QStringLiteral("them") };
    const QStringList li
        = { QStringLiteral("line"), QStringLiteral("lime"), QStringLiteral("time") };
    for (int writer = 0; writer < 6; ++writer) {
        for (const QStringList &group : { th, li }) {
            for (const QString &word : group) {
                // A copy of the group without the word itself: for "then" the look-alikes are
                // "than" and "them". Six writers, two groups and three words give 36 rows.
                QStringList others = group;
                others.removeOne(word);
                QTest::addRow("writer %d %s", writer, qPrintable(word)) << writer << word << others;
            }
        }
    }
}

// Every instance of the word scores above every instance of its look-alikes, written
// carefully. (Hastily, a look-alike now and then outscores the worst instance.)
void tst_InkMatch::lookAlikesRankBelow()
{
    QFETCH(int, writer);
    QFETCH(QString, word);
    QFETCH(QStringList, lookAlikes);
    Handwriter pageWriter(writer, Handwriter::Careful, 30);
    Handwriter queryWriter(writer, Handwriter::Careful, 40);
    const WrittenPage page = writePage(pageWriter, 3);
    const QList<InkMatch> matches = search(queryWriter.write(word), page.characters);
    // The two start at the opposite ends of the scale, so that the first instance and the first
    // look-alike found replace them. The minimum over three instances is then held against the
    // maximum over six look-alikes.
    double worstInstance = 1;
    double bestLookAlike = 0;
    for (const InkMatch &match : matches) {
        const QString found = wordAt(page, match);
        if (found == word) {
            worstInstance = std::min(worstInstance, match.score);
        } else if (lookAlikes.contains(found)) {
            // Words of neither kind are passed over: for "then", a high score of "hand" or "line"
            // does not count here.
            bestLookAlike = std::max(bestLookAlike, match.score);
        }
    }
    QVERIFY2(worstInstance > bestLookAlike,
             qPrintable(QStringLiteral("%1 <= %2").arg(worstInstance).arg(bestLookAlike)));
}

void tst_InkMatch::writingElsewhereFindsTheSame_data()
{
    QTest::addColumn<int>("writer");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<int>("surfaceHeight");
    QTest::addColumn<double>("scale");
    // True where only the place or the surface differs, which must leave the scores as they are.
    // False where the writing itself is scaled, since its points then fall on other whole pixels.
    QTest::addColumn<bool>("sameScores");
    for (int writer : { 0, 1 }) {
        QTest::addRow("writer %d another place", writer)
            << writer << QPoint(400, 250) << 600 << 1.0 << true;
        QTest::addRow("writer %d smaller window", writer)
            << writer << QPoint(60, 300) << 300 << 1.0 << true;
        QTest::addRow("writer %d larger window", writer)
            << writer << QPoint(60, 300) << 1500 << 1.0 << true;
        QTest::addRow("writer %d larger writing", writer)
            << writer << QPoint(60, 300) << 900 << 1.5 << false;
        QTest::addRow("writer %d smaller writing", writer)
            << writer << QPoint(60, 300) << 600 << 0.7 << false;
    }
}

// A query written at another place, on a surface of another size, or larger, finds the same
// instances in the same order; only its size may change the scores, and only a little.
void tst_InkMatch::writingElsewhereFindsTheSame()
{
    QFETCH(int, writer);
    QFETCH(QPoint, origin);
    QFETCH(int, surfaceHeight);
    QFETCH(double, scale);
    QFETCH(bool, sameScores);
    Handwriter pageWriter(writer, Handwriter::Careful, 50);
    const WrittenPage page = writePage(pageWriter, 3);

    // Both writers get the same arguments and so write the word in the same way; whatever differs
    // between the two results comes from the origin, surface height and scale set on the second.
    Handwriter here(writer, Handwriter::Careful, 60);
    here.setOrigin(QPoint(60, 300));
    Handwriter there(writer, Handwriter::Careful, 60);
    there.setOrigin(origin);
    there.setSurfaceHeight(surfaceHeight);
    there.setScale(scale);
    const QString word = QStringLiteral("time");
    const QList<InkMatch> expected = search(here.write(word), page.characters);
    const QList<InkMatch> found = search(there.write(word), page.characters);
    // With a threshold of 0 both searches give every candidate, 27 for three rounds of nine words,
    // whatever their scores are.
    QCOMPARE(found.size(), expected.size());
    // Three is the number of rounds on the page, so these ranks must hold the three instances of
    // "time" and nothing else.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(wordAt(page, found.at(i)), word);
        if (sameScores) {
            QCOMPARE(found.at(i).index, expected.at(i).index);
            QCOMPARE(found.at(i).score, expected.at(i).score);
        } else {
            // Scores are compared rank by rank and not run by run: with scaled writing, two
            // instances of nearly the same score may change places.
            QVERIFY(std::abs(found.at(i).score - expected.at(i).score) < 0.15);
        }
    }
}

// A run never takes in a space, a line break or another text; a page too short for the
// query has no candidate.
void tst_InkMatch::candidatesAreRunsWithoutBreaks()
{
    Handwriter writer(1, Handwriter::Careful, 70);
    const QList<TavroChar> ab = writer.write(QStringLiteral("ab"));
    QList<TavroChar> page;
    // By index: 0 a, 1 space, 2 b, 3 a, 4 line break, 5 b, 6 the text x, 7 a, 8 b, 9 end marker.
    // Two glyphs stand side by side only at 2 and at 7. The run at 2 reads "ba" and is a candidate
    // all the same, as likeness affects the score and not whether a run is considered.
    page << ab.at(0) << TavroChar(QStringLiteral(" ")) << ab.at(1) << ab.at(0)
         << TavroChar(QStringLiteral("\n")) << ab.at(1) << TavroChar(QStringLiteral("x"))
         << ab.at(0) << ab.at(1) << TavroDocument::endMarker();
    QList<int> starts;
    for (const InkMatch &match : search(ab, page)) {
        QCOMPARE(match.count, 2);
        starts.append(match.index);
    }
    // Matches come in order of score, which puts the identical ink at 7 before the run at 2;
    // sorting leaves just the question of which runs were considered.
    std::sort(starts.begin(), starts.end());
    QCOMPARE(starts, QList<int>({ 2, 7 }));
    QVERIFY(search(ab, page.mid(0, 1)).isEmpty());
    // A query without a single glyph finds nothing, even on a page that has the same space.
    QVERIFY(search({ TavroChar(QStringLiteral(" ")) }, page).isEmpty());
}

void tst_InkMatch::oddGlyphsMatchThemselves_data()
{
    QTest::addColumn<QPolygon>("points");
    // The number of bits is given apart from the points because the two need not agree: 0 gives an
    // empty array for three points, and 9 gives six bits too many.
    QTest::addColumn<int>("bits"); // connection bits, all set but bit 0; -1: one per point
    QTest::addColumn<int>("referenceHeight");
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    QTest::newRow("one point") << QPolygon({ QPoint(5, 5) }) << -1 << 100;
    QTest::newRow("a tap") << QPolygon({ QPoint(5, 5), QPoint(5, 5) }) << -1 << 100;
    QTest::newRow("no bits") << QPolygon({ QPoint(0, 0), QPoint(30, 40), QPoint(60, 0) }) << 0
                             << 100;
    QTest::newRow("more bits than points")
        << QPolygon({ QPoint(0, 0), QPoint(30, 40), QPoint(60, 0) }) << 9 << 100;
    QTest::newRow("a dash") << QPolygon({ QPoint(0, 0), QPoint(300, 0) }) << -1 << 100;
    QTest::newRow("a stroke down") << QPolygon({ QPoint(0, 0), QPoint(0, 300) }) << -1 << 0;
    // The width and height here are 4294967295, which does not fit in an int: differences of such
    // coordinates have to be taken in a wider type. The negative reference height makes the same
    // row cover a size that can't be divided by as usual.
    QTest::newRow("the ends of the plane") << QPolygon(
        { QPoint(least, least), QPoint(most, most), QPoint(least, most), QPoint(most, least) })
                                           << -1 << -5;
    // Far more points than a glyph may have samples, to test the upper limit. The height runs
    // through 0, 13, 26 and on to 78, then starts again, so that the points do not lie on one
    // straight line.
    QPolygon zigzag;
    for (int i = 0; i < 100000; ++i) {
        zigzag.append(QPoint(i, (i % 7) * 13));
    }
    QTest::newRow("100,000 points") << zigzag << -1 << 100;
}

// Glyphs no writing surface makes but a page file may hold have features all the same,
// and match themselves with a score of 1.
void tst_InkMatch::oddGlyphsMatchThemselves()
{
    QFETCH(QPolygon, points);
    QFETCH(int, bits);
    QFETCH(int, referenceHeight);
    QBitArray connections(bits < 0 ? points.size() : bits, true);
    // QBitArray::clearBit needs an index within the array, and the row without bits has none.
    if (!connections.isEmpty()) {
        connections.clearBit(0);
    }
    TavroChar glyph(referenceHeight);
    glyph.setStroke(points, connections);
    InkSamplePool pool(2);
    const GlyphFeatures features(glyph, pool);
    QVERIFY(features.isGlyph());
    QVERIFY(int(features.samples().size()) >= GlyphFeatures::MinimumSamples);
    QVERIFY(int(features.samples().size()) <= GlyphFeatures::MaximumSamples);
    const QList<InkMatch> matches = search({ glyph }, { glyph, glyph });
    // A query of one glyph on a page of two gives one candidate for each.
    QCOMPARE(matches.size(), 2);
    QCOMPARE(matches.at(0).score, 1.0);
    QCOMPARE(matches.at(1).score, 1.0);
    // A character made with a height alone has no stroke, and must not pass as a glyph merely
    // because it was made in the same way as one.
    QVERIFY(!GlyphFeatures(TavroChar(referenceHeight), pool).isGlyph());
}

// Features kept beside a document through its edits are those built afresh.
void tst_InkMatch::featuresFollowEdits()
{
    Handwriter writer(2, Handwriter::Careful, 80);
    TavroDocument document;
    for (const QString &word : Words) {
        // Inserting at count() - 1 puts the run before the last character, so the document's end
        // marker stays last.
        document.insertRun(document.count() - 1, writer.write(word));
        document.insertAt(document.count() - 1, TavroChar(QStringLiteral(" ")));
    }
    PageFeatures kept(document);
    // Written once and used in every comparison, so that a change in the result can come only from
    // the features.
    const QList<TavroChar> query = writer.write(QStringLiteral("them"));
    // Brings the kept features up to date, then searches them and a set built from the document as
    // it now is. Indexes and scores must be equal without tolerance and in the same order, and the
    // threshold of 0 brings in every candidate, so a stale glyph shows even where it would rank
    // last.
    const auto sameAsFresh = [&] {
        kept.update(document);
        const QList<InkSearch::Page> fresh { std::make_shared<const PageFeatures>(document) };
        // The search takes a copy of the kept features, so the kept ones remain free to be updated
        // by the next edit.
        const QList<InkSearch::Page> updated { std::make_shared<const PageFeatures>(kept) };
        const QList<InkMatch> a = InkSearch().find(InkQuery(query), fresh, 0);
        const QList<InkMatch> b = InkSearch().find(InkQuery(query), updated, 0);
        if (a.size() != b.size() || kept.count() != document.count()) {
            return false;
        }
        for (int i = 0; i < a.size(); ++i) {
            if (a.at(i).index != b.at(i).index || a.at(i).score != b.at(i).score) {
                return false;
            }
        }
        return true;
    };
    // Index 3 lies inside the first word, "than": the new glyphs go between its a and its n and
    // make one unbroken run of eight, which adds candidates that cross the old word's bounds.
    document.insertRun(3, writer.write(QStringLiteral("them")));
    QVERIFY(sameAsFresh());
    document.removeRun(0, 5);
    QVERIFY(sameAsFresh());
    // The line break splits a run in two without removing a glyph, so the candidates change while
    // the glyphs' own features do not.
    document.insertAt(1, TavroChar(QStringLiteral("\n")));
    document.removeAt(4);
    QVERIFY(sameAsFresh());
    // Writing a word over and over again leaves its old samples behind in the blocks until
    // they are packed; a copy taken before that keeps the blocks it points into.
    const PageFeatures before = kept;
    // Searched before the loop, to have the scores from a time when none of the blocks had been
    // packed.
    const QList<InkMatch> beforeMatches
        = InkSearch().find(InkQuery(query), { std::make_shared<const PageFeatures>(before) }, 0);
    for (int i = 0; i < 400; ++i) {
        document.removeRun(0, 4);
        document.insertRun(0, writer.write(QStringLiteral("them")));
        kept.update(document);
        // Checked after each of the 400 rounds, so that the memory held is limited all along and
        // not just at the end. With 1000 samples in use, for example, at most 2000 and one block
        // more may be held.
        QVERIFY(kept.heldSamples() <= 2 * kept.usedSamples() + InkSamplePool::BlockSamples);
    }
    QVERIFY(sameAsFresh());
    const QList<InkMatch> afterMatches
        = InkSearch().find(InkQuery(query), { std::make_shared<const PageFeatures>(before) }, 0);
    QCOMPARE(afterMatches.size(), beforeMatches.size());
    for (int i = 0; i < afterMatches.size(); ++i) {
        QCOMPARE(afterMatches.at(i).score, beforeMatches.at(i).score);
    }
    // Leaves only the end marker, so that both searches find nothing. The count is read after
    // sameAsFresh because the update happens in there.
    document.reset();
    QVERIFY(sameAsFresh());
    QCOMPARE(kept.count(), 1);
}

// Matches come best first; a threshold keeps those at or above it, 0 keeps every candidate.
void tst_InkMatch::thresholdKeepsTheBest()
{
    Handwriter writer(0, Handwriter::Careful, 90);
    const WrittenPage page = writePage(writer, 2);
    const QList<TavroChar> query = writer.write(QStringLiteral("page"));
    const QList<InkMatch> all = search(query, page.characters, 0);
    // Two rounds of nine four-letter words: 18 candidates, one for each word.
    QCOMPARE(all.size(), page.words.size());
    for (int i = 1; i < all.size(); ++i) {
        QVERIFY(all.at(i - 1).score >= all.at(i).score);
    }
    for (const double threshold : { 0.3, DefaultInkThreshold, 0.9, 1.0 }) {
        const QList<InkMatch> kept = search(query, page.characters, threshold);
        // The expected number is counted from the unfiltered matches, so the test holds whatever
        // scores the handwriting happens to get. The comparison is >=, as a match exactly at the
        // threshold is kept.
        const auto expected = std::count_if(
            all.cbegin(), all.cend(), [&](const InkMatch &m) { return m.score >= threshold; });
        QCOMPARE(kept.size(), qsizetype(expected));
    }
}

void tst_InkMatch::boundsNeverEndAMatch_data()
{
    QTest::addColumn<int>("writer");
    QTest::addColumn<double>("variation");
    QTest::newRow("careful print") << 0 << Handwriter::Careful;
    QTest::newRow("hasty cursive") << 1 << Handwriter::Hasty;
    QTest::newRow("hasty print") << 4 << Handwriter::Hasty;
}

// A run whose distance is within a limit keeps its distance when the query's bounds end
// runs early, and a run beyond it is ended: bounds cut only what the limit would have, even
// with the limit just above the run's own distance.
void tst_InkMatch::boundsNeverEndAMatch()
{
    QFETCH(int, writer);
    QFETCH(double, variation);
    Handwriter hand(writer, variation, 77);
    const WrittenPage page = writePage(hand, 2);
    const PageFeatures features(page.characters);
    const InkMatcher matcher;
    for (const QString &word : { QStringLiteral("than"), QStringLiteral("word") }) {
        const InkQuery query(hand.write(word));
        const InkMatcher::QueryBounds bounds = matcher.bounds(query);
        for (int start = 0; start + query.count() <= features.count(); ++start) {
            const GlyphFeatures *run = features.data() + start;
            // Only runs made of glyphs throughout are measured, as in a real search. On this page
            // those are the 18 that start at a word; the rest take in a space.
            if (!std::all_of(run, run + query.count(),
                             [](const GlyphFeatures &g) { return g.isGlyph(); })) {
                continue;
            }
            // The distance without limit or bounds is the reference that every bounded call below
            // is held against.
            const double distance = matcher.runDistance(query, run);
            // The factor keeps the limit just above the distance at any size, and the small addend
            // does so when the distance is 0, where a factor alone would change nothing.
            const double justAbove = distance * (1 + 1e-9) + 1e-12;
            // For a distance of 0.4, the limit 0.2 must give something above 0.2, while 0.5, 1.0
            // and the limit just above 0.4 must all give 0.4 back.
            for (const double limit : { 0.2, 0.5, 1.0, justAbove }) {
                const double bounded = matcher.runDistance(query, run, limit, &bounds);
                if (distance <= limit) {
                    QCOMPARE(bounded, distance);
                } else {
                    // Only that the result exceeds the limit is required, since a run ended early
                    // has no full distance to report.
                    QVERIFY(bounded > limit);
                }
            }
        }
    }
}

void tst_InkMatch::searchOffTheCallingThread()
{
    Handwriter writer(3, Handwriter::Careful, 100);
    const WrittenPage first = writePage(writer, 2);
    const WrittenPage second = writePage(writer, 1);
    // The empty place in the middle must be passed over without moving the pages after it: matches
    // on the second written page have page number 2, not 1.
    const QList<InkSearch::Page> pages { std::make_shared<const PageFeatures>(first.characters),
                                         nullptr,
                                         std::make_shared<const PageFeatures>(second.characters) };
    const InkQuery query(writer.write(QStringLiteral("hand")));
    // The InkSearch is a temporary that is gone at the end of this statement, so the running
    // search must not depend on it.
    QFuture<QList<InkMatch>> future = InkSearch().start(query, pages);
    const QList<InkMatch> expected = InkSearch().find(query, pages);
    future.waitForFinished();
    const QList<InkMatch> found = future.result();
    QCOMPARE(found.size(), expected.size());
    // "hand" is written twice on the first page and once on the last, and both searches use the
    // default threshold here, so at least these three must pass it.
    QVERIFY(found.size() >= 3);
    QList<int> pagesFound;
    for (int i = 0; i < found.size(); ++i) {
        QCOMPARE(found.at(i).page, expected.at(i).page);
        QCOMPARE(found.at(i).index, expected.at(i).index);
        pagesFound.append(found.at(i).page);
    }
    QVERIFY(pagesFound.contains(0) && pagesFound.contains(2) && !pagesFound.contains(1));
}

void tst_InkMatch::similarityControlSpansStrictToLoose()
{
    QCOMPARE(InkSimilarity::threshold(InkSimilarity::DefaultPosition), DefaultInkThreshold);
    // Positions outside 0 to Steps give the threshold of the nearer end.
    QCOMPARE(InkSimilarity::threshold(-5), InkSimilarity::threshold(0));
    QCOMPARE(InkSimilarity::threshold(InkSimilarity::Steps + 5),
             InkSimilarity::threshold(InkSimilarity::Steps));
    for (int p = 1; p <= InkSimilarity::Steps; ++p) {
        // Each step to the right must lower the threshold, so position 0 is the strictest. It has
        // to stay above 0 even at the last step, because a threshold of 0 would let every
        // candidate through.
        QVERIFY(InkSimilarity::threshold(p) < InkSimilarity::threshold(p - 1));
        QVERIFY(InkSimilarity::threshold(p) > 0);
    }
}

QTEST_MAIN(tst_InkMatch)
#include "tst_inkmatch.moc"
