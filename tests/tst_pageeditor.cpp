// The editing layer without a window: what each step reports to the layers that follow
// the page (the first changed index, the cursor), its bounds, and the history's limit.

#include "pageeditor.h"
#include "tavrochar.h"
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

QTEST_MAIN(TestPageEditor)
#include "tst_pageeditor.moc"
