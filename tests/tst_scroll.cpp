#include "pagefile.h"
#include "tavrodocument.h"
#include "tavrowidget.h"
#include "testbuilders.h"
#include "windowtesting.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// The main window's dimensions for size 16: pitch 18, baselines at rows 17, 35, 53, ...
const int H = 16;
const int Spacing = 4;
const int LineSpacing = 2;
const int Pitch = H + LineSpacing;
const QSize ViewSize(240, 320);

// `lines` lines ended by line breaks, line k holding 1 + k % 7 glyphs, and every fifth line
// long enough to wrap.
TavroDocument longPage(int lines)
{
    TavroDocument document;
    for (int k = 0; k < lines; ++k) {
        const int glyphs = k % 5 == 4 ? 17 : 1 + k % 7;
        for (int g = 0; g < glyphs; ++g) {
            document.insertAt(document.count() - 1, diagonalGlyph(6 + (k + g) % 11, H));
        }
        document.insertAt(document.count() - 1, TavroChar(QStringLiteral("\n")));
    }
    return document;
}

// `lines` lines of three glyphs, all but the last ended by a line break.
TavroDocument shortLines(int lines)
{
    TavroDocument document;
    for (int k = 0; k < lines; ++k) {
        for (int g = 0; g < 3; ++g) {
            document.insertAt(document.count() - 1, diagonalGlyph(8 + g, H));
        }
        if (k + 1 < lines) {
            document.insertAt(document.count() - 1, TavroChar(QStringLiteral("\n")));
        }
    }
    return document;
}

// The flow of the whole page as the plain walk paints it, at the widget's wrap width.
QImage referencePage(const TavroDocument &document, const TavroWidget &page)
{
    const int W = page.surfaceWidth();
    const int rows = document.lineCount(W, H, Spacing) * Pitch;
    QImage image(W, qMax(rows, page.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.paintPage(&painter, page.cursorIndex(), W, H, Spacing, LineSpacing);
    return image;
}

// What the page shows left of its scroll bar.
QImage shownSurface(TavroWidget &page)
{
    return page.grab()
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(0, 0, page.surfaceWidth(), page.height());
}

void sendWheel(QWidget *widget, QPoint angleDelta, QPoint pixelDelta = QPoint())
{
    const QPointF at(widget->width() / 2, widget->height() / 2);
    QWheelEvent event(at, widget->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

void write(QWidget *widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(widget->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

} // namespace

class tst_Scroll : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writingAtTheEndOfALongPage();
    void wheelAndPageUpScrollBack_data();
    void wheelAndPageUpScrollBack();
    void upCrossesTheTopOfTheView();
    void shortPageLooksAsBefore_data();
    void shortPageLooksAsBefore();
    void resizeKeepsCursorInView_data();
    void resizeKeepsCursorInView();
    void undoAndSizeChangeFollowTheCursor();
    void everyPageScrollsOnItsOwn();
    void tabChangeShowsTheStartOfThePage();

private:
    void showPage(const TavroDocument &document, QSize size = ViewSize);
    // The cursor's whole line lies within the rows the page shows.
    void verifyCursorLineShown();
    void verifyShowsFlowShifted();

    std::unique_ptr<TavroDocument> m_document;
    std::unique_ptr<TavroWidget> m_page;
};

void tst_Scroll::init()
{
    m_document = std::make_unique<TavroDocument>();
    m_page = std::make_unique<TavroWidget>(nullptr, "page", m_document.get(), false);
    m_page->setDimensions(H, Spacing, LineSpacing);
}

void tst_Scroll::cleanup()
{
    m_page.reset();
    m_document.reset();
}

void tst_Scroll::showPage(const TavroDocument &document, QSize size)
{
    *m_document = document;
    m_page->resize(size);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    // What the main window does when a page becomes current.
    m_page->setCursorAt(0, 0);
}

void tst_Scroll::verifyCursorLineShown()
{
    const int baseline = m_page->cursorPos().y();
    QVERIFY2(
        baseline - Pitch + 1 >= m_page->scrollOffset()
            && baseline <= m_page->scrollOffset() + m_page->height() - 1,
        qPrintable(
            QStringLiteral("baseline %1, offset %2").arg(baseline).arg(m_page->scrollOffset())));
}

void tst_Scroll::verifyShowsFlowShifted()
{
    const QImage expected
        = referencePage(*m_document, *m_page)
              .copy(0, m_page->scrollOffset(), m_page->surfaceWidth(), m_page->height());
    QCOMPARE(shownSurface(*m_page), expected);
}

void tst_Scroll::writingAtTheEndOfALongPage()
{
    const TavroDocument document = longPage(80);
    showPage(document);
    QVERIFY(document.lineCount(ViewSize.width(), H, Spacing) * Pitch > 3 * ViewSize.height());
    QVERIFY(m_page->scrollBar()->isVisible());
    QCOMPARE(m_page->scrollOffset(), 0);

    // Down past the bottom of the view, line by line, to the end marker.
    for (int step = 0; step < 200 && m_page->cursorIndex() != m_document->count() - 1; ++step) {
        QTest::keyClick(m_page.get(), Qt::Key_Down);
        verifyCursorLineShown();
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    QCOMPARE(m_page->cursorIndex(), m_document->count() - 1);
    const int offsetAtEnd = m_page->scrollOffset();
    QVERIFY(offsetAtEnd > 2 * ViewSize.height());

    // A glyph written there is scaled against the visible surface and held in its pixels.
    const QPoint from(40, 150);
    const QPoint to(70, 200);
    write(m_page.get(), from, to);
    QTRY_VERIFY(!m_page->hasPendingGlyph());
    const TavroChar &written = m_document->at(m_page->cursorIndex() - 1);
    QCOMPARE(written.kind(), int(TavroChar::Stroke));
    QCOMPARE(written.referenceHeight(), ViewSize.height() / 3);
    QCOMPARE(written.points().constFirst(), from);
    QCOMPARE(written.points().constLast(), to);

    verifyCursorLineShown();
    QVERIFY(m_page->scrollOffset() >= offsetAtEnd);
    verifyShowsFlowShifted();
}

void tst_Scroll::wheelAndPageUpScrollBack_data()
{
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<QPoint>("pixelDelta");
    QTest::newRow("wheel notch") << QPoint(0, 120) << QPoint();
    QTest::newRow("touchpad pixels") << QPoint(0, 24) << QPoint(0, 37);
}

void tst_Scroll::wheelAndPageUpScrollBack()
{
    QFETCH(QPoint, angleDelta);
    QFETCH(QPoint, pixelDelta);
    showPage(longPage(80));
    QTest::keyClick(m_page.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_page->cursorIndex(), m_document->count() - 1);
    const int atEnd = m_page->scrollOffset();
    QCOMPARE(atEnd, m_page->scrollBar()->maximum());

    // The wheel moves the view and leaves the cursor where it is.
    sendWheel(m_page.get(), angleDelta, pixelDelta);
    const int afterWheel = m_page->scrollOffset();
    QVERIFY(afterWheel < atEnd);
    if (!pixelDelta.isNull()) {
        QCOMPARE(afterWheel, atEnd - pixelDelta.y());
    }
    QCOMPARE(m_page->cursorIndex(), m_document->count() - 1);
    QCOMPARE(m_page->scrollBar()->value(), afterWheel);
    verifyShowsFlowShifted();

    // PageUp moves the view by the lines it shows, and the cursor with it.
    const int before = m_page->cursorIndex();
    QTest::keyClick(m_page.get(), Qt::Key_PageUp);
    QVERIFY(m_page->scrollOffset() < afterWheel);
    QVERIFY(m_page->cursorIndex() < before);
    verifyCursorLineShown();
    verifyShowsFlowShifted();

    // A tap places the cursor at the character shown under the pen, and the view stays.
    const int offset = m_page->scrollOffset();
    const QPoint tap(47, 130);
    m_page->setPointSelection(true);
    QTest::mouseClick(m_page.get(), Qt::LeftButton, {}, tap);
    QCOMPARE(m_page->cursorIndex(),
             m_document->hitTest(tap.x(), tap.y() + offset, m_page->surfaceWidth(), H, Spacing,
                                 LineSpacing));
    QCOMPARE(m_page->scrollOffset(), offset);
    const QPoint shownAt = m_page->cursorPos() - QPoint(0, offset);
    QVERIFY(shownAt.y() >= tap.y() && shownAt.y() < tap.y() + Pitch);

    // Ctrl+Home, and the cursor rule of a tab change, go back to the start.
    QTest::keyClick(m_page.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m_page->cursorIndex(), 0);
    QCOMPARE(m_page->scrollOffset(), 0);
    QTest::keyClick(m_page.get(), Qt::Key_PageDown);
    QVERIFY(m_page->scrollOffset() > 0);
    m_page->setCursorAt(0, 0);
    QCOMPARE(m_page->cursorIndex(), 0);
    QCOMPARE(m_page->scrollOffset(), 0);
}

void tst_Scroll::upCrossesTheTopOfTheView()
{
    showPage(longPage(60));
    QTest::keyClick(m_page.get(), Qt::Key_End, Qt::ControlModifier);
    int previous = m_page->scrollOffset();
    QVERIFY(previous > 0);
    for (int step = 0; step < 200 && m_page->cursorIndex() != 0; ++step) {
        QTest::keyClick(m_page.get(), Qt::Key_Up);
        verifyCursorLineShown();
        if (QTest::currentTestFailed()) {
            return;
        }
        // As little as needed: the view moves only when the cursor would leave it.
        QVERIFY(m_page->scrollOffset() <= previous);
        QVERIFY(m_page->scrollOffset() == previous
                || m_page->scrollOffset() == m_page->cursorPos().y() - Pitch + 1);
        previous = m_page->scrollOffset();
    }
    QCOMPARE(m_page->cursorIndex(), 0);
    QCOMPARE(m_page->scrollOffset(), 0);
    verifyShowsFlowShifted();
}

void tst_Scroll::shortPageLooksAsBefore_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("twoLine");
    QTest::newRow("a few lines") << 5 << ViewSize << false;
    QTest::newRow("a few lines, two-line mode") << 5 << ViewSize << true;
    // 18 lines of 18 rows: exactly the view's 324 rows.
    QTest::newRow("lines filling the view exactly") << 18 << QSize(240, 18 * Pitch) << false;
    QTest::newRow("wide view, two-line mode") << 4 << QSize(400, 200) << true;
}

void tst_Scroll::shortPageLooksAsBefore()
{
    QFETCH(int, lines);
    QFETCH(QSize, size);
    QFETCH(bool, twoLine);
    m_page->setTwoLineMode(twoLine);
    showPage(shortLines(lines), size);
    QTest::keyClick(m_page.get(), Qt::Key_Down);
    QTest::keyClick(m_page.get(), Qt::Key_Right);
    QVERIFY(m_page->scrollBar()->isHidden());
    QCOMPARE(m_page->scrollOffset(), 0);
    QCOMPARE(m_page->surfaceWidth(), size.width());

    // The page as an unscrolled widget of this size paints it, guide included.
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    m_document->paintPage(&painter, m_page->cursorIndex(), size.width(), H, Spacing, LineSpacing);
    if (twoLine) {
        painter.setPen(QPen(QColor(192, 192, 255), 1));
        if (size.width() >= size.height()) {
            painter.drawLine(size.width() / 2, 0, size.width() / 2, size.height());
        } else {
            painter.drawLine(0, size.height() / 2, size.width(), size.height() / 2);
        }
    }
    painter.end();
    QCOMPARE(m_page->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
}

void tst_Scroll::resizeKeepsCursorInView_data()
{
    QTest::addColumn<QSize>("newSize");
    QTest::newRow("lower") << QSize(240, 150);
    QTest::newRow("narrower") << QSize(150, 320);
    QTest::newRow("wider and lower") << QSize(400, 200);
    QTest::newRow("lower than a line") << QSize(240, 10);
}

void tst_Scroll::resizeKeepsCursorInView()
{
    QFETCH(QSize, newSize);
    showPage(longPage(60));
    // The cursor in the middle of the page, at the start of its line.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(m_page.get(), Qt::Key_Down);
    }
    const int cursor = m_page->cursorIndex();
    m_page->resize(newSize);
    QTRY_COMPARE(m_page->size(), newSize);
    QCOMPARE(m_page->cursorIndex(), cursor);
    m_page->repaint();
    if (newSize.height() >= Pitch) {
        verifyCursorLineShown();
    } else {
        // A view lower than a line shows the line's baseline.
        QCOMPARE(m_page->scrollOffset(), m_page->cursorPos().y() - newSize.height() + 1);
    }
    verifyShowsFlowShifted();

    // Large enough for the whole page: the bar goes and the page shows from its start.
    m_page->resize(newSize.width(), 5000);
    QTRY_COMPARE(m_page->height(), 5000);
    QVERIFY(m_page->scrollBar()->isHidden());
    QCOMPARE(m_page->scrollOffset(), 0);
}

void tst_Scroll::undoAndSizeChangeFollowTheCursor()
{
    showPage(longPage(80));
    QTest::keyClick(m_page.get(), Qt::Key_End, Qt::ControlModifier);
    write(m_page.get(), QPoint(40, 150), QPoint(70, 200));
    m_page->commitPendingGlyph();
    const int end = m_page->cursorIndex();

    // Undo puts the cursor back at the end of the page, and the view goes with it.
    QTest::keyClick(m_page.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m_page->scrollOffset(), 0);
    m_page->undo();
    QCOMPARE(m_page->cursorIndex(), end - 1);
    verifyCursorLineShown();
    verifyShowsFlowShifted();

    // A larger size sets every line anew; the cursor's line stays in view.
    m_page->setDimensions(32, 8, 4);
    const int baseline = m_page->cursorPos().y();
    QVERIFY(baseline - 36 + 1 >= m_page->scrollOffset());
    QVERIFY(baseline <= m_page->scrollOffset() + m_page->height() - 1);
}

void tst_Scroll::everyPageScrollsOnItsOwn()
{
    showPage(longPage(60));
    TavroWidget other(nullptr, "other", m_document.get(), false);
    other.setDimensions(H, Spacing, LineSpacing);
    other.resize(ViewSize);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.setCursorAt(0, 0);

    QTest::keyClick(m_page.get(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(m_page->scrollOffset() > 0);
    QCOMPARE(other.scrollOffset(), 0);
    other.setScrollOffset(100);
    QCOMPARE(other.scrollOffset(), 100);
    QCOMPARE(m_page->scrollOffset(), m_page->scrollBar()->maximum());
}

void tst_Scroll::tabChangeShowsTheStartOfThePage()
{
    const windowtesting::TemporaryHome home;
    QVERIFY(QDir().mkpath(pageFolder()));
    QVERIFY(savePageFile(longPage(80), pagePath(0)));
    QVERIFY(windowtesting::writePage(1, { QStringLiteral(" ") }));
    Tavro window;
    window.resize(480, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TavroWidget *const first = window.currentPage();
    QCOMPARE(first->pageNumber(), 0);
    QVERIFY(first->scrollBar()->isVisible());

    QTest::keyClick(first, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(first->cursorIndex(), window.document()->count() - 1);
    QVERIFY(first->scrollOffset() > 0);

    window.tabs()->setCurrentIndex(1);
    QCOMPARE(window.currentPage()->scrollOffset(), 0);
    QVERIFY(window.currentPage()->scrollBar()->isHidden());
    window.tabs()->setCurrentIndex(0);
    QCOMPARE(window.currentPage(), first);
    QCOMPARE(first->cursorIndex(), 0);
    QCOMPARE(first->scrollOffset(), 0);
    QVERIFY(first->scrollBar()->isVisible());
}

QTEST_MAIN(tst_Scroll)
#include "tst_scroll.moc"
