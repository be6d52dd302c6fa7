/*
 * Runs the same random edits on a document and on a plain list of ids, and checks how much storage
 * copies of a document share. Glyphs carry a running number as their reference height, so idOf()
 * can read back which character stands where. After each random step mismatch() reads the document
 * in several ways and compares it with the ids. Snapshots kept along the way are compared again at
 * the end, which shows whether a later edit wrote into storage they share. The other two tests
 * compare addresses of characters, not just their values.
 */
#include "tavrocharlist.h"
#include "tavrodocument.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// Characters told apart by their reference height; the end marker counts as -1.
int idOf(const TavroChar &c)
{
    // Ids start at 0 and the end marker is the one Text character used here, so -1 cannot be
    // mistaken for a glyph.
    return c.kind() == TavroChar::Stroke ? c.referenceHeight() : -1;
}

// runOf(5, 3) gives ids 5, 6 and 7. The run has no end marker of its own, so it can be inserted in
// front of the document's.
QList<TavroChar> runOf(int first, int n)
{
    QList<TavroChar> run;
    run.reserve(n);
    for (int i = 0; i < n; ++i) {
        run.append(TavroChar(first + i));
    }
    return run;
}

// Every way of reading the document gives the plain list's ids.
QString mismatch(const TavroDocument &document, const QList<int> &expected)
{
    // Equal counts are settled first, because the loops below use the same positions on both
    // sides.
    if (document.count() != expected.size()) {
        return QStringLiteral("count %1, expected %2").arg(document.count()).arg(expected.size());
    }
    const TavroCharList &characters = document.characters();
    int i = 0;
    for (const TavroChar &c : characters) {
        if (idOf(c) != expected.at(i)) {
            return QStringLiteral("walk: %1 at %2, expected %3")
                .arg(idOf(c))
                .arg(i)
                .arg(expected.at(i));
        }
        ++i;
    }
    // A walk that stops too soon has met no wrong id, so the tally has to show it.
    if (i != expected.size()) {
        return QStringLiteral("walk ended after %1").arg(i);
    }
    auto back = characters.end();
    for (int j = expected.size() - 1; j >= 0; --j) {
        --back;
        if (idOf(*back) != expected.at(j)) {
            return QStringLiteral("backward walk differs at %1").arg(j);
        }
    }
    // The step grows with j to keep long documents quick to check: 0 to 7 one by one, then 9, 11,
    // 13, 15, 18, 21, 25 and so on.
    for (int j = 0; j < expected.size(); j += 1 + j / 7) {
        if (idOf(document.at(j)) != expected.at(j)) {
            return QStringLiteral("at(%1): %2, expected %3")
                .arg(j)
                .arg(idOf(document.at(j)))
                .arg(expected.at(j));
        }
    }
    // The chunks must divide the list completely: none empty, and their sizes adding up to the
    // count.
    qsizetype held = 0;
    for (qsizetype k = 0; k < characters.chunkCount(); ++k) {
        if (characters.chunk(k).isEmpty()) {
            return QStringLiteral("chunk %1 is empty").arg(k);
        }
        held += characters.chunk(k).size();
    }
    return held == expected.size() ? QString() : QStringLiteral("chunks hold %1").arg(held);
}

// A copy of the document with the ids it held at that moment. Later edits to the document must
// leave both in agreement.
struct Snapshot
{
    TavroDocument document;
    QList<int> expected;
};

} // namespace

class tst_TavroCharList : public QObject
{
    Q_OBJECT

private slots:
    void randomEditsMatchAPlainList_data();
    void randomEditsMatchAPlainList();
    void copyEditedSharesAllButTheShorterSide_data();
    void copyEditedSharesAllButTheShorterSide();
    void smallListIsAdoptedUncopied();
};

void tst_TavroCharList::randomEditsMatchAPlainList_data()
{
    // A fixed seed repeats the same edits on every run, so the step named in a failure can be
    // reached again.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("longestRun");

    // Single characters on a short page, runs that split and merge chunks, whole chunks at
    // a time, and runs several chunks long.
    QTest::newRow("single characters") << 1u << 3000 << 1;
    QTest::newRow("short runs") << 2u << 2000 << 40;
    QTest::newRow("chunk-sized runs") << 3u << 400 << int(TavroCharList::ChunkSize);
    QTest::newRow("runs of several chunks") << 4u << 150 << int(3 * TavroCharList::ChunkSize);
    QTest::newRow("another seed") << 5u << 600 << 5000;
}

// Of 100 draws, 45 insert a run, 35 remove one, 8 keep a snapshot, 7 return to one, 2 empty and
// refill the document and 3 insert and remove single characters. While there is no snapshot, draws
// 88 to 94 fall through to the emptying and refilling.
void tst_TavroCharList::randomEditsMatchAPlainList()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    QFETCH(int, longestRun);

    QRandomGenerator random(seed);
    TavroDocument document;
    QList<int> expected { -1 };
    std::vector<Snapshot> snapshots;
    int nextId = 1;

    for (int step = 0; step < steps; ++step) {
        const int action = random.bounded(100);
        if (action < 45) {
            // bounded() stays below count(), so the last possible place is the end marker's index
            // and the run lands in front of the marker.
            const int at = random.bounded(document.count());
            const int n = 1 + random.bounded(longestRun);
            QVERIFY(document.insertRun(at, runOf(nextId, n)));
            for (int i = 0; i < n; ++i) {
                expected.insert(at + i, nextId + i);
            }
            nextId += n;
        } else if (action < 80) {
            const int at = random.bounded(document.count());
            // Cut short so that the marker stays: with count 10 and at 7, n is at most 2. When at
            // is the marker's own index, n is 0 and the removal must give an empty list.
            const int n = qMin(1 + random.bounded(longestRun), document.count() - 1 - at);
            const TavroCharList removed = document.removeRun(at, n);
            QCOMPARE(removed.size(), n);
            for (int i = 0; i < n; ++i) {
                QCOMPARE(idOf(removed.at(i)), expected.at(at + i));
            }
            const QList<int> moved = expected.mid(at, n);
            expected.remove(at, n);
            if (action % 2 == 0) {
                // Moved elsewhere, its chunks spliced in as they are.
                const int to = random.bounded(document.count());
                QVERIFY(document.insertRun(to, removed));
                for (int i = 0; i < n; ++i) {
                    expected.insert(to + i, moved.at(i));
                }
            }
        } else if (action < 88) {
            snapshots.push_back({ document, expected });
        } else if (action < 95 && !snapshots.empty()) {
            // Undo: back to a state some step kept.
            const size_t back = size_t(random.bounded(int(snapshots.size())));
            // The snapshot stays in the vector, so several later steps can branch off from the
            // same kept state.
            document = snapshots[back].document;
            expected = snapshots[back].expected;
        } else if (action < 97) {
            // Clear and undo the clear, as a plain list or as the chunks themselves.
            if (action % 2 == 0) {
                // The expected ids are left alone, since taking the characters out and setting
                // them back must give the same document, marker included.
                QList<TavroChar> taken = document.takeCharacters();
                QCOMPARE(document.count(), 1);
                document.setCharacters(std::move(taken));
            } else {
                TavroCharList taken = document.takeCharacterList();
                QCOMPARE(document.count(), 1);
                document.setCharacters(std::move(taken));
            }
        } else {
            const int at = random.bounded(document.count());
            QVERIFY(document.insertAt(at, TavroChar(nextId)));
            expected.insert(at, nextId++);
            // The marker's index is outside the bound, so a glyph is removed and the document
            // still ends in its marker.
            const int gone = random.bounded(document.count() - 1 > 0 ? document.count() - 1 : 1);
            if (gone < document.count() - 1) {
                QVERIFY(document.removeAt(gone));
                expected.removeAt(gone);
            }
        }
        const QString fault = mismatch(document, expected);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(fault)));
    }
    // No edit reached into the chunks a snapshot shares.
    for (const Snapshot &snapshot : snapshots) {
        const QString fault = mismatch(snapshot.document, snapshot.expected);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

void tst_TavroCharList::copyEditedSharesAllButTheShorterSide_data()
{
    QTest::addColumn<bool>("snapshot");

    // A plain copy shares the index of the chunks too; a snapshot keeps one of its own.
    QTest::newRow("copy") << false;
    QTest::newRow("snapshot") << true;
}

void tst_TavroCharList::copyEditedSharesAllButTheShorterSide()
{
    QFETCH(bool, snapshot);

    TavroDocument document;
    // Ids run from 1, so the glyph at index i has id i + 1; the checks at the end rely on this.
    QVERIFY(document.insertRun(0, runOf(1, 20 * int(TavroCharList::ChunkSize))));
    const TavroDocument saved = snapshot ? document.snapshot() : document;
    QCOMPARE(saved.characters().constData(), document.characters().constData());
    // Three characters into a chunk the copy shares, and one before the end marker.
    QVERIFY(document.insertAt(5 * int(TavroCharList::ChunkSize) + 3, TavroChar(0)));
    QVERIFY(document.insertAt(document.count() - 1, TavroChar(0)));

    // Every character but the new ones and the shorter side of each edit within its chunk
    // (three characters, and the end marker) still lies in an array the copy holds.
    const TavroCharList &mine = document.characters();
    const TavroCharList &theirs = saved.characters();
    const auto inTheirs = [&theirs](const TavroChar *c) {
        for (qsizetype k = 0; k < theirs.chunkCount(); ++k) {
            const TavroCharList::ChunkView chunk = theirs.chunk(k);
            // Compared by address, not by id: an equal character in another array counts as
            // copied.
            if (c >= chunk.begin() && c < chunk.end()) {
                return true;
            }
        }
        return false;
    };
    int copied = 0;
    for (qsizetype k = 0; k < mine.chunkCount(); ++k) {
        for (const TavroChar &c : mine.chunk(k)) {
            copied += inTheirs(&c) ? 0 : 1;
        }
    }
    // Two new glyphs, the three characters in front of the first one within its chunk, and the end
    // marker behind the second.
    QCOMPARE(copied, 2 + 3 + 1);
    QCOMPARE(saved.count(), 20 * int(TavroCharList::ChunkSize) + 1);
    QCOMPARE(idOf(saved.at(5 * int(TavroCharList::ChunkSize) + 3)),
             5 * int(TavroCharList::ChunkSize) + 4);
    QCOMPARE(idOf(document.at(5 * int(TavroCharList::ChunkSize) + 3)), 0);
    // The glyph that stood at this place in the saved copy has moved up by one and kept its id.
    QCOMPARE(idOf(document.at(5 * int(TavroCharList::ChunkSize) + 4)),
             5 * int(TavroCharList::ChunkSize) + 4);
}

void tst_TavroCharList::smallListIsAdoptedUncopied()
{
    QList<TavroChar> characters = runOf(1, 100);
    characters.append(TavroDocument::endMarker());
    // Noted before the move. The same address inside the document, and again in the list taken
    // out, shows that the 101 characters were never copied.
    const TavroChar *const storage = characters.constData();
    TavroDocument document;
    document.setCharacters(std::move(characters));
    QCOMPARE(document.characters().constData(), storage);
    QCOMPARE(document.takeCharacters().constData(), storage);
}

QTEST_GUILESS_MAIN(tst_TavroCharList)
#include "tst_tavrocharlist.moc"
