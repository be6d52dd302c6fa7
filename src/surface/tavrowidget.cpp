#include "tavrowidget.h"

#include "pixelmath.h"
#include "tavrochar.h"
#include "tavrodocument.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWindow>

#include <cstdlib>

namespace {

const QColor PageColor(255, 255, 255);
const QColor LiveInkColor(255, 0, 0);
const QColor GuideColor(192, 192, 255);

// Milliseconds the pen may stay up before the glyph is committed.
const int CommitDelay = 500;

// Along one axis: the pen starts, stops or reverses. A step of zero never turns, and any
// step after a zero step does.
bool axisTurns(int newStep, int oldStep)
{
    return (newStep < 0 && oldStep >= 0) || (newStep > 0 && oldStep <= 0);
}

} // namespace

TavroWidget::TavroWidget(QWidget *parent, const char *name, TavroDocument *document, bool readOnly)
    : TavroWidget(parent, name, document, readOnly, nullptr)
{
}

TavroWidget::TavroWidget(QWidget *parent, TavroDocument *document, PageEditor *editor)
    : TavroWidget(parent, nullptr, document, false, editor)
{
}

TavroWidget::TavroWidget(QWidget *parent, const char *name, TavroDocument *document, bool readOnly,
                         PageEditor *editor)
    : QWidget(parent)
    , m_document(document)
    // A widget of its own (a preview, a test) keeps its editor as its child.
    , m_editor(editor ? editor : new PageEditor(document, this))
    , m_readOnly(readOnly)
    , m_layout(document)
{
    // Every edit, undo and redo places the cursor where its change was; whoever asked for
    // it repaints the page afterwards.
    connect(m_editor, &PageEditor::cursorPlaced, this,
            [this](int cursor) { m_cursorIndex = cursor; });

    setObjectName(QString::fromLatin1(name));
    setFocusPolicy(m_readOnly ? Qt::NoFocus : Qt::StrongFocus);

    QPalette background = palette();
    background.setColor(QPalette::Window, PageColor);
    setPalette(background);
    setAutoFillBackground(true);

    // Precise, so that a pause just short of the delay never commits.
    m_commitTimer.setTimerType(Qt::PreciseTimer);
    m_commitTimer.setSingleShot(true);
    m_commitTimer.setInterval(CommitDelay);
    connect(&m_commitTimer, &QTimer::timeout, this, &TavroWidget::slotTimeOut);

    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_scrollBar->hide();
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &TavroWidget::setScrollOffset);

    // Tablet and touch input are left untouched: a widget that ignores tablet events and does
    // not set Qt::WA_AcceptTouchEvents gets both as mouse events, the stylus tip and the
    // finger as the left button, with a release when the stylus or finger leaves the surface.
}

TavroWidget::~TavroWidget() = default;

void TavroWidget::commitPendingGlyph()
{
    if (m_commitTimer.isActive()) {
        m_commitTimer.stop();
        slotTimeOut();
    }
}

void TavroWidget::setCursorAt(int x, int y)
{
    m_cursorIndex = m_layout.hitTest(x, y, m_lineSpacing);
    repaintPage();
}

// --- scrolling ---------------------------------------------------------------------------

int TavroWidget::surfaceWidth() const
{
    return m_scrollBar->isHidden() ? width() : qMax(0, width() - m_scrollBar->width());
}

void TavroWidget::setScrollOffset(int offset)
{
    // The bar's range is the page's as updateScrolling() last found it.
    const int clamped = qBound(0, offset, m_scrollBar->isHidden() ? 0 : m_scrollBar->maximum());
    if (clamped == m_scrollOffset) {
        return;
    }
    m_scrollOffset = clamped;
    {
        const QSignalBlocker blocker(m_scrollBar);
        m_scrollBar->setValue(m_scrollOffset);
    }
    m_inkRect = QRect();
    repaint();
}

void TavroWidget::updateScrolling(bool followCursor)
{
    // A hidden page's document holds another page; showEvent() catches up.
    if (!isVisible()) {
        return;
    }
    const qint64 pitch = linePitch();
    // The bar is needed when the page does not fit at the widget's full width, so a page
    // that fits keeps today's width and the bar never makes itself needed. A read-only view
    // sits in a scroll area of its own, as tall as the page.
    m_layout.setFlow(surfaceWidth(), m_charHeight, m_charSpacing);
    const bool needed
        = !m_readOnly && pitch > 0 && m_layout.exceedsLines(width(), height() / pitch);
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scrollBar);
    m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    m_scrollBar->setVisible(needed);
    m_layout.setFlow(surfaceWidth(), m_charHeight, m_charSpacing);

    const qint64 pageHeight = qint64(m_layout.lineCount()) * pitch;
    const qint64 maximum = needed ? qMax(qint64(0), pageHeight - height()) : 0;
    qint64 offset = qBound(qint64(0), qint64(m_scrollOffset), maximum);
    if (followCursor && needed) {
        const qint64 top = qint64(m_layout.lineOf(m_cursorIndex)) * pitch;
        const qint64 bottom = top + pitch - 1;
        if (top < offset) {
            offset = top;
        }
        // A line taller than the view shows its baseline, where the cursor and ink end.
        if (bottom > offset + height() - 1) {
            offset = bottom - height() + 1;
        }
        offset = qBound(qint64(0), offset, maximum);
    }
    m_scrollOffset = clampToInt(offset);
    const QSignalBlocker blocker(m_scrollBar);
    m_scrollBar->setRange(0, clampToInt(maximum));
    m_scrollBar->setPageStep(qMax(1, height()));
    m_scrollBar->setSingleStep(clampToInt(qMax(qint64(1), pitch)));
    m_scrollBar->setValue(m_scrollOffset);
}

void TavroWidget::showEvent(QShowEvent *event)
{
    updateScrolling(false);
    QWidget::showEvent(event);
}

void TavroWidget::resizeEvent(QResizeEvent *event)
{
    updateScrolling(true);
    QWidget::resizeEvent(event);
}

// The wheel moves the view a few lines a notch, a touchpad by its pixels; the cursor stays.
void TavroWidget::wheelEvent(QWheelEvent *event)
{
    if (m_scrollBar->isHidden()) {
        event->ignore();
        return;
    }
    qint64 rows = -qint64(event->pixelDelta().y());
    if (event->pixelDelta().isNull()) {
        rows = -qint64(event->angleDelta().y()) * QApplication::wheelScrollLines() * linePitch()
            / 120;
    }
    setScrollOffset(clampToInt(m_scrollOffset + rows));
    event->accept();
}

void TavroWidget::movePage(int direction)
{
    const qint64 pitch = linePitch();
    if (pitch <= 0) {
        return;
    }
    const qint64 rows = qMax(qint64(1), height() / pitch) * pitch * direction;
    const int goalColumn = m_cursorPos.x();
    m_scrollOffset = clampToInt(m_scrollOffset + rows);
    setCursorAt(clampToInt(qint64(m_cursorPos.x()) - 1), clampToInt(m_cursorPos.y() + rows));
    if (m_cursorIndex != 0) {
        m_cursorPos.setX(goalColumn);
    }
}

// --- editing commands --------------------------------------------------------------------

// Every page is connected to the same tool buttons; only the page on screen acts on them.

void TavroWidget::slotSpace()
{
    if (!isVisible()) {
        return;
    }
    commitPendingGlyph();
    m_editor->insertSpace(m_cursorIndex);
    repaintPage();
}

void TavroWidget::slotBS()
{
    if (!isVisible()) {
        return;
    }
    commitPendingGlyph();
    m_editor->backspace(m_cursorIndex);
    repaintPage();
}

void TavroWidget::slotDeleteLine()
{
    if (!isVisible()) {
        return;
    }
    commitPendingGlyph();
    m_editor->deleteLine(m_cursorIndex);
    repaintPage();
}

void TavroWidget::slotEnter()
{
    if (!isVisible()) {
        return;
    }
    commitPendingGlyph();
    m_editor->insertLineBreak(m_cursorIndex);
    repaintPage();
}

// A glyph still waiting belongs to the history before the step is taken back, as before
// every other command, so its ink is never lost: it is the step undo takes back.
void TavroWidget::undo()
{
    commitPendingGlyph();
    m_editor->undo();
    repaintPage();
}

void TavroWidget::redo()
{
    commitPendingGlyph();
    m_editor->redo();
    repaintPage();
}

void TavroWidget::setTwoLineMode(bool on)
{
    m_twoLineMode = on;
    repaintPage();
}

void TavroWidget::setDimensions(int charHeight, int charSpacing, int lineSpacing)
{
    m_charHeight = charHeight;
    m_charSpacing = charSpacing;
    m_lineSpacing = lineSpacing;
    repaintPage();
}

// The glyph becomes a character at the cursor, scaled against a third of the surface's
// height as it is now.
void TavroWidget::slotTimeOut()
{
    TavroChar glyph(height() / 3);
    glyph.setStroke(m_strokePoints, m_strokeBits);
    m_editor->insertGlyph(m_cursorIndex, glyph);
    repaintPage();
    m_strokePoints.clear();
    m_strokeBits.clear();
    m_editor->setGlyphWaiting(false);
}

// --- keys --------------------------------------------------------------------------------

void TavroWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        slotSpace();
        break;
    case Qt::Key_Backspace:
        slotBS();
        break;
    case Qt::Key_Return:
        slotEnter();
        break;
    case Qt::Key_Left:
        if (m_cursorIndex > 0) {
            --m_cursorIndex;
        }
        repaintPage();
        break;
    case Qt::Key_Right:
        if (m_cursorIndex < m_document->count() - 1) {
            ++m_cursorIndex;
        }
        repaintPage();
        break;
    case Qt::Key_Up:
        moveVertically(-1);
        break;
    case Qt::Key_Down:
        moveVertically(1);
        break;
    case Qt::Key_PageUp:
        movePage(-1);
        break;
    case Qt::Key_PageDown:
        movePage(1);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!(event->modifiers() & Qt::ControlModifier)) {
            QWidget::keyPressEvent(event);
            break;
        }
        m_cursorIndex = event->key() == Qt::Key_Home ? 0 : qMax(0, m_document->count() - 1);
        repaintPage();
        break;
    default:
        // The keypad's Enter among them; the parent may want the key.
        QWidget::keyPressEvent(event);
        break;
    }
}

// Aims one line pitch above or below the cursor and keeps the column the run of Up and Down
// keys started from, so passing a short line does not pull the cursor to the left for good.
void TavroWidget::moveVertically(int lineSteps)
{
    const int goalColumn = m_cursorPos.x();
    const qint64 pitch = qint64(m_charHeight) + m_lineSpacing;
    setCursorAt(clampToInt(qint64(m_cursorPos.x()) - 1),
                clampToInt(m_cursorPos.y() + lineSteps * pitch));
    if (m_cursorIndex != 0) {
        m_cursorPos.setX(goalColumn);
    }
}

// --- pen ---------------------------------------------------------------------------------

void TavroWidget::mousePressEvent(QMouseEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    // A page whose file cannot be written takes taps but no ink: a glyph could not be kept.
    if (m_pointSelection || m_editor->isReadOnly()) {
        return;
    }
    const QPoint p = event->position().toPoint();
    if (m_twoLineMode && isInOtherHalf(p)) {
        commitPendingGlyph();
    }
    m_lastPressPos = p;
    // A further stroke of the same glyph: the wait ends without a commit.
    if (m_commitTimer.isActive()) {
        m_commitTimer.stop();
        m_editor->setGlyphWaiting(false);
    }
    m_penPoint = p;
    m_prevPenPoint = p;
    appendPoint(p, false);
    m_penDown = true;
}

// Stores the turning points of the path, plus one point whenever a straight run has gone
// the thinning distance from the last stored point, and draws every move as live ink.
void TavroWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    // Without a handled pen-down there is no stroke to add to.
    if (m_pointSelection || !m_penDown) {
        return;
    }
    const QPoint p = event->position().toPoint();
    const QPoint newStep = p - m_penPoint;
    const QPoint oldStep = m_penPoint - m_prevPenPoint;
    const bool turns = axisTurns(newStep.x(), oldStep.x()) || axisTurns(newStep.y(), oldStep.y());
    const QPoint last = m_strokePoints.constLast();
    const qint64 distance = std::abs(qint64(p.x()) - last.x()) + std::abs(qint64(p.y()) - last.y());
    if (turns || distance >= thinningDistance()) {
        appendPoint(p, true);
    }
    drawLiveInk(m_penPoint, p);
    m_prevPenPoint = m_penPoint;
    m_penPoint = p;
}

void TavroWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    if (m_pointSelection) {
        m_pointSelection = false;
        setCursorAt(p.x(), clampToInt(qint64(p.y()) + m_scrollOffset));
        emit pointSelected();
        return;
    }
    // Only a stroke still open gets a pen-up point: not one already ended because the
    // release was not coming (see hideEvent()).
    if (m_penDown) {
        finishStroke(p);
    }
}

// Qt sends no release to a widget that is hidden while the pen is down, nor while a popup
// or a modal dialog holds the pen, so the stroke ends at the last pen position instead.
// Otherwise it would stay open without a commit timer.
void TavroWidget::hideEvent(QHideEvent *event)
{
    finishStrokeWithoutRelease();
    m_inkRect = QRect();
    // A page on a tab not shown keeps no picture of itself (a megabyte at the window's
    // size); its next paint makes one anew, as after a resize.
    m_canvas = QPixmap();
    QWidget::hideEvent(event);
}

void TavroWidget::focusOutEvent(QFocusEvent *event)
{
    const QWindow *modal = QGuiApplication::modalWindow();
    const bool blockedByModal = event->reason() == Qt::ActiveWindowFocusReason && modal != nullptr
        && modal != window()->windowHandle();
    if (event->reason() == Qt::PopupFocusReason || blockedByModal) {
        finishStrokeWithoutRelease();
    }
    // No update(), unlike QWidget's: the page looks the same with and without focus, and a
    // full paint would wipe the live ink.
}

void TavroWidget::focusInEvent(QFocusEvent *)
{
    // As focusOutEvent(): no update(). Focus comes with the first pen-down on the page.
}

void TavroWidget::appendPoint(const QPoint &p, bool joinedToPrevious)
{
    const qsizetype i = m_strokePoints.size();
    m_strokePoints.append(p);
    m_strokeBits.resize(i + 1);
    m_strokeBits.setBit(i, joinedToPrevious);
}

void TavroWidget::finishStroke(const QPoint &p)
{
    appendPoint(p, true);
    m_penDown = false;
    m_commitTimer.start();
    m_editor->setGlyphWaiting(true);
}

void TavroWidget::finishStrokeWithoutRelease()
{
    if (m_penDown) {
        finishStroke(m_penPoint);
    }
}

// Top and bottom halves on a widget taller than wide, else left and right. The midline
// belongs to both, so a pen-down on it always counts as the other half.
bool TavroWidget::isInOtherHalf(const QPoint &p) const
{
    if (!m_commitTimer.isActive()) {
        return false;
    }
    if (surfaceWidth() < height()) {
        const int mid = height() / 2;
        return (qint64(m_lastPressPos.y()) - mid) * (qint64(p.y()) - mid) <= 0;
    }
    const int mid = surfaceWidth() / 2;
    return (qint64(m_lastPressPos.x()) - mid) * (qint64(p.x()) - mid) <= 0;
}

// A sixteenth of the screen's longer side, in pixels, truncated.
int TavroWidget::thinningDistance() const
{
    const QScreen *widgetScreen = screen();
    if (widgetScreen == nullptr) {
        return 0;
    }
    const QSize size = widgetScreen->geometry().size();
    return qMax(size.width(), size.height()) / 16;
}

// Draws one segment onto the canvas and asks Qt to show just that rectangle, so a pen move
// costs the same on a full page as on an empty one.
void TavroWidget::drawLiveInk(const QPoint &from, const QPoint &to)
{
    if (!canvasFitsWidget()) {
        // The next paint flows the page anew anyway, which wipes ink.
        return;
    }
    QPainter painter(&m_canvas);
    painter.setPen(QPen(LiveInkColor, 1));
    painter.drawLine(from, to);
    painter.end();

    const QRect segment = QRect(from, to).normalized().adjusted(-1, -1, 1, 1) & rect();
    m_inkRect |= segment;
    update(segment);
}

// --- painting ----------------------------------------------------------------------------

// A paint that only shows live ink copies the canvas; every other paint (repaint(), a show,
// a resize, an exposure) flows the page again, which wipes the ink and refreshes cursorPos.
// A read-only view never shows ink and may be far taller than the screen inside a scroll
// area, so it paints straight onto the widget, only the rows the paint event asks for.
void TavroWidget::paintEvent(QPaintEvent *event)
{
    const bool inkOnly = canvasFitsWidget() && m_inkRect.contains(event->rect());
    if (!inkOnly) {
        m_inkRect = QRect();
        if (m_readOnly || !prepareCanvas()) {
            m_canvas = QPixmap();
            QPainter painter(this);
            // Bounds the rows the flow walks to those the event asks for.
            painter.setClipRegion(event->region());
            paintPageOn(&painter);
            return;
        }
        QPainter canvasPainter(&m_canvas);
        paintPageOn(&canvasPainter);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_canvas);
}

void TavroWidget::paintPageOn(QPainter *painter)
{
    m_layout.setFlow(surfaceWidth(), m_charHeight, m_charSpacing);
    m_cursorPos = m_layout.paint(painter, m_cursorIndex, m_lineSpacing, m_scrollOffset);
    if (!m_readOnly && m_twoLineMode) {
        const int w = surfaceWidth();
        const int h = height();
        painter->setPen(QPen(GuideColor, 1));
        if (w >= h) {
            painter->drawLine(w / 2, 0, w / 2, h);
        } else {
            painter->drawLine(0, h / 2, w, h / 2);
        }
    }
}

bool TavroWidget::prepareCanvas()
{
    if (!canvasFitsWidget()) {
        const qreal ratio = devicePixelRatioF();
        m_canvas = QPixmap(size() * ratio);
        m_canvas.setDevicePixelRatio(ratio);
    }
    if (m_canvas.isNull()) {
        return false;
    }
    m_canvas.fill(PageColor);
    return true;
}

bool TavroWidget::canvasFitsWidget() const
{
    const qreal ratio = devicePixelRatioF();
    return !m_canvas.isNull() && m_canvas.size() == size() * ratio
        && qFuzzyCompare(m_canvas.devicePixelRatio(), ratio);
}

void TavroWidget::repaintPage()
{
    m_inkRect = QRect();
    updateScrolling(true);
    repaint();
}
