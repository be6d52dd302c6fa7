/*
 * Tests the character type and the document, which holds a page as a list of characters closed by
 * an end marker. The character tests check what each kind stores and that a character's arrays do
 * not change with the caller's or with those of a copy. The document tests edit small documents
 * from documentOf(), whose reference heights tell which glyph ended up where. They fix the
 * accepted index range and show how the marker can be lost and restored. The tests need no
 * application object and run without one.
 */
#include "tavrodocument.h"
#include "testbuilders.h"

#include <QTest>

namespace {

// The text must be empty but not null. Characters that hold no text return a null string, which
// counts as empty too, so isEmpty() alone would not be enough.
bool isEndMarker(const TavroChar &c)
{
    return c.kind() == TavroChar::Text && c.text().isEmpty() && !c.text().isNull();
}

// A document of count() characters: glyphs with reference heights 1, 2, ... then the marker.
TavroDocument documentOf(int glyphs)
{
    TavroDocument document;
    for (int i = 0; i < glyphs; ++i) {
        // After i glyphs the marker stands at index i, so each glyph goes in right in front of it
        // and the heights rise in order.
        document.insertAt(i, strokeGlyph(i + 1, QPolygon({ QPoint(i, i) })));
    }
    return document;
}

} // namespace

class tst_TavroDocument : public QObject
{
    Q_OBJECT

private slots:
    void constructors();
    void setStrokeAndSetTextKeepToTheirKind();
    void charactersKeepTheirOwnArrays();
    void newDocumentHoldsOnlyTheEndMarker();
    void insertAt_data();
    void insertAt();
    void removeAt_data();
    void removeAt();
    void removeAtTakesTheEndMarkerToo();
    void resetLeavesOnlyTheEndMarker();
    void emptyDocumentRefusesInsertion();
    void copiesAreIndependent();
};

void tst_TavroDocument::constructors()
{
    const TavroChar stroke(100);
    QCOMPARE(stroke.kind(), int(TavroChar::Stroke));
    QCOMPARE(stroke.referenceHeight(), 100);
    QVERIFY(stroke.points().isEmpty());
    QVERIFY(stroke.connections().isEmpty());
    // Null and not merely empty, since an empty text that is not null belongs to the end marker.
    QVERIFY(stroke.text().isNull());

    const TavroChar space(QStringLiteral(" "));
    QCOMPARE(space.kind(), int(TavroChar::Text));
    QCOMPARE(space.text(), QStringLiteral(" "));
    QVERIFY(space.points().isEmpty());
    QVERIFY(space.connections().isEmpty());

    const TavroChar blank;
    QVERIFY(blank.points().isEmpty());
    QVERIFY(blank.connections().isEmpty());
    QVERIFY(blank.text().isNull());
}

// A setter called on a character of the other kind changes nothing and reports nothing. A
// character made without arguments takes neither strokes nor text.
void tst_TavroDocument::setStrokeAndSetTextKeepToTheirKind()
{
    TavroChar text(QStringLiteral("\n"));
    text.setStroke(QPolygon({ QPoint(1, 2) }), QBitArray(1));
    QVERIFY(text.points().isEmpty());
    QVERIFY(text.connections().isEmpty());

    TavroChar stroke(10);
    stroke.setText(QStringLiteral("x"));
    QVERIFY(stroke.text().isNull());

    TavroChar unknown;
    unknown.setStroke(QPolygon({ QPoint(1, 2) }), QBitArray(1));
    unknown.setText(QStringLiteral("x"));
    QVERIFY(unknown.points().isEmpty());
    QVERIFY(unknown.text().isNull());
}

void tst_TavroDocument::charactersKeepTheirOwnArrays()
{
    // The writing surface empties its arrays right after a commit.
    QPolygon points({ QPoint(1, 2), QPoint(3, 4) });
    QBitArray bits(2);
    bits.setBit(1);
    TavroChar c(50);
    c.setStroke(points, bits);
    // Clearing the caller's arrays must not reach the points and bits the character was given.
    points.clear();
    bits.clear();
    QCOMPARE(c.points(), QPolygon({ QPoint(1, 2), QPoint(3, 4) }));
    QCOMPARE(c.connections().size(), 2);
    QVERIFY(c.connections().testBit(1));

    // A copy shares the arrays until one of them is replaced.
    TavroChar copy = c;
    copy.setStroke(QPolygon({ QPoint(9, 9) }), QBitArray(1));
    QCOMPARE(c.points().size(), 2);
    QCOMPARE(copy.points().size(), 1);
    QCOMPARE(c.connections().size(), 2);
}

void tst_TavroDocument::newDocumentHoldsOnlyTheEndMarker()
{
    const TavroDocument document;
    QCOMPARE(document.count(), 1);
    QVERIFY(isEndMarker(document.at(0)));
}

void tst_TavroDocument::insertAt_data()
{
    // With n glyphs the marker is at index n and count() is n + 1. Index n is the last one
    // accepted, so for three glyphs 3 works and 4 does not.
    QTest::addColumn<int>("glyphs");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("new document, before the marker") << 0 << 0 << true;
    QTest::newRow("new document, behind the marker") << 0 << 1 << false;
    QTest::newRow("negative") << 3 << -1 << false;
    QTest::newRow("at count") << 3 << 4 << false;
    QTest::newRow("first") << 3 << 0 << true;
    QTest::newRow("middle") << 3 << 2 << true;
    QTest::newRow("before the marker") << 3 << 3 << true;
}

void tst_TavroDocument::insertAt()
{
    QFETCH(int, glyphs);
    QFETCH(int, index);
    QFETCH(bool, accepted);

    TavroDocument document = documentOf(glyphs);
    const int before = document.count();
    const TavroChar space(QStringLiteral(" "));
    QCOMPARE(document.insertAt(index, space), accepted);
    // A refused insertion must leave the count and the marker as they were.
    QCOMPARE(document.count(), accepted ? before + 1 : before);
    QVERIFY(isEndMarker(document.at(document.count() - 1)));
    if (accepted) {
        QCOMPARE(document.at(index).text(), QStringLiteral(" "));
        // The characters behind the new one moved up by one.
        for (int i = 0; i < glyphs; ++i) {
            // With three glyphs and index 2, glyphs 0 and 1 stay in place and glyph 2 is found at
            // index 3.
            const int at = i < index ? i : i + 1;
            QCOMPARE(document.at(at).referenceHeight(), i + 1);
        }
    }
}

void tst_TavroDocument::removeAt_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("accepted");

    // The document has three glyphs and count 4. Index 3, the marker, is left to
    // removeAtTakesTheEndMarkerToo().
    QTest::newRow("negative") << -1 << false;
    QTest::newRow("at count") << 4 << false;
    QTest::newRow("first") << 0 << true;
    QTest::newRow("middle") << 1 << true;
}

void tst_TavroDocument::removeAt()
{
    QFETCH(int, index);
    QFETCH(bool, accepted);

    TavroDocument document = documentOf(3);
    QCOMPARE(document.removeAt(index), accepted);
    QCOMPARE(document.count(), accepted ? 3 : 4);
    QVERIFY(isEndMarker(document.at(document.count() - 1)));
    if (accepted) {
        // Heights are index + 1 before the removal. Once index 1 is gone, the glyph of height 3
        // stands there.
        QCOMPARE(document.at(index).referenceHeight(), index + 2);
    }
}

// removeAt() treats the marker like any other character, so a caller that reaches the last index
// leaves the document without one until ensureEndMarker() is called.
void tst_TavroDocument::removeAtTakesTheEndMarkerToo()
{
    TavroDocument document = documentOf(2);
    QVERIFY(document.removeAt(document.count() - 1));
    QCOMPARE(document.count(), 2);
    QCOMPARE(document.at(1).kind(), int(TavroChar::Stroke));

    // True means that a marker had to be added. The second call finds it in place, returns false
    // and adds none.
    QVERIFY(document.ensureEndMarker());
    QVERIFY(isEndMarker(document.at(2)));
    QVERIFY(!document.ensureEndMarker());
    QCOMPARE(document.count(), 3);
}

void tst_TavroDocument::resetLeavesOnlyTheEndMarker()
{
    TavroDocument document = documentOf(25);
    document.reset();
    QCOMPARE(document.count(), 1);
    QVERIFY(isEndMarker(document.at(0)));
}

// Insertion needs a character to go in front of. Once the marker is gone too, no index is valid,
// not even 0; reset() brings the marker back and index 0 with it.
void tst_TavroDocument::emptyDocumentRefusesInsertion()
{
    TavroDocument document;
    QVERIFY(document.removeAt(0));
    QCOMPARE(document.count(), 0);
    const TavroChar space(QStringLiteral(" "));
    QVERIFY(!document.insertAt(0, space));
    QVERIFY(!document.insertAt(-1, space));
    QVERIFY(!document.removeAt(0));
    QCOMPARE(document.count(), 0);
    document.reset();
    QVERIFY(document.insertAt(0, space));
}

void tst_TavroDocument::copiesAreIndependent()
{
    TavroDocument original = documentOf(2);
    TavroDocument copy = original;
    // Both edits go to the copy. The original must keep its three characters and its first glyph
    // even though the two started out equal.
    copy.removeAt(0);
    copy.insertAt(0, TavroChar(QStringLiteral(" ")));
    QCOMPARE(original.count(), 3);
    QCOMPARE(original.at(0).referenceHeight(), 1);
    QCOMPARE(copy.at(0).text(), QStringLiteral(" "));
}

QTEST_APPLESS_MAIN(tst_TavroDocument)
#include "tst_tavrodocument.moc"
