/*
 * Exercises the PNG export from the dialog down to the bytes on disk. The dialog tests build the
 * export dialog directly; the others fill the window's document, run exportPng(), which answers
 * the dialog from watchers while the window's slot runs, and then read the image file back.
 * Expected pictures come either from pixel rules worked out by hand or from paintedPage(), which
 * paints the same document without going through a file. Each test starts with its own temporary
 * home and window, so the document and the image folder never carry over from one data row to the
 * next.
 */
#include "pageimage.h"
#include "tavro.h"
#include "tavrodocument.h"
#include "tavroexportdialog.h"
#include "tavropaths.h"
#include "tavrowidget.h"
#include "testbuilders.h"
#include "windowtesting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <memory>

using namespace windowtesting;

namespace {

// qRgb() sets alpha to 255, which is also what pixel() reports for a Format_RGB32 image, so the
// two can be compared directly.
const QRgb White = qRgb(255, 255, 255);
const QRgb Grey = qRgb(192, 192, 192);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Black = qRgb(0, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);

// Inserts before the last element, because a document ends with its end marker even when empty.
// The first character appended to a fresh document is therefore found at index 0, with the marker
// behind it.
void append(TavroDocument *document, const TavroChar &c)
{
    document->insertAt(document->count() - 1, c);
}

TavroChar lineBreak()
{
    return TavroChar(QStringLiteral("\n"));
}

// The picture paintPage() gives at the export's dimensions, on white.
QImage paintedPage(const TavroDocument &document, int width, int h)
{
    // Integer division: height 17 gives spacing 4 and a line pitch of 21 rows, height 25 gives 6
    // and 31. The exported image must round the same way for the comparisons to hold.
    const int spacing = h / 4;
    QImage image(width, document.lineCount(width, h, spacing) * (h + spacing),
                 QImage::Format_RGB32);
    // A QImage made from a size holds undefined pixels, so the background has to be laid down
    // before painting.
    image.fill(White);
    QPainter painter(&image);
    document.paintPage(&painter, 0, width, h, spacing, spacing);
    return image;
}

// How the export dialog is to be answered.
enum class Answer { Ok, Return, Cancel, Escape, Close };

} // namespace

class tst_Export : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogLayout();
    void dialogWidthClamped_data();
    void dialogWidthClamped();
    void dialogAnswers_data();
    void dialogAnswers();

    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void widthBoxStartsAtPageWidth_data();
    void widthBoxStartsAtPageWidth();
    void emptyPage_data();
    void emptyPage();
    void threeLinesAtTwelve();
    void characterWiderThanImage();
    void matchesPaintPage_data();
    void matchesPaintPage();
    void storedAsPalette();
    void overwritesEarlierImage();
    void createsMissingFolders();
    void pendingGlyphIsCommitted();
    void blockedFolderWarns_data();
    void blockedFolderWarns();
    void pageLongerThanOneImageIsWritten();

private:
    // Runs the window's export, answering the dialog; the dialog's start values are recorded.
    void exportPng(Answer answer, int width = 0, int charHeight = 0);
    TavroDocument *document() const { return m_window->document(); }

    // Members are destroyed in reverse order, so the home, declared first, outlives the window
    // even if cleanup() did not run.
    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<Tavro> m_window;
    // Parent of the watchers of whenModal(); a watcher that found nothing dies with it.
    std::unique_ptr<QObject> m_watchers;
    // What the width box showed before exportPng() changed it; stays 0 if no export dialog came
    // up.
    int m_startWidth = 0;
    int m_startCharHeight = 0;
    // Text of the message box shown during the export; empty means that none appeared.
    QString m_warning;
};

// Runs before each test function and each data row. The home is put in place before the window is
// built, so the window never exists without it, and the recorded values are cleared so that none
// is left from an earlier row.
void tst_Export::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    m_watchers = std::make_unique<QObject>();
    m_window = std::make_unique<Tavro>();
    m_window->resize(480, 640);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_startWidth = 0;
    m_startCharHeight = 0;
    m_warning.clear();
}

// Takes things down in the reverse order of their use: the window first, then any watchers still
// waiting, and the home last.
void tst_Export::cleanup()
{
    m_window.reset();
    m_watchers.reset();
    m_home.reset();
}

// A width or height of 0 leaves the dialog's start value alone. When this returns, the dialog has
// been answered and any warning noted, so callers can look at the file and at m_warning straight
// away.
void tst_Export::exportPng(Answer answer, int width, int charHeight)
{
    // Both watchers are set up before slotPng() is called, since that call does not come back
    // until the dialog has been dealt with; nothing after it could answer the dialog.
    whenModal<TavroExportDialog>(m_watchers.get(),
                                 [this, answer, width, charHeight](TavroExportDialog *dialog) {
                                     // Read before the setValue() calls below, which would
                                     // otherwise hide what the dialog started with.
                                     m_startWidth = dialog->widthBox()->value();
                                     m_startCharHeight = dialog->charHeightBox()->value();
                                     if (width > 0) {
                                         dialog->widthBox()->setValue(width);
                                     }
                                     if (charHeight > 0) {
                                         dialog->charHeightBox()->setValue(charHeight);
                                     }
                                     switch (answer) {
                                     case Answer::Ok:
                                         dialog->okButton()->click();
                                         break;
                                     case Answer::Return:
                                         // The key goes to the spin box, not the dialog, so this
                                         // also covers the box letting Return through to the
                                         // default button.
                                         QTest::keyClick(dialog->widthBox(), Qt::Key_Return);
                                         break;
                                     case Answer::Cancel:
                                         dialog->cancelButton()->click();
                                         break;
                                     case Answer::Escape:
                                         QTest::keyClick(dialog->widthBox(), Qt::Key_Escape);
                                         break;
                                     case Answer::Close:
                                         dialog->close();
                                         break;
                                     }
                                 });
    // A failed write shows a box, which is noted and closed.
    whenModal<QMessageBox>(m_watchers.get(), [this](QMessageBox *box) {
        m_warning = box->text();
        QCOMPARE(box->icon(), QMessageBox::Warning);
        box->button(QMessageBox::Ok)->click();
    });
    m_window->slotPng();
    // A dialog or box still open here would mean that an answer did not close it.
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_Export::dialogLayout()
{
    TavroExportDialog dialog(nullptr, 300);
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export PNG"));

    auto *grid = dialog.findChild<QGridLayout *>();
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->columnCount(), 2);
    // The style's spacing and margins keep the boxes apart and off the frame.
    QVERIFY(grid->spacing() > 0);
    QVERIFY(dialog.layout()->contentsMargins().left() > 0);
    // Gives an empty string for a cell holding something other than a label, so the comparison
    // fails with a message instead of dereferencing null.
    const auto label = [grid](int row, int column) {
        auto *widget = qobject_cast<QLabel *>(grid->itemAtPosition(row, column)->widget());
        return widget ? widget->text() : QString();
    };
    QCOMPARE(label(0, 0), QStringLiteral("width"));
    QCOMPARE(label(0, 1), QStringLiteral("char height"));
    QCOMPARE(grid->itemAtPosition(1, 0)->widget(), dialog.widthBox());
    QCOMPARE(grid->itemAtPosition(1, 1)->widget(), dialog.charHeightBox());

    QCOMPARE(dialog.widthBox()->minimum(), 100);
    QCOMPARE(dialog.widthBox()->maximum(), 1000);
    QCOMPARE(dialog.widthBox()->singleStep(), 1);
    QCOMPARE(dialog.widthBox()->value(), 300);
    QCOMPARE(dialog.charHeightBox()->minimum(), 12);
    QCOMPARE(dialog.charHeightBox()->maximum(), 48);
    QCOMPARE(dialog.charHeightBox()->singleStep(), 1);
    QCOMPARE(dialog.charHeightBox()->value(), 12);
    QCOMPARE(dialog.imageWidth(), 300);
    QCOMPARE(dialog.charHeight(), 12);

    // The buttons sit below the grid.
    dialog.show();
    // Positions are compared below, and the layout has settled them only once the dialog is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.okButton()->isDefault());
    // mapTo() expresses the button's top in the dialog's coordinates, whatever widget the button
    // is nested in.
    QVERIFY(dialog.okButton()->mapTo(&dialog, QPoint()).y()
            >= dialog.widthBox()->geometry().bottom());
}

// Tries each end of the range of 100 to 1000 on the limit and one step outside it: 99 rises to 100
// and 1001 falls to 1000, while 640 passes unchanged.
void tst_Export::dialogWidthClamped_data()
{
    QTest::addColumn<int>("pageWidth");
    QTest::addColumn<int>("expected");
    QTest::newRow("no width") << 0 << 100;
    QTest::newRow("one narrower than the minimum") << 99 << 100;
    QTest::newRow("the minimum") << 100 << 100;
    QTest::newRow("inside") << 640 << 640;
    QTest::newRow("the maximum") << 1000 << 1000;
    QTest::newRow("one wider than the maximum") << 1001 << 1000;
}

void tst_Export::dialogWidthClamped()
{
    QFETCH(int, pageWidth);
    QFETCH(int, expected);
    TavroExportDialog dialog(nullptr, pageWidth);
    QCOMPARE(dialog.widthBox()->value(), expected);
}

void tst_Export::dialogAnswers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("close");
    QTest::addColumn<int>("expected");
    QTest::newRow("Return") << int(Qt::Key_Return) << false << int(QDialog::Accepted);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << false << int(QDialog::Accepted);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false << int(QDialog::Rejected);
    // The key is 0 because it is not used when close is true.
    QTest::newRow("frame close") << 0 << true << int(QDialog::Rejected);
}

void tst_Export::dialogAnswers()
{
    QFETCH(int, key);
    QFETCH(bool, close);
    QFETCH(int, expected);
    TavroExportDialog dialog(nullptr, 300);
    // The spy must exist before the dialog opens, or an early finished signal would be missed.
    QSignalSpy finished(&dialog, &QDialog::finished);
    // open() returns at once, unlike exec(), so the test can send the key itself without a
    // watcher.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (close) {
        dialog.close();
    } else {
        QTest::keyClick(dialog.charHeightBox(), Qt::Key(key));
    }
    // Exactly one signal: an answer that finished the dialog twice would fail here even with the
    // right result code.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.takeFirst().at(0).toInt(), expected);
    QVERIFY(!dialog.isVisible());
}

// Three ways of refusing, each with and without an image from before, which makes six rows.
void tst_Export::cancelWritesNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("earlierImage");
    for (const bool earlier : { false, true }) {
        const char *const suffix = earlier ? ", earlier image" : ", no image yet";
        QTest::addRow("Cancel%s", suffix) << int(Answer::Cancel) << earlier;
        QTest::addRow("Escape%s", suffix) << int(Answer::Escape) << earlier;
        QTest::addRow("frame close%s", suffix) << int(Answer::Close) << earlier;
    }
}

void tst_Export::cancelWritesNothing()
{
    QFETCH(int, answer);
    QFETCH(bool, earlierImage);
    // Bytes that no PNG writer would produce, so any rewrite of the file shows up in the
    // comparison.
    const QByteArray earlier("not really a PNG");
    if (earlierImage) {
        writeFile(imagePath(), earlier);
    }
    append(document(), diagonalGlyph(30, 12));

    // The size is changed before the refusal, so edited values must not lead to a write either.
    exportPng(Answer(answer), 200, 24);

    QVERIFY(m_warning.isEmpty());
    if (earlierImage) {
        QCOMPARE(readFile(imagePath()), earlier);
        // The listing also catches a stray second file beside the untouched image.
        QCOMPARE(QDir(imageFolder()).entryList(QDir::Files), QStringList { "tavro.png" });
    } else {
        // Not even the folder may be created when the export is refused.
        QVERIFY(!QFileInfo::exists(imageFolder()));
    }
}

void tst_Export::widthBoxStartsAtPageWidth_data()
{
    QTest::addColumn<int>("pageWidth");
    QTest::addColumn<int>("expected");
    QTest::newRow("narrower than 100") << 60 << 100;
    QTest::newRow("between") << 345 << 345;
    QTest::newRow("wider than 1000") << 1300 << 1000;
}

void tst_Export::widthBoxStartsAtPageWidth()
{
    QFETCH(int, pageWidth);
    QFETCH(int, expected);
    m_window->currentPage()->resize(pageWidth, 200);
    // Makes sure the page really took the width, since the expected start value is derived from
    // it.
    QCOMPARE(m_window->currentPage()->width(), pageWidth);

    exportPng(Answer::Cancel);

    QCOMPARE(m_startWidth, expected);
    QCOMPARE(m_startCharHeight, 12);
}

void tst_Export::emptyPage_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("charHeight");
    QTest::newRow("100 x 12") << 100 << 12;
    QTest::newRow("odd height 25") << 317 << 25;
    QTest::newRow("1000 x 48") << 1000 << 48;
}

// Only the end marker: the ruled line on the last row, the cursor at column 0 above the
// marker, and the blue marker h / 2 wide and h high standing on the line.
void tst_Export::emptyPage()
{
    QFETCH(int, width);
    QFETCH(int, charHeight);
    // An empty document still counts one element, the end marker.
    QCOMPARE(document()->count(), 1);

    exportPng(Answer::Ok, width, charHeight);

    QVERIFY(m_warning.isEmpty());
    const QImage image = QImage(imagePath()).convertToFormat(QImage::Format_RGB32);
    const int h = charHeight;
    // One line takes the character height plus a quarter of it: 12 gives 15 rows, 25 gives 31 and
    // 48 gives 60.
    const int pitch = h + h / 4;
    QCOMPARE(image.size(), QSize(width, pitch));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb expected = White;
            // The order of the cases is the order of what lies on top: the ruled line covers the
            // marker and the cursor, and the marker covers the cursor. At height 12 the pitch is
            // 15, so row 14 is grey, rows 2 to 13 are blue for x below 6, and the cursor shows red
            // only at rows 0 and 1.
            if (y == pitch - 1) {
                expected = Grey;
            } else if (x < h / 2 && y >= pitch - 1 - h) {
                expected = Blue;
            } else if (x == 0) {
                expected = Red;
            }
            if (image.pixel(x, y) != expected) {
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixel(x, y), 8, 16)
                                     .arg(expected, 8, 16)));
            }
        }
    }
}

void tst_Export::threeLinesAtTwelve()
{
    append(document(), diagonalGlyph(40, 12));
    append(document(), lineBreak());
    append(document(), diagonalGlyph(40, 12));
    // The second break leaves the end marker alone on a third line, so three lines are counted
    // with only two glyphs.
    append(document(), lineBreak());
    QCOMPARE(document()->lineCount(200, 12, 3), 3);

    exportPng(Answer::Ok, 200, 12);

    const QImage image = QImage(imagePath()).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(200, 45));
    // The last row of each 15-row line: 15 - 1, 30 - 1 and 45 - 1.
    for (const int row : { 14, 29, 44 }) {
        // Right of everything on the line, the ruled line is all there is.
        for (int x = 60; x < 200; ++x) {
            QCOMPARE(image.pixel(x, row), Grey);
        }
    }
}

// At W = 100 a glyph 150 wide wraps even from the start of line 0, which stays empty, and
// the end marker behind it wraps again: three lines.
void tst_Export::characterWiderThanImage()
{
    append(document(), diagonalGlyph(150, 12));
    // Confirms that the glyph keeps its full 150 at height 12; scaled to 100 or less, it might not
    // wrap and the rows checked below would be wrong.
    QCOMPARE(document()->at(0).width(12), 150);

    exportPng(Answer::Ok, 100, 12);

    const QImage image = QImage(imagePath()).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(100, 45));
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 100; ++x) {
            QCOMPARE(image.pixel(x, y), White);
        }
    }
    // Line 0's ruled line, crossed at column 0 by the cursor, which stands on line 1.
    QCOMPARE(image.pixel(0, 14), Red);
    QCOMPARE(image.pixel(1, 14), Grey);
    // The glyph's diagonal from (0, 18) down to the baseline, cut at the image's edge, in
    // black: nothing stands before the cursor.
    QCOMPARE(image.pixel(0, 18), Black);
    QCOMPARE(image.pixel(0, 28), Red);
    // The end marker on line 2.
    QCOMPARE(image.pixel(3, 40), Blue);
    QCOMPARE(image, paintedPage(*document(), 100, 12));
}

void tst_Export::matchesPaintPage_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("charHeight");
    QTest::newRow("narrow, small") << 100 << 12;
    QTest::newRow("medium") << 333 << 17;
    QTest::newRow("wide, large") << 1000 << 48;
}

void tst_Export::matchesPaintPage()
{
    QFETCH(int, width);
    QFETCH(int, charHeight);
    // Glyphs written at several heights, spaces, line breaks, and a two-stroke glyph.
    for (int i = 0; i < 12; ++i) {
        // Widths grow from 10 to 87 while the written heights cycle through 16, 24 and 32, so the
        // export has to scale glyphs as well as wrap them. The breaks below come after the fifth
        // and the tenth glyph.
        append(document(), diagonalGlyph(10 + 7 * i, 16 + i % 3 * 8));
        append(document(), TavroChar(QStringLiteral(" ")));
        if (i % 5 == 4) {
            append(document(), lineBreak());
        }
    }
    TavroChar twoStrokes(20);
    QBitArray bits(4);
    // One bit for each point; bits 1 and 3 mark the last point of each stroke, which splits the
    // four points into two separate vertical lines at x 0 and x 10.
    bits.setBit(1);
    bits.setBit(3);
    twoStrokes.setStroke(QPolygon({ QPoint(0, 0), QPoint(0, 19), QPoint(10, 0), QPoint(10, 19) }),
                         bits);
    append(document(), twoStrokes);

    exportPng(Answer::Ok, width, charHeight);

    // The file is stored with a palette, so it is brought to the format paintedPage() uses before
    // the two are compared.
    const QImage image = QImage(imagePath()).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image, paintedPage(*document(), width, charHeight));
}

// The window writes the file tavro-export writes: the picture's few colours as a palette.
void tst_Export::storedAsPalette()
{
    exportPng(Answer::Return, 150, 20);

    const QByteArray png = readFile(imagePath());
    // The eight signature bytes are followed by a four-byte chunk length, which puts the chunk's
    // type at offset 12, width at 16, height at 20, bit depth at 24 and colour type at 25.
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    // The header chunk comes first: width, height, bit depth and colour type (3, palette).
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    // Big-endian 0x96 is 150, the width, and 0x19 is 25, one line of height 20 plus spacing 5.
    QCOMPARE(png.mid(16, 8), QByteArray::fromHex("0000009600000019"));
    // The lowest depth that holds the colours: an empty page has only a few of them.
    QVERIFY(int(png.at(24)) <= 4);
    QCOMPARE(int(png.at(25)), 3);
    // Both sides go to the same plain colour format, so only the colours count and not how each
    // image stores them.
    QCOMPARE(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB888),
             renderPageImage(*document(), 150, 20).convertToFormat(QImage::Format_RGB888));
}

void tst_Export::overwritesEarlierImage()
{
    writeFile(imagePath(), QByteArray(100000, 'x'));

    exportPng(Answer::Ok, 120, 12);

    QCOMPARE(QImage(imagePath()).size(), QSize(120, 15));
    // The new file took the old one's place whole; nothing else is left in the folder.
    QCOMPARE(QDir(imageFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList { "tavro.png" });
}

void tst_Export::createsMissingFolders()
{
    // A precondition: if the folder were already there, the export would not have to create it and
    // the test would show nothing.
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("Documents"))));

    exportPng(Answer::Ok, 100, 12);

    QVERIFY(m_warning.isEmpty());
    QCOMPARE(QImage(imagePath()).size(), QSize(100, 15));
}

void tst_Export::pendingGlyphIsCommitted()
{
    TavroWidget *page = m_window->currentPage();
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(20, 20));
    // Built by hand to describe a drag: a move is caused by no button, hence NoButton, while
    // LeftButton is reported as held down.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 80), page->mapToGlobal(QPointF(60, 80)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(page, &move);
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(60, 80));
    // The stroke must still be waiting outside the document here, otherwise the export would have
    // nothing to commit.
    QVERIFY(page->hasPendingGlyph());

    exportPng(Answer::Ok, 200, 24);

    QVERIFY(!page->hasPendingGlyph());
    // The committed glyph and the end marker.
    QCOMPARE(document()->count(), 2);
    QCOMPARE(document()->at(0).kind(), int(TavroChar::Stroke));
    const QImage image = QImage(imagePath()).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image, paintedPage(*document(), 200, 24));
    // The comparison above paints the same document both times, so it would also pass if the glyph
    // left no ink in either picture. One black pixel shows that it did, and the loops stop at the
    // first.
    bool black = false;
    for (int y = 0; y < image.height() && !black; ++y) {
        for (int x = 0; x < image.width() && !black; ++x) {
            black = image.pixel(x, y) == Black;
        }
    }
    QVERIFY(black);
}

void tst_Export::blockedFolderWarns_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("a file where Documents is") << QStringLiteral("Documents");
    QTest::newRow("a file where Image_Files is") << QStringLiteral("Documents/Image_Files");
    // The trailing slash tells the test to create a folder at this path instead of a file.
    QTest::newRow("a folder where tavro.png is")
        << QStringLiteral("Documents/Image_Files/tavro.png/");
}

void tst_Export::blockedFolderWarns()
{
    QFETCH(QString, blocker);
    const QString path = m_home->filePath(blocker);
    if (blocker.endsWith(QLatin1Char('/'))) {
        QVERIFY(QDir().mkpath(path));
    } else {
        writeFile(path, "in the way");
    }

    exportPng(Answer::Ok, 200, 12);

    QVERIFY2(m_warning.startsWith(QStringLiteral("The image could not be saved")),
             qPrintable(m_warning));
    QVERIFY(m_warning.contains(QDir::toNativeSeparators(imagePath())));
    // Holds whichever blocker is used: nothing that loads as an image may stand at the path.
    QVERIFY(QImage(imagePath()).isNull());
}

void tst_Export::pageLongerThanOneImageIsWritten()
{
    // 5,000 line breaks at width 1000 and height 48: 5,001 lines of 60 rows, over a gigabyte
    // as one image. The export writes it strip by strip all the same.
    for (int i = 0; i < 5000; ++i) {
        append(document(), lineBreak());
    }
    // Shows that this page really is beyond what a single image can hold; without it the export
    // below might pass by the ordinary route.
    QVERIFY(renderPageImage(*document(), 1000, 48).isNull());

    exportPng(Answer::Ok, 1000, 48);
    QVERIFY2(m_warning.isEmpty(), qPrintable(m_warning));
    const QByteArray png = readFile(imagePath());
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    // Only the header is read, since decoding the picture would need the very memory that the
    // export avoids. PNG stores these numbers big-endian; the height is 5,001 times 60, or 300,060
    // rows.
    QCOMPARE(qFromBigEndian<quint32>(png.constData() + 16), 1000u);
    QCOMPARE(qFromBigEndian<quint32>(png.constData() + 20), 5001u * 60u);
    QVERIFY(!m_window->statusBar()->currentMessage().isEmpty());
}

// The widgets need a full QApplication, which this macro sets up before running the tests.
QTEST_MAIN(tst_Export)
#include "tst_export.moc"
