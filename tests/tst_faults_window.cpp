// Faults and load as the user meets them in the main window: a disk that fills up while a
// page or memo is saved, memo files that are not plain text, five hundred pages at start-up
// and one page of a hundred thousand glyphs. Each shows that nothing is lost or harmed.

#include "fulldisk.h"
#include "pagefile.h"
#include "tavro.h"
#include "tavromemo.h"
#include "tavrotabbar.h"
#include "testbuilders.h"
#include "windowtesting.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <sys/resource.h>

using namespace windowtesting;

namespace {

int inkPixels(const QImage &image, QRgb colour, int top, int bottom)
{
    int count = 0;
    for (int y = qMax(top, 0); y <= qMin(bottom, image.height() - 1); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class tst_FaultsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fullDiskOnCloseKeepsPageAndFile();
    void fullDiskOnMemoCloseKeepsMemo();
    void oddMemoHarmsNothing_data();
    void oddMemoHarmsNothing();
    void startUpFindsFiveHundredPages();
    void hundredThousandGlyphPage();

private:
    std::unique_ptr<TemporaryHome> m_home;
};

void tst_FaultsWindow::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
}

void tst_FaultsWindow::cleanup()
{
    m_home.reset();
}

void tst_FaultsWindow::fullDiskOnCloseKeepsPageAndFile()
{
    QVERIFY(writePage(0, { "a", "b" }));
    const QByteArray before = readFile(pagePath(0));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 40; ++i) {
        button(window, "tavro/space")->click();
    }
    const QStringList edited = texts(*window.document());
    QCOMPARE(edited.size(), 43);

    // The disk has room for the old page, not for the longer new one.
    BoxAnswer box(BoxAnswer::Cancel);
    bool closed = true;
    {
        FullDisk disk(before.size());
        QVERIFY(disk.isActive());
        closed = window.close();
    }
    QVERIFY(box.answered());
    QVERIFY2(box.text().startsWith("Page 0 could not be saved"), qPrintable(box.text()));
    QVERIFY(!closed);
    QCOMPARE(readFile(pagePath(0)).toHex(), before.toHex());
    QCOMPARE(QDir(pageFolder()).entryList(QDir::Files), QStringList { "0.tavro" });
    QCOMPARE(texts(*window.document()), edited);

    // With room again, closing writes the page that stayed in memory.
    QVERIFY(window.close());
    QCOMPARE(pageTexts(0), edited);
}

void tst_FaultsWindow::fullDiskOnMemoCloseKeepsMemo()
{
    const QByteArray before = "first line\nsecond line";
    writeMemo(0, before);
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString typed = QStringLiteral("a longer memo than the disk has room for\n").repeated(20);
    QByteArray duringFailure;
    bool stayedOpen = false;
    BoxAnswer box(BoxAnswer::Cancel);
    whenModal<TavroMemo>(this, [&](TavroMemo *memo) {
        memo->editor()->setPlainText(typed);
        {
            FullDisk disk(before.size() + 10);
            memo->close();
        }
        duringFailure = readFile(memoPath(0));
        stayedOpen = memo->isVisible();
        if (stayedOpen) {
            memo->close();
        }
    });
    menuAction(window, "Memo")->trigger();

    // The failed write leaves the old memo whole, the user is asked, and with room again the
    // dialog writes the new text.
    QCOMPARE(duringFailure, before);
    QVERIFY(box.answered());
    QVERIFY(stayedOpen);
    QCOMPARE(readFile(memoPath(0)), typed.toUtf8());
}

void tst_FaultsWindow::oddMemoHarmsNothing_data()
{
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<bool>("directory");
    QTest::newRow("invalid UTF-8") << QByteArray("caf\xc3\n\xff\xfe\x80 end\n") << false;
    QTest::newRow("NUL bytes") << QByteArray("one\0two\n\0\0\nthree", 17) << false;
    QTest::newRow("very long lines")
        << QByteArray(60000, 'w') + '\n' + QByteArray(60000, 'v') << false;
    QTest::newRow("a directory in the way") << QByteArray() << true;
}

void tst_FaultsWindow::oddMemoHarmsNothing()
{
    QFETCH(QByteArray, memo);
    QFETCH(bool, directory);
    QVERIFY(writePage(0, { "a" }));
    QVERIFY(writePage(1, { "b" }));
    writeMemo(1, "the other memo\n");
    if (directory) {
        QVERIFY(QDir().mkpath(memoPath(0) + QStringLiteral("/inside")));
    } else {
        writeMemo(0, memo);
    }
    const QByteArray page0 = readFile(pagePath(0));
    const QByteArray page1 = readFile(pagePath(1));

    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button(window, "tavro/space")->click();
    const QStringList edited = texts(*window.document());

    bool exposed = false;
    whenModal<TavroMemo>(this, [&](TavroMemo *dialog) {
        exposed = QTest::qWaitForWindowExposed(dialog);
        dialog->close();
    });
    menuAction(window, "Memo")->trigger();
    QVERIFY(exposed);

    // The page in memory, the page files and the other memo are as they were.
    QCOMPARE(texts(*window.document()), edited);
    QCOMPARE(readFile(pagePath(0)), page0);
    QCOMPARE(readFile(pagePath(1)), page1);
    QCOMPARE(memoText(1), QByteArray("the other memo\n"));
    if (directory) {
        QVERIFY(QFileInfo(memoPath(0) + QStringLiteral("/inside")).isDir());
    }
    // The window goes on taking edits and saves them.
    button(window, "tavro/space")->click();
    QCOMPARE(window.document()->count(), edited.size() + 1);
    QVERIFY(window.close());
    QCOMPARE(pageTexts(0).size(), edited.size() + 1);
}

void tst_FaultsWindow::startUpFindsFiveHundredPages()
{
    const int pages = 500;
    for (int n = 0; n < pages; ++n) {
        QVERIFY(writePage(n, { QString::number(n) }));
    }
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.pageCount(), pages);
    QCOMPARE(window.tabs()->count(), pages);
    for (int n = 0; n < pages; ++n) {
        QCOMPARE(window.tabs()->tabText(n), QString::number(n));
        QCOMPARE(qobject_cast<TavroWidget *>(window.tabs()->widget(n))->pageNumber(), n);
    }
    QCOMPARE(texts(*window.document()), (QStringList { "0", "" }));

    window.tabs()->setCurrentIndex(pages - 1);
    QCOMPARE(texts(*window.document()), (QStringList { "499", "" }));
    QCOMPARE(pageTexts(0), (QStringList { "0", "" }));
    QCOMPARE(pageTexts(pages - 2), (QStringList { "498", "" }));

    // The tabs are scrolled to show the current one, and a click on one in view shows its page.
    TavroTabBar *const bar = window.tabs()->tabBar();
    QCOMPARE(bar->tabAt(bar->tabRect(pages - 1).center()), pages - 1);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(pages - 3).center());
    QCOMPARE(window.currentPage()->pageNumber(), pages - 3);
    QCOMPARE(texts(*window.document()), (QStringList { "497", "" }));
}

void tst_FaultsWindow::hundredThousandGlyphPage()
{
    const int glyphs = 100000;
    {
        TavroDocument big;
        for (int i = 0; i < glyphs; ++i) {
            big.insertAt(big.count() - 1, diagonalGlyph(8 + i % 13, 24));
        }
        QVERIFY(QDir().mkpath(pageFolder()));
        QVERIFY(savePageFile(big, pagePath(0)));
    }

    Tavro window;
    window.resize(480, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TavroDocument &document = *window.document();
    TavroWidget *page = window.currentPage();
    QCOMPARE(document.count(), glyphs + 1);

    // It paints: black glyphs on the first line and on the last line the page shows.
    const QImage shot = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int pitch = page->charHeight() + page->lineSpacing();
    const int lastLine = shot.height() / pitch - 1;
    QVERIFY(inkPixels(shot, qRgb(0, 0, 0), 0, pitch - 1) > 0);
    QVERIFY(inkPixels(shot, qRgb(0, 0, 0), lastLine * pitch, lastLine * pitch + pitch - 1) > 0);

    // A tap at the start puts the cursor there; a space and a backspace edit there.
    window.findChild<QToolButton *>(QStringLiteral("tavro/point"))->click();
    // (0, 0) would be QTest's null point, which means the middle of the widget.
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(0, 1));
    QCOMPARE(page->cursorIndex(), 0);
    button(window, "tavro/space")->click();
    QCOMPARE(document.count(), glyphs + 2);
    QCOMPARE(document.at(0).text(), QStringLiteral(" "));
    QCOMPARE(page->cursorIndex(), 1);
    button(window, "tavro/backspace")->click();
    QCOMPARE(document.count(), glyphs + 1);
    QCOMPARE(document.at(0).kind(), int(TavroChar::Stroke));

    // Far below the lines on screen lies the end of the page: a line break and a written
    // glyph go in before the end marker.
    const int intMax = std::numeric_limits<int>::max();
    page->setCursorAt(intMax, intMax);
    QCOMPARE(page->cursorIndex(), glyphs);
    button(window, "tavro/enter")->click();
    writeStroke(page, QPoint(20, 20), QPoint(60, 90));
    page->commitPendingGlyph();
    QCOMPARE(document.count(), glyphs + 3);
    QVERIFY(document.at(glyphs).isLineBreak());
    QCOMPARE(document.at(glyphs + 1).kind(), int(TavroChar::Stroke));
    QVERIFY(document.at(glyphs + 2).isEndMarker());
    QCOMPARE(page->cursorIndex(), glyphs + 2);

    // Closing saves it all, and it loads again whole.
    QVERIFY(window.close());
    TavroDocument reloaded;
    QVERIFY(loadPageFile(reloaded, pagePath(0)));
    QCOMPARE(reloaded.count(), glyphs + 3);
    QVERIFY(reloaded.at(glyphs).isLineBreak());
    QCOMPARE(reloaded.at(glyphs - 1).points(), diagonalGlyph(8 + (glyphs - 1) % 13, 24).points());
}

QTEST_MAIN(tst_FaultsWindow)
#include "tst_faults_window.moc"
