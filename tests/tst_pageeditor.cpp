// The editing layer without a window: what each step reports to the layers that follow
// the page (the first changed index, the cursor), its bounds, and the history's limit.

#include "pageeditor.h"
#include "tavrochar.h"
#include "tavrocharlist.h"
#include "tavrodocument.h"
#include "testbuilders.h"

#include <QSignalSpy>
#include <QTest>

namespace {

TavroChar glyph()
{
    return strokeGlyph(100, QPolygon({ QPoint(1, 2), QPoint(3, 4) }));
}

void edit(PageEditor &editor, const QString &operation, int cursor)
{
    if (operation == QLatin1String("glyph")) {
        editor.insertGlyph(cursor, glyph());
    } else if (operation == QLatin1String("space")) {
        editor.insertSpace(cursor);
    } else if (operation == QLatin1String("enter")) {
        editor.insertLineBreak(cursor);
    } else if (operation == QLatin1String("bs")) {
        editor.backspace(cursor);
    } else if (operation == QLatin1String("delline")) {
        editor.deleteLine(cursor);
    } else if (operation == QLatin1String("clear")) {
        editor.clearPage(cursor);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
    }
}

// A long page of glyphs told apart by their reference height (1, 2, ...), with a line
// break wherever `breaks` says, and the end marker; ids of the breaks and the marker are 0
// and -1.
TavroDocument longPage(int count, const QList<int> &breaks)
{
    QList<TavroChar> characters;
    characters.reserve(count + 1);
    for (int i = 0; i < count; ++i) {
        characters.append(breaks.contains(i) ? TavroChar(QStringLiteral("\n")) : TavroChar(i + 1));
    }
    TavroDocument document;
    document.setCharacters(std::move(characters));
    return document;
}

QList<int> idsOf(const TavroDocument &document)
{
    QList<int> ids;
    ids.reserve(document.count());
    for (const TavroChar &c : document.characters()) {
        ids.append(c.kind() == TavroChar::Stroke ? c.referenceHeight() : c.isLineBreak() ? 0 : -1);
    }
    return ids;
}

// The storage of every chunk, to tell chunks that came back as they were from copies.
QList<const TavroChar *> chunkStorage(const TavroDocument &document)
{
    QList<const TavroChar *> storage;
    for (qsizetype k = 0; k < document.characters().chunkCount(); ++k) {
        storage.append(document.characters().chunk(k).constData());
    }
    return storage;
}

} // namespace

class TestPageEditor : public QObject
{
    Q_OBJECT

private slots:
    void stepReportsWhatChanged_data();
    void stepReportsWhatChanged();
    void cursorOutsideThePageEditsNothing_data();
    void cursorOutsideThePageEditsNothing();
    void historyKeepsItsLimit();
    void reloadedPageKeepsHistoryOnlyWhenItFits();
    void longPageEditUndoesExactly_data();
    void longPageEditUndoesExactly();
};

void TestPageEditor::stepReportsWhatChanged_data()
{
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("edited");
    // The first index that changed, the same for the edit, its undo and its redo.
    QTest::addColumn<int>("fromIndex");
    QTest::addColumn<int>("cursorAfter");

    const QStringList abc { "a", "b", "\n", "c" };
    QTest::newRow("glyph") << abc << 3 << "glyph"
                           << QStringList { "a", "b", "\n", "<stroke>", "c", "" } << 3 << 4;
    QTest::newRow("space at the end")
        << abc << 4 << "space" << QStringList { "a", "b", "\n", "c", " ", "" } << 4 << 5;
    QTest::newRow("line break at the start")
        << abc << 0 << "enter" << QStringList { "\n", "a", "b", "\n", "c", "" } << 0 << 1;
    QTest::newRow("backspace") << abc << 2 << "bs" << QStringList { "a", "\n", "c", "" } << 1 << 1;
    QTest::newRow("delete-line to the line break")
        << abc << 4 << "delline" << QStringList { "a", "b", "\n", "" } << 3 << 3;
    QTest::newRow("delete-line of the line break")
        << abc << 3 << "delline" << QStringList { "a", "b", "c", "" } << 2 << 2;
    QTest::newRow("delete-line without a line break")
        << abc << 2 << "delline" << QStringList { "\n", "c", "" } << 0 << 0;
    QTest::newRow("clear") << abc << 3 << "clear" << QStringList { "" } << 0 << 0;
}

void TestPageEditor::stepReportsWhatChanged()
{
    QFETCH(QStringList, page);
    QFETCH(int, cursor);
    QFETCH(QString, operation);
    QFETCH(QStringList, edited);
    QFETCH(int, fromIndex);
    QFETCH(int, cursorAfter);

    TavroDocument document = textPage(page);
    const QStringList original = texts(document);
    PageEditor editor(&document);
    QSignalSpy changes(&editor, &PageEditor::contentChanged);
    QSignalSpy cursors(&editor, &PageEditor::cursorPlaced);

    edit(editor, operation, cursor);
    QCOMPARE(texts(document), edited);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.takeFirst().at(0).toInt(), fromIndex);
    QCOMPARE(cursors.size(), 1);
    QCOMPARE(cursors.takeFirst().at(0).toInt(), cursorAfter);

    editor.undo();
    QCOMPARE(texts(document), original);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.takeFirst().at(0).toInt(), fromIndex);
    QCOMPARE(cursors.size(), 1);
    QCOMPARE(cursors.takeFirst().at(0).toInt(), cursor);

    editor.redo();
    QCOMPARE(texts(document), edited);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.takeFirst().at(0).toInt(), fromIndex);
    QCOMPARE(cursors.takeFirst().at(0).toInt(), cursorAfter);
}

void TestPageEditor::cursorOutsideThePageEditsNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("cursor");

    for (const char *operation : { "glyph", "space", "enter", "bs", "delline", "clear" }) {
        QTest::addRow("%s before the start", operation) << QString::fromLatin1(operation) << -1;
        // Behind the end marker, where no character can go.
        QTest::addRow("%s behind the end", operation) << QString::fromLatin1(operation) << 3;
    }
}

void TestPageEditor::cursorOutsideThePageEditsNothing()
{
    QFETCH(QString, operation);
    QFETCH(int, cursor);

    TavroDocument document = textPage({ "a", "b" });
    PageEditor editor(&document);
    QSignalSpy changes(&editor, &PageEditor::contentChanged);
    edit(editor, operation, cursor);
    QCOMPARE(texts(document), (QStringList { "a", "b", "" }));
    QCOMPARE(changes.size(), 0);
    QVERIFY(!editor.history()->canUndo());
}

void TestPageEditor::historyKeepsItsLimit()
{
    TavroDocument document;
    PageEditor editor(&document);
    for (int i = 0; i <= PageEditor::HistoryLimit; ++i) {
        editor.insertSpace(i);
    }
    QCOMPARE(editor.history()->count(), PageEditor::HistoryLimit);
    while (editor.history()->canUndo()) {
        editor.undo();
    }
    // The oldest step went beyond the limit, so its space stays.
    QCOMPARE(texts(document), (QStringList { " ", "" }));
}

void TestPageEditor::reloadedPageKeepsHistoryOnlyWhenItFits()
{
    TavroDocument document = textPage({ "a" });
    PageEditor editor(&document);
    editor.insertSpace(1);

    // The page went to its file and came back the same.
    TavroDocument same = document;
    document.reset();
    document = same;
    editor.pageReloaded();
    QVERIFY(editor.history()->canUndo());

    // A file that came back with fewer characters than the steps were taken on.
    document = textPage({ "a" });
    editor.pageReloaded();
    QVERIFY(!editor.history()->canUndo());
    editor.undo();
    QCOMPARE(texts(document), (QStringList { "a", "" }));
}

void TestPageEditor::longPageEditUndoesExactly_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("breaks");
    QTest::addColumn<QString>("operation");
    // The cursor, or for "cut", "bs" and "paste" the selection's anchor and cursor.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("stepText");
    // Chunks at most that may come back as copies after the undo; for Clear Page none.
    QTest::addColumn<int>("copiedChunks");

    const int chunk = int(TavroCharList::ChunkSize);
    QTest::newRow("clear, two full chunks and one more")
        << 2 * chunk + 1 << QList<int>() << "clear" << 0 << 2 * chunk << "Clear Page" << 0;
    QTest::newRow("clear, 100,000 characters")
        << 100000 << QList<int> { 5, 70000 } << "clear" << 0 << 100000 << "Clear Page" << 0;
    QTest::newRow("delete line across two chunk ends")
        << 5 * chunk << QList<int> { chunk - 3 } << "delline" << 0 << 3 * chunk + 7 << "Delete Line"
        << 4;
    QTest::newRow("cut straddling a chunk end")
        << 4 * chunk << QList<int>() << "cut" << chunk - 10 << 2 * chunk + 10 << "Cut" << 4;
    QTest::newRow("backspace over all but the ends")
        << 3 * chunk + 5 << QList<int>() << "bs" << 3 * chunk + 4 << 1 << "Delete" << 4;
    QTest::newRow("paste of three chunks over a chunk end")
        << 3 * chunk << QList<int>() << "paste" << chunk - 1 << chunk + 1 << "Paste" << 4;
}

void TestPageEditor::longPageEditUndoesExactly()
{
    QFETCH(int, count);
    QFETCH(QList<int>, breaks);
    QFETCH(QString, operation);
    QFETCH(int, anchor);
    QFETCH(int, cursor);
    QFETCH(QString, stepText);
    QFETCH(int, copiedChunks);

    TavroDocument document = longPage(count, breaks);
    const QList<int> before = idsOf(document);
    const QList<const TavroChar *> storageBefore = chunkStorage(document);
    PageEditor editor(&document);
    QList<int> expected = before;
    const int from = qMin(anchor, cursor);
    const int length = qAbs(cursor - anchor);
    if (operation == QLatin1String("clear")) {
        editor.clearPage(cursor);
        expected = { -1 };
    } else if (operation == QLatin1String("delline")) {
        editor.deleteLine(cursor);
        const int lineStart = int(breaks.constFirst()) + 1;
        expected.remove(lineStart, cursor - lineStart);
    } else if (operation == QLatin1String("cut")) {
        editor.setSelection(anchor, cursor);
        const TavroCharList cut = editor.cutSelection();
        QCOMPARE(cut.size(), qsizetype(length));
        QCOMPARE(cut.constFirst().referenceHeight(), from + 1);
        QCOMPARE(cut.constLast().referenceHeight(), from + length);
        expected.remove(from, length);
    } else if (operation == QLatin1String("bs")) {
        editor.setSelection(anchor, cursor);
        editor.backspace(cursor);
        expected.remove(from, length);
    } else {
        QList<TavroChar> run;
        for (int i = 0; i < 3 * int(TavroCharList::ChunkSize); ++i) {
            run.append(TavroChar(count + 1 + i));
        }
        editor.setSelection(anchor, cursor);
        editor.paste(cursor, run);
        expected.remove(from, length);
        for (int i = 0; i < run.size(); ++i) {
            expected.insert(from + i, count + 1 + i);
        }
    }
    QCOMPARE(editor.history()->count(), 1);
    QCOMPARE(editor.history()->undoText(), stepText);
    QCOMPARE(idsOf(document), expected);

    for (int round = 0; round < 2; ++round) {
        editor.undo();
        QCOMPARE(idsOf(document), before);
        int copied = 0;
        for (const TavroChar *storage : chunkStorage(document)) {
            copied += storageBefore.contains(storage) ? 0 : 1;
        }
        QVERIFY2(copied <= copiedChunks, qPrintable(QString::number(copied)));
        editor.redo();
        QCOMPARE(idsOf(document), expected);
    }
}

QTEST_MAIN(TestPageEditor)
#include "tst_pageeditor.moc"
