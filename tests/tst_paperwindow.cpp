// The window's pages on paper and its view options: "Export PDF…" on the paper chosen in its
// dialog, "Print…" to a PDF file through the printer seam, both read back with poppler, and
// the "View" menu's "Wrap Whole Words" and "Smooth Ink" on every page's view, in Export PNG,
// and kept in the settings across a restart.
#include "pagefile.h"
#include "pdftesting.h"
#include "tavroexportdialog.h"
#include "tavroprintaction.h"
#include "tavrosession.h"
#include "tavroviewoptions.h"
#include "windowtesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <memory>

using namespace windowtesting;

namespace {

// A glyph that scales 1:1 at h = 16: a 16 x 16 triangle with a diagonal.
TavroChar glyph()
{
    TavroChar c(16);
    QBitArray bits(3);
    bits.setBit(1);
    bits.setBit(2);
    c.setStroke(QPolygon({ QPoint(0, 0), QPoint(15, 15), QPoint(0, 15) }), bits);
    return c;
}

// "g" a glyph, " " a space, "n" a line break; each item `times` over with "x*times".
bool writeInk(int n, const QStringList &items)
{
    QDir().mkpath(pageFolder());
    TavroDocument document;
    for (const QString &item : items) {
        const QStringList parts = item.split(QLatin1Char('*'));
        const int times = parts.size() == 2 ? parts.at(1).toInt() : 1;
        for (int i = 0; i < times; ++i) {
            const QString &name = parts.at(0);
            document.insertAt(document.count() - 1,
                              name == QLatin1String("g")       ? glyph()
                                  : name == QLatin1String("n") ? TavroChar(QStringLiteral("\n"))
                                                               : TavroChar(name));
        }
    }
    return savePageFile(document, pagePath(n));
}

// Words of three to five glyphs: at the window's width and size 16 many of them would break
// inside a word.
QStringList words()
{
    QStringList items;
    for (int k = 0; k < 30; ++k) {
        items << QStringLiteral("g*%1").arg(3 + k % 3) << QStringLiteral(" ");
    }
    return items;
}

QAction *action(const Tavro &window, const char *name)
{
    return window.findChild<QAction *>(QLatin1String(name));
}

QSizeF paperPoints(Paper paper)
{
    return paper == Paper::Letter ? QSizeF(612, 792) : QSizeF(595.28, 841.89);
}

bool sameSize(const QSizeF &a, const QSizeF &b)
{
    return qAbs(a.width() - b.width()) < 1 && qAbs(a.height() - b.height()) < 1;
}

// Greys the plain picture never has: antialiased ink (the plain ink is black, the ruled lines
// 192 grey, the page white).
int smoothGreys(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int v = qRed(p);
            count += v == qGreen(p) && v == qBlue(p) && v != 0 && v != 192 && v != 255;
        }
    }
    return count;
}

int pixelsWhere(const QImage &image, const std::function<bool(QRgb)> &test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += test(image.pixel(x, y));
        }
    }
    return count;
}

bool isLightGrey(QRgb p)
{
    return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) > 120 && qRed(p) < 250;
}

bool isColoured(QRgb p)
{
    return qMax(qRed(p), qMax(qGreen(p), qBlue(p))) - qMin(qRed(p), qMin(qGreen(p), qBlue(p))) > 40;
}

} // namespace

Q_DECLARE_METATYPE(Paper)
Q_DECLARE_METATYPE(TavroPrintAction::Range)

class tst_PaperWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exportPdfOnPaper_data();
    void exportPdfOnPaper();
    void printOnAPrinter_data();
    void printOnAPrinter();
    void printOpensThePrintDialog();
    void viewOptionsAreOffByDefault();
    void wrapWholeWordsOnEveryPage();
    void smoothInkInTheViewAndThePng();
    void viewOptionsKeptAcrossARestart();

private:
    void openWindow();
    // A window on the pages written before, shown at a desktop size.
    void showWindow();
    QImage pagePicture(TavroWidget *page) const;

    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<QObject> m_watchers;
    std::unique_ptr<Tavro> m_window;
};

void tst_PaperWindow::init()
{
    m_home = std::make_unique<TemporaryHome>();
    m_watchers = std::make_unique<QObject>();
}

void tst_PaperWindow::cleanup()
{
    m_window.reset();
    m_watchers.reset();
    m_home.reset();
}

// Page 0 a word, page 1 51 lines (two A4 or Letter sheets at 16 points), page 2 a word.
void tst_PaperWindow::openWindow()
{
    QVERIFY(writeInk(0, { "g*3" }));
    QVERIFY(writeInk(1, { "g*4", "n*50", "g" }));
    QVERIFY(writeInk(2, { "g*5" }));
    showWindow();
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(m_window->pageCount(), 3);
}

void tst_PaperWindow::showWindow()
{
    m_window = std::make_unique<Tavro>();
    m_window->resize(480, 640);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// The page's picture as the design draws it at the view's width and size 16.
QImage tst_PaperWindow::pagePicture(TavroWidget *page) const
{
    QImage picture(page->surfaceWidth(), page->height(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    m_window->document()->paintPage(&painter, page->cursorIndex(), page->surfaceWidth(),
                                    page->charHeight(), page->charSpacing(), page->lineSpacing());
    return picture;
}

void tst_PaperWindow::exportPdfOnPaper_data()
{
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<bool>("ruled");
    QTest::newRow("A4, ruled") << Paper::A4 << true;
    QTest::newRow("Letter, ruled") << Paper::Letter << true;
    QTest::newRow("A4, without ruled lines") << Paper::A4 << false;
}

// The dialog starts on the locale's paper with ruled lines; the PDF has that paper's sheets,
// one for each short page and two for the long one, with ink, the ruled lines only when
// chosen, and no cursor or marks.
void tst_PaperWindow::exportPdfOnPaper()
{
    QFETCH(Paper, paper);
    QFETCH(bool, ruled);
    openWindow();
    Paper initial = Paper::Fit;
    bool initiallyRuled = false;
    bool widthOff = false;
    QString heightSuffix;
    whenModal<TavroExportDialog>(m_watchers.get(), [&](TavroExportDialog *dialog) {
        initial = dialog->paper();
        initiallyRuled = dialog->ruledLinesBox()->isChecked();
        dialog->paperBox()->setCurrentIndex(dialog->paperBox()->findData(int(paper)));
        widthOff = !dialog->widthBox()->isEnabled();
        heightSuffix = dialog->charHeightBox()->suffix();
        dialog->charHeightBox()->setValue(16);
        dialog->ruledLinesBox()->setChecked(ruled);
        dialog->okButton()->click();
    });
    const QString chosen = m_home->filePath(QStringLiteral("pages.pdf"));
    whenModal<QFileDialog>(m_watchers.get(), [&chosen](QFileDialog *dialog) {
        dialog->selectFile(chosen);
        static_cast<QDialog *>(dialog)->accept();
    });
    action(*m_window, "exportPdfAction")->trigger();

    QCOMPARE(initial, defaultPaper());
    QVERIFY(initiallyRuled);
    QVERIFY(widthOff);
    QCOMPARE(heightSuffix, QStringLiteral(" pt"));
    const QList<QSizeF> sizes = pdfinfoSizes(chosen);
    QCOMPARE(sizes.size(), 4);
    for (const QSizeF &size : sizes) {
        QVERIFY2(sameSize(size, paperPoints(paper)),
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    }
    const QImage sheet = renderSheet(chosen, 1, m_home->path());
    QVERIFY(!sheet.isNull());
    QVERIFY(pixelsWhere(sheet, [](QRgb p) { return qGray(p) < 64; }) > 0);
    QCOMPARE(pixelsWhere(sheet, isLightGrey) > 0, ruled);
    QCOMPARE(pixelsWhere(sheet, isColoured), 0);
}

void tst_PaperWindow::printOnAPrinter_data()
{
    QTest::addColumn<int>("printerPaper");
    QTest::addColumn<TavroPrintAction::Range>("range");
    QTest::addColumn<int>("sheets");
    // The page shown is page 1, the long one.
    QTest::newRow("shown page, A4") << int(QPageSize::A4) << TavroPrintAction::ShownPage << 2;
    QTest::newRow("every page, A4") << int(QPageSize::A4) << TavroPrintAction::EveryPage << 4;
    QTest::newRow("every page, Letter")
        << int(QPageSize::Letter) << TavroPrintAction::EveryPage << 4;
    // Paper of another size gets A4 sheets.
    QTest::newRow("shown page, A5") << int(QPageSize::A5) << TavroPrintAction::ShownPage << 2;
}

// Printed to a PDF file: the printer's paper (A4 or Letter), one sheet for each short page
// and two for the long one, the ink with the ruled lines, and no cursor or marks.
void tst_PaperWindow::printOnAPrinter()
{
    QFETCH(int, printerPaper);
    QFETCH(TavroPrintAction::Range, range);
    QFETCH(int, sheets);
    openWindow();
    m_window->tabs()->setCurrentIndex(1);
    // In memory only: what is printed is the page as it is shown.
    writeStroke(m_window->currentPage(), QPoint(100, 100), QPoint(120, 130));

    const QString path = m_home->filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::PageSizeId(printerPaper)));
    QVERIFY(m_window->printAction().printOn(printer, m_window->currentPage(), range));
    QVERIFY(!m_window->currentPage()->hasPendingGlyph());

    const Paper expected = printerPaper == QPageSize::Letter ? Paper::Letter : Paper::A4;
    const QList<QSizeF> sizes = pdfinfoSizes(path);
    QCOMPARE(sizes.size(), sheets);
    for (const QSizeF &size : sizes) {
        QVERIFY(sameSize(size, paperPoints(expected)));
    }
    const QImage sheet = renderSheet(path, 1, m_home->path());
    QVERIFY(!sheet.isNull());
    QVERIFY(pixelsWhere(sheet, [](QRgb p) { return qGray(p) < 64; }) > 0);
    QVERIFY(pixelsWhere(sheet, isLightGrey) > 0);
    QCOMPARE(pixelsWhere(sheet, isColoured), 0);
}

// "Print…" asks in the print dialog, which offers the page shown; cancelled, nothing prints.
void tst_PaperWindow::printOpensThePrintDialog()
{
    openWindow();
    QAction *print = action(*m_window, "printAction");
    QVERIFY(print);
    QCOMPARE(print->text(), QStringLiteral("Print…"));
    QVERIFY(print->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_P)));
    QString title;
    bool offersShownPage = false;
    whenModal<QPrintDialog>(m_watchers.get(), [&](QPrintDialog *dialog) {
        title = dialog->windowTitle();
        offersShownPage = dialog->testOption(QAbstractPrintDialog::PrintCurrentPage);
        dialog->reject();
    });
    print->trigger();
    QCOMPARE(title, QStringLiteral("Print"));
    QVERIFY(offersShownPage);
}

// Both options start off, and a page shown after they were on and off again has the design's
// pixels.
void tst_PaperWindow::viewOptionsAreOffByDefault()
{
    QVERIFY(writeInk(0, words()));
    showWindow();
    QAction *wrap = action(*m_window, "wrapWholeWordsAction");
    QAction *smooth = action(*m_window, "smoothInkAction");
    QVERIFY(wrap && smooth);
    QVERIFY(wrap->isCheckable() && smooth->isCheckable());
    QVERIFY(!wrap->isChecked() && !smooth->isChecked());
    QCOMPARE(m_window->currentPage()->pageOptions(), PageOptions());
    QMenu *view = m_window->findChild<QMenu *>(QStringLiteral("viewMenu"));
    QVERIFY(view);
    QCOMPARE(view->actions(), (QList<QAction *> { wrap, smooth }));

    TavroWidget *page = m_window->currentPage();
    const QImage design = pagePicture(page);
    wrap->trigger();
    smooth->trigger();
    QVERIFY(page->grab()
                .toImage()
                .convertToFormat(QImage::Format_RGB32)
                .copy(0, 0, page->surfaceWidth(), page->height())
            != design);
    wrap->trigger();
    smooth->trigger();
    QCOMPARE(page->grab()
                 .toImage()
                 .convertToFormat(QImage::Format_RGB32)
                 .copy(0, 0, page->surfaceWidth(), page->height()),
             design);
}

// With the option on, every line of every page's view (and of the memo's preview) breaks at
// a space, and no line starts with one; the cursor and taps follow the new lines.
void tst_PaperWindow::wrapWholeWordsOnEveryPage()
{
    QVERIFY(writeInk(0, words()));
    QVERIFY(writeInk(1, words()));
    showWindow();
    const auto breaksInsideWords = [this] {
        PageLayout &layout = m_window->currentPage()->pageLayout();
        const TavroDocument &document = *m_window->document();
        int inside = 0;
        for (int i = 1; i < document.count(); ++i) {
            if (layout.lineOf(i) != layout.lineOf(i - 1)) {
                inside += document.at(i - 1).text() != QLatin1String(" ")
                    || document.at(i).text() == QLatin1String(" ");
            }
        }
        return inside;
    };
    QVERIFY(breaksInsideWords() > 0);

    action(*m_window, "wrapWholeWordsAction")->trigger();
    for (int n : { 0, 1 }) {
        m_window->tabs()->setCurrentIndex(n);
        TavroWidget *page = m_window->currentPage();
        QVERIFY(page->pageOptions().wrapWholeWords);
        QVERIFY(m_window->currentPage()->pageLayout().lineCount() > 1);
        QCOMPARE(breaksInsideWords(), 0);
        // A tap at the start of the second line puts the cursor on its first character.
        PageLayout &layout = page->pageLayout();
        int second = 0;
        while (layout.lineOf(second) == 0) {
            ++second;
        }
        const int pitch = page->charHeight() + page->lineSpacing();
        page->setCursorAt(0, pitch + pitch / 2);
        QCOMPARE(page->cursorIndex(), second);
        QCOMPARE(page->cursorPos(), QPoint(0, 2 * pitch - 1));
    }
    // The memo's preview sets the page by the same rule, and is as tall as its lines.
    runMemoDialog(*m_window, m_watchers.get(), [](TavroMemo *memo) {
        TavroWidget *preview = memo->view()->preview();
        QVERIFY(preview->pageOptions().wrapWholeWords);
        const qint64 pitch = preview->charHeight() + preview->charHeight() / 4;
        QCOMPARE(qint64(preview->height()), preview->pageLayout().lineCount() * pitch);
    });
}

// Smooth ink antialiases the view's glyphs and, while on, the exported image's.
void tst_PaperWindow::smoothInkInTheViewAndThePng()
{
    QVERIFY(writeInk(0, words()));
    showWindow();
    TavroWidget *page = m_window->currentPage();
    QCOMPARE(smoothGreys(page->grab().toImage()), 0);
    action(*m_window, "smoothInkAction")->trigger();
    QVERIFY(page->pageOptions().smoothInk);
    QVERIFY(smoothGreys(page->grab().toImage()) > 0);

    for (const bool on : { true, false }) {
        if (!on) {
            action(*m_window, "smoothInkAction")->trigger();
        }
        whenModal<TavroExportDialog>(m_watchers.get(), [](TavroExportDialog *dialog) {
            dialog->charHeightBox()->setValue(32);
            dialog->okButton()->click();
        });
        action(*m_window, "exportPngAction")->trigger();
        const QImage png(imagePath());
        QVERIFY(!png.isNull());
        QCOMPARE(smoothGreys(png.convertToFormat(QImage::Format_RGB32)) > 0, on);
    }
}

// The options go into the settings the moment they change; a new window on the same home
// starts with them, on every page. A value this program never writes leaves an option off.
void tst_PaperWindow::viewOptionsKeptAcrossARestart()
{
    QVERIFY(writeInk(0, words()));
    QVERIFY(writeInk(1, words()));
    m_window = std::make_unique<Tavro>();
    action(*m_window, "wrapWholeWordsAction")->trigger();
    action(*m_window, "smoothInkAction")->trigger();
    m_window.reset();

    m_window = std::make_unique<Tavro>();
    QVERIFY(action(*m_window, "wrapWholeWordsAction")->isChecked());
    QVERIFY(action(*m_window, "smoothInkAction")->isChecked());
    const PageOptions both { true, true };
    for (int n : { 0, 1 }) {
        QCOMPARE(page(*m_window, n)->pageOptions(), both);
    }
    action(*m_window, "smoothInkAction")->trigger();
    m_window.reset();

    m_window = std::make_unique<Tavro>();
    QCOMPARE(m_window->viewOptions()->options(), (PageOptions { true, false }));
    m_window.reset();

    {
        QSettings settings(TavroSession::settingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("view/wrapWholeWords"), QStringLiteral("yes"));
        settings.setValue(QStringLiteral("view/smoothInk"), 1);
    }
    m_window = std::make_unique<Tavro>();
    QCOMPARE(m_window->viewOptions()->options(), PageOptions());
}

QTEST_MAIN(tst_PaperWindow)
#include "tst_paperwindow.moc"
