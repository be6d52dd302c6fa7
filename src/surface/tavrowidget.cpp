#include "tavrowidget.h"

#include "clipboardcharacters.h"
#include "firstpaintreport.h"
#include "pixelmath.h"
#include "selectionmimedata.h"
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

#include <limits>

namespace {

const QColor PageColor(255, 255, 255);
const QColor LiveInkColor(255, 0, 0);
const QColor GuideColor(192, 192, 255);
// Multiplied into the page, so ink and rules stay visible through it.
const QColor WritingGuideColor(236, 240, 255);
const QColor WritingGuideEdgeColor(208, 216, 255);

// One device pixel wide on a canvas of any pixel ratio; at ratio 1 the pixels of a pen of
// width 1.
QPen hairline(const QColor &colour)
{
    QPen pen(colour, 1);
    pen.setCosmetic(true);
    return pen;
}

// The keys that move the cursor, and with Shift extend the selection.
bool movesCursor(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TavroWidget::CanvasView::operator==(const CanvasView &other) const
{
    return size == other.size && surfaceWidth == other.surfaceWidth
        && scrollOffset == other.scrollOffset && charHeight == other.charHeight
        && charSpacing == other.charSpacing && lineSpacing == other.lineSpacing
        && twoLineMode == other.twoLineMode;
}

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

    connect(&m_capture, &StrokeCapture::inkDrawn, this, &TavroWidget::drawLiveInk);
    connect(&m_capture, &StrokeCapture::glyphFinished, this, &TavroWidget::insertGlyph);
    connect(&m_capture, &StrokeCapture::waitingChanged, m_editor, &PageEditor::setGlyphWaiting);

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
    m_capture.commit();
}

void TavroWidget::slotTimeOut()
{
    m_capture.commit();
}

void TavroWidget::setHighlights(const QList<Highlight> &highlights)
{
    if (highlights == m_highlights) {
        return;
    }
    m_highlights = highlights;
    updateScrolling(false);
    // The fills can change any row, so the next paint is a full one.
    m_canvasView.reset();
    update(surfaceRect());
}

void TavroWidget::revealCursor()
{
    repaintPage();
}

void TavroWidget::setCursorAt(int x, int y)
{
    moveCursorToPoint(x, y, false);
}

void TavroWidget::moveCursorToPoint(int x, int y, bool extend)
{
    // A tap at the left edge of the first line lies before the first character whatever
    // the flow: the window puts the cursor there on every page it shows, and a page just
    // loaded is flowed only once it is shown, at the width it is shown at.
    if (x <= 0 && y < linePitch()) {
        moveCursorTo(0, extend);
        return;
    }
    // The bar first: a page just loaded whose bar comes or goes is flowed once, at the width
    // it is shown at, and the tap is looked up in that flow.
    updateScrolling(false);
    moveCursorTo(m_layout.hitTest(x, y, m_lineSpacing), extend);
}

void TavroWidget::moveCursorTo(int index, bool extend)
{
    if (extend) {
        // Places the cursor at index through cursorPlaced().
        m_editor->extendSelection(m_cursorIndex, index);
    } else {
        m_editor->dropSelection();
        m_cursorIndex = index;
    }
    repaintPage();
}

int TavroWidget::indexAtWidgetPoint(const QPoint &position)
{
    updateScrolling(false);
    return m_layout.hitTest(position.x(), clampToInt(qint64(position.y()) + m_scrollOffset),
                            m_lineSpacing);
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
    // The bar repaints itself for its new value.
    m_inkRect = QRect();
    repaint(surfaceRect());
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
    // The lines are set only now, at the width that stays.
    m_layout.setFlow(surfaceWidth(), m_charHeight, m_charSpacing);
    m_capture.setSurfaceSize(QSize(surfaceWidth(), height()));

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
    // The bar repaints itself when, and only when, one of these changes.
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

void TavroWidget::movePage(int direction, bool extend)
{
    const qint64 pitch = linePitch();
    if (pitch <= 0) {
        return;
    }
    const qint64 rows = qMax(qint64(1), height() / pitch) * pitch * direction;
    const int goalColumn = m_cursorPos.x();
    m_scrollOffset = clampToInt(m_scrollOffset + rows);
    moveCursorToPoint(clampToInt(qint64(m_cursorPos.x()) - 1), clampToInt(m_cursorPos.y() + rows),
                      extend);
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

void TavroWidget::selectAll()
{
    commitPendingGlyph();
    m_editor->selectAll();
    repaintPage();
}

void TavroWidget::deleteSelection()
{
    commitPendingGlyph();
    m_editor->deleteSelection();
    repaintPage();
}

std::unique_ptr<SelectionMimeData> TavroWidget::copySelection()
{
    commitPendingGlyph();
    if (!m_editor->hasSelection()) {
        return nullptr;
    }
    const PageSelection selection = m_editor->selection();
    updateScrolling(false);
    return ClipboardCharacters::copy(*m_document, selection.start(), selection.end(),
                                     surfaceWidth(), m_charHeight, m_charSpacing, m_lineSpacing);
}

std::unique_ptr<SelectionMimeData> TavroWidget::cutSelection()
{
    if (m_editor->isReadOnly()) {
        return nullptr;
    }
    // The data holds the characters it was made from, so the cut may take them away.
    std::unique_ptr<SelectionMimeData> data = copySelection();
    if (data) {
        m_editor->cutSelection();
        repaintPage();
    }
    return data;
}

void TavroWidget::paste(const QList<TavroChar> &run)
{
    commitPendingGlyph();
    m_editor->paste(m_cursorIndex, run);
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
    m_capture.setTwoLineMode(on);
    repaintPage();
}

void TavroWidget::setPageOptions(const PageOptions &options)
{
    if (options == m_layout.options()) {
        return;
    }
    m_layout.setOptions(options);
    // Smooth ink changes pixels outside any changed line: only a full paint will do.
    m_canvasView.reset();
    repaintPage();
}

void TavroWidget::setDimensions(int charHeight, int charSpacing, int lineSpacing)
{
    m_charHeight = charHeight;
    m_charSpacing = charSpacing;
    m_lineSpacing = lineSpacing;
    repaintPage();
}

// The glyph becomes a character at the cursor, scaled against the writing height: by
// default a third of the surface's height as it is now, not as it was while the glyph was
// written.
void TavroWidget::insertGlyph(const QPolygon &points, const QBitArray &connections)
{
    TavroChar glyph(writingHeight());
    glyph.setStroke(points, connections);
    m_editor->insertGlyph(m_cursorIndex, glyph);
    repaintPage();
}

// --- keys --------------------------------------------------------------------------------

void TavroWidget::keyPressEvent(QKeyEvent *event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    if (extend && movesCursor(event->key())) {
        // A glyph waiting would land over the selection; it is written where it was meant.
        commitPendingGlyph();
    }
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
    case Qt::Key_Delete:
        // Without a selection the key is not the page's.
        if (!m_editor->hasSelection()) {
            QWidget::keyPressEvent(event);
            break;
        }
        deleteSelection();
        break;
    case Qt::Key_Escape:
        if (!m_editor->hasSelection()) {
            QWidget::keyPressEvent(event);
            break;
        }
        m_editor->dropSelection();
        repaintPage();
        break;
    case Qt::Key_Left:
        moveCursorTo(qMax(0, m_cursorIndex - 1), extend);
        break;
    case Qt::Key_Right:
        moveCursorTo(qMin(m_cursorIndex + 1, qMax(0, m_document->count() - 1)), extend);
        break;
    case Qt::Key_Up:
        moveVertically(-1, extend);
        break;
    case Qt::Key_Down:
        moveVertically(1, extend);
        break;
    case Qt::Key_PageUp:
        movePage(-1, extend);
        break;
    case Qt::Key_PageDown:
        movePage(1, extend);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            moveCursorTo(event->key() == Qt::Key_Home ? 0 : qMax(0, m_document->count() - 1),
                         extend);
        } else if (extend) {
            // Home and End alone are not the page's; with Shift they select to the line's ends.
            moveCursorTo(event->key() == Qt::Key_Home ? lineStartOfCursor() : lineEndOfCursor(),
                         true);
        } else {
            QWidget::keyPressEvent(event);
        }
        break;
    default:
        // The keypad's Enter among them; the parent may want the key.
        QWidget::keyPressEvent(event);
        break;
    }
}

// Aims one line pitch above or below the cursor and keeps the column the run of Up and Down
// keys started from, so passing a short line does not pull the cursor to the left for good.
void TavroWidget::moveVertically(int lineSteps, bool extend)
{
    const int goalColumn = m_cursorPos.x();
    const qint64 pitch = qint64(m_charHeight) + m_lineSpacing;
    moveCursorToPoint(clampToInt(qint64(m_cursorPos.x()) - 1),
                      clampToInt(m_cursorPos.y() + lineSteps * pitch), extend);
    if (m_cursorIndex != 0) {
        m_cursorPos.setX(goalColumn);
    }
}

// Taps at the left edge and far right of the cursor's line: the first character of the line,
// and its line break, the first character of the line it wraps onto, or the end marker.
int TavroWidget::lineStartOfCursor()
{
    updateScrolling(false);
    const int baseline = m_layout.cursorPosition(m_cursorIndex, m_lineSpacing).y();
    return m_layout.hitTest(0, baseline, m_lineSpacing);
}

int TavroWidget::lineEndOfCursor()
{
    updateScrolling(false);
    const int baseline = m_layout.cursorPosition(m_cursorIndex, m_lineSpacing).y();
    return m_layout.hitTest(std::numeric_limits<int>::max(), baseline, m_lineSpacing);
}

// --- pen ---------------------------------------------------------------------------------

void TavroWidget::mousePressEvent(QMouseEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    m_pointTapped = false;
    if (m_pointSelection) {
        const QPoint p = event->position().toPoint();
        m_pointPress = QPoint(p.x(), clampToInt(qint64(p.y()) + m_scrollOffset));
        m_dragAnchor.reset();
        return;
    }
    // A page whose file cannot be written takes taps but no ink: a glyph could not be kept.
    if (m_editor->isReadOnly()) {
        return;
    }
    const QPoint p = event->position().toPoint();
    // Read at every stroke: the window may have moved to another screen.
    m_capture.setThinningDistance(thinningDistance());
    m_capture.penDown(p);
    showWritingGuide(p);
}

void TavroWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    if (!m_pointSelection) {
        m_capture.penMove(event->position().toPoint());
        return;
    }
    if (!m_pointPress) {
        return;
    }
    const QPoint p = event->position().toPoint();
    const QPoint pagePoint(p.x(), clampToInt(qint64(p.y()) + m_scrollOffset));
    if (!m_dragAnchor) {
        // A glyph waiting for its timer lands at the cursor the release places, so while one
        // waits the pen only places the cursor, as a tap does.
        if ((pagePoint - *m_pointPress).manhattanLength() < QApplication::startDragDistance()
            || hasPendingGlyph()) {
            return;
        }
        updateScrolling(false);
        m_dragAnchor = m_layout.hitTest(m_pointPress->x(), m_pointPress->y(), m_lineSpacing);
    }
    // Places the cursor at the pen, also where the selection comes back to nothing.
    m_editor->setSelection(*m_dragAnchor, indexAtWidgetPoint(p));
    repaintPage();
}

// A double click right after a point-selection tap selects the word there; any other is a
// pen-down as before. So is one while a glyph waits, which is to land at the tap's cursor.
void TavroWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_readOnly || !m_pointTapped || hasPendingGlyph()) {
        mousePressEvent(event);
        return;
    }
    m_pointTapped = false;
    m_wordRelease = true;
    const int index = indexAtWidgetPoint(event->position().toPoint());
    m_cursorIndex = index;
    m_editor->selectWord(index);
    repaintPage();
}

void TavroWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    if (m_wordRelease) {
        m_wordRelease = false;
        return;
    }
    if (m_pointSelection) {
        m_pointSelection = false;
        if (m_dragAnchor) {
            m_editor->setSelection(*m_dragAnchor, indexAtWidgetPoint(p));
            repaintPage();
        } else {
            setCursorAt(p.x(), clampToInt(qint64(p.y()) + m_scrollOffset));
            m_pointTapped = true;
        }
        m_pointPress.reset();
        m_dragAnchor.reset();
        emit pointSelected();
        return;
    }
    // A stroke already ended because the release was not coming (see hideEvent()) gets no
    // pen-up point.
    m_capture.penUp(p);
    hideWritingGuide();
}

// Qt sends no release to a widget that is hidden while the pen is down, nor while a popup
// or a modal dialog holds the pen, so the stroke ends at the last pen position instead.
// Otherwise it would stay open without a commit timer.
void TavroWidget::hideEvent(QHideEvent *event)
{
    m_capture.endStrokeWithoutPenUp();
    m_inkRect = QRect();
    // The shared document is about to hold another page.
    m_canvasView.reset();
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
        m_capture.endStrokeWithoutPenUp();
        hideWritingGuide();
    }
    // No update(), unlike QWidget's: the page looks the same with and without focus, and a
    // full paint would wipe the live ink.
}

void TavroWidget::focusInEvent(QFocusEvent *)
{
    // As focusOutEvent(): no update(). Focus comes with the first pen-down on the page.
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
    painter.setPen(hairline(LiveInkColor));
    painter.drawLine(from, to);
    painter.end();

    // Ink under the scroll bar is never seen; leaving it out keeps the bar from repainting.
    const QRect segment = QRect(from, to).normalized().adjusted(-1, -1, 1, 1) & surfaceRect();
    m_inkRect |= segment;
    update(segment);
}

// --- painting ----------------------------------------------------------------------------

// A paint that only shows what was just painted into the canvas (live ink, changed rows)
// copies the canvas; every other paint (repaint(), a show, a resize, an exposure) flows the
// page again, which wipes the ink and refreshes cursorPos. A read-only view never shows ink
// and may be far taller than the screen inside a scroll area, so it paints straight onto the
// widget, only the rows the paint event asks for.
void TavroWidget::paintEvent(QPaintEvent *event)
{
    const bool canvasOnly
        = canvasFitsWidget() && (event->region() - (m_freshRows | m_inkRect)).isEmpty();
    if (!canvasOnly) {
        m_inkRect = QRect();
        m_canvasView.reset();
        if (m_readOnly || !prepareCanvas()) {
            m_canvas = QPixmap();
            QPainter painter(this);
            // Bounds the rows the flow walks to those the event asks for.
            painter.setClipRegion(event->region());
            paintPageOn(&painter);
            FirstPaintReport::painted(m_document->count());
            return;
        }
        QPainter canvasPainter(&m_canvas);
        paintPageOn(&canvasPainter);
        // The canvas now shows every change so far.
        m_layout.takeChangedLines();
        m_canvasView = currentView();
        m_canvasCursorLines = cursorLines();
        m_canvasSelection = m_editor->selection();
        m_canvasSelectionLines = selectionLines();
    }
    QPainter painter(this);
    for (const QRect &area : event->region()) {
        painter.drawPixmap(area, m_canvas,
                           QRectF(area.topLeft() * m_canvas.devicePixelRatio(),
                                  area.size() * m_canvas.devicePixelRatio()));
    }
    paintWritingGuide(&painter);
    FirstPaintReport::painted(m_document->count());
}

// The first stroke of a glyph places the band; further strokes show it where it was.
void TavroWidget::showWritingGuide(const QPoint &p)
{
    // The capture holds the pen-down point alone at a glyph's first stroke.
    if (m_capture.points().size() <= 1) {
        const int band = m_writingGuideShown ? writingHeight() : 0;
        m_guideBand
            = band > 0 ? QRect(0, p.y() - band / 2, surfaceWidth(), band) & rect() : QRect();
    }
    if (m_guideBand.isEmpty()) {
        return;
    }
    // The canvas under the band is the page as it is: showing and taking away the guide
    // only copies it again.
    if (canvasFitsWidget()) {
        m_inkRect |= m_guideBand;
    }
    update(m_guideBand);
}

void TavroWidget::hideWritingGuide()
{
    if (!m_guideBand.isEmpty()) {
        if (canvasFitsWidget()) {
            m_inkRect |= m_guideBand;
        }
        update(m_guideBand);
    }
}

void TavroWidget::paintWritingGuide(QPainter *painter) const
{
    const QRect band = writingGuide();
    if (band.isEmpty()) {
        return;
    }
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    painter->fillRect(band, WritingGuideColor);
    painter->setPen(QPen(WritingGuideEdgeColor, 1));
    painter->drawLine(band.left(), band.top(), band.right(), band.top());
    painter->drawLine(band.left(), band.bottom(), band.right(), band.bottom());
    painter->restore();
}

void TavroWidget::paintPageOn(QPainter *painter)
{
    m_layout.setFlow(surfaceWidth(), m_charHeight, m_charSpacing);
    for (const Highlight &highlight : std::as_const(m_highlights)) {
        m_layout.paintHighlight(painter, highlight.from, highlight.to, highlight.color,
                                m_lineSpacing, m_scrollOffset);
    }
    if (!m_readOnly && m_editor->hasSelection()) {
        const PageSelection selection = m_editor->selection();
        m_layout.paintSelection(painter, selection.start(), selection.end(), m_lineSpacing,
                                m_scrollOffset);
    }
    m_cursorPos = m_layout.paint(painter, m_cursorIndex, m_lineSpacing, m_scrollOffset);
    if (!m_readOnly && twoLineMode()) {
        const int w = surfaceWidth();
        const int h = height();
        painter->setPen(hairline(GuideColor));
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
    updateScrolling(true);
    if (!repaintChangedRows()) {
        m_inkRect = QRect();
        // The bar repaints itself when its range or value changed.
        repaint(surfaceRect());
    }
}

bool TavroWidget::repaintChangedRows()
{
    // Every line of page k stays within rows k * P - 1 .. k * P + P - 1 only while
    // 0 <= h <= P; otherwise a line can reach any row.
    if (!isVisible() || m_readOnly || !m_canvasView || !canvasFitsWidget()
        || !(*m_canvasView == currentView()) || m_charHeight < 0 || m_lineSpacing < 0) {
        return false;
    }
    const PageLayout::LineRange cursor = cursorLines();
    QRegion changed = QRegion(rowsOf(m_layout.takeChangedLines())) | rowsOf(m_canvasCursorLines)
        | rowsOf(cursor) | m_inkRect;
    // Every edit drops the selection, so one that the canvas shows still stands where it was
    // painted; a change of it repaints the lines of both.
    const PageSelection selection = m_editor->selection();
    PageLayout::LineRange highlight = m_canvasSelectionLines;
    if (selection != m_canvasSelection) {
        highlight = selectionLines();
        changed |= rowsOf(m_canvasSelectionLines);
        changed |= rowsOf(highlight);
    }
    changed &= surfaceRect();
    // Within each band the clip bounds the lines painted to those that reach it, and the
    // pixels come out as a full paint gives them.
    QPainter painter(&m_canvas);
    for (const QRect &band : changed) {
        painter.setClipRect(band);
        painter.fillRect(band, PageColor);
        paintPageOn(&painter);
    }
    painter.end();
    m_canvasCursorLines = cursor;
    m_canvasSelection = selection;
    m_canvasSelectionLines = highlight;
    m_cursorPos = m_layout.cursorPosition(m_cursorIndex, m_lineSpacing);
    m_inkRect = QRect();
    m_freshRows = changed;
    repaint(changed);
    m_freshRows = QRegion();
    return true;
}

TavroWidget::CanvasView TavroWidget::currentView() const
{
    CanvasView view;
    view.size = size();
    view.surfaceWidth = surfaceWidth();
    view.scrollOffset = m_scrollOffset;
    view.charHeight = m_charHeight;
    view.charSpacing = m_charSpacing;
    view.lineSpacing = m_lineSpacing;
    view.twoLineMode = twoLineMode();
    return view;
}

PageLayout::LineRange TavroWidget::cursorLines()
{
    PageLayout::LineRange lines;
    const int count = m_document->count();
    for (const qint64 index : { qint64(m_cursorIndex) - 1, qint64(m_cursorIndex) }) {
        if (index >= 0 && index < count) {
            const int line = m_layout.lineOf(int(index));
            lines.first = qMin(lines.first, line);
            lines.last = qMax(lines.last, line);
        }
    }
    return lines;
}

PageLayout::LineRange TavroWidget::selectionLines()
{
    PageLayout::LineRange lines;
    const PageSelection selection = m_editor->selection();
    if (!m_readOnly && !selection.isEmpty()) {
        lines.first = m_layout.lineOf(selection.start());
        lines.last = m_layout.lineOf(selection.end() - 1);
    }
    return lines;
}

QRect TavroWidget::rowsOf(const PageLayout::LineRange &lines) const
{
    if (lines.isEmpty()) {
        return QRect();
    }
    const qint64 pitch = linePitch();
    const qint64 top = qMax(qint64(0), lines.first * pitch - 1 - m_scrollOffset);
    const qint64 bottom = lines.last == PageLayout::LineRange::ToTheEnd
        ? qint64(height()) - 1
        : qMin(qint64(height()) - 1, lines.last * pitch + pitch - 1 - m_scrollOffset);
    if (top > bottom) {
        return QRect();
    }
    return QRect(0, int(top), surfaceWidth(), int(bottom - top + 1));
}
