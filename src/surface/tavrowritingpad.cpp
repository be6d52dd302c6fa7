#include "tavrowritingpad.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

const QColor PadColor(255, 255, 255);
const QColor GlyphColor(0, 0, 0);
const QColor LiveInkColor(255, 0, 0);
const QColor FrameColor(160, 160, 160);
// The kept glyphs' row starts this far from the pad's edges and leaves this between glyphs.
constexpr int RowMargin = 4;

} // namespace

TavroWritingPad::TavroWritingPad(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pen writes here; the keys have nothing to do on the pad.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::CrossCursor);
    connect(&m_capture, &StrokeCapture::inkDrawn, this,
            [this](const QPoint &from, const QPoint &to) {
                m_liveInk.append(QLine(from, to));
                update(QRect(from, to).normalized().adjusted(-1, -1, 1, 1));
            });
    connect(&m_capture, &StrokeCapture::glyphFinished, this, &TavroWritingPad::addGlyph);
}

QSize TavroWritingPad::sizeHint() const
{
    return QSize(160, 72);
}

void TavroWritingPad::clear()
{
    // A stroke being written is dropped with the rest: finish it and throw it away.
    m_capture.endStrokeWithoutPenUp();
    {
        const QSignalBlocker blocker(&m_capture);
        m_capture.commit();
    }
    m_liveInk.clear();
    const bool hadGlyphs = !m_glyphs.isEmpty();
    m_glyphs.clear();
    update();
    if (hadGlyphs) {
        emit glyphsChanged();
    }
}

void TavroWritingPad::addGlyph(const QPolygon &points, const QBitArray &connections)
{
    // As a page makes its glyphs: the reference height is a third of the surface.
    TavroChar glyph(height() / 3);
    glyph.setStroke(points, connections);
    m_glyphs.append(glyph);
    m_liveInk.clear();
    update();
    emit glyphsChanged();
}

// As a page's: a sixteenth of the screen's longer side.
int TavroWritingPad::thinningDistance() const
{
    const QScreen *padScreen = screen();
    if (padScreen == nullptr) {
        return 0;
    }
    const QSize size = padScreen->geometry().size();
    return qMax(size.width(), size.height()) / 16;
}

void TavroWritingPad::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_capture.setThinningDistance(thinningDistance());
    m_capture.setSurfaceSize(size());
    m_capture.penDown(event->position().toPoint());
}

void TavroWritingPad::mouseMoveEvent(QMouseEvent *event)
{
    m_capture.penMove(event->position().toPoint());
}

void TavroWritingPad::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_capture.penUp(event->position().toPoint());
    }
}

// No release comes to a hidden widget; the stroke ends where the pen last was.
void TavroWritingPad::hideEvent(QHideEvent *event)
{
    m_capture.endStrokeWithoutPenUp();
    QWidget::hideEvent(event);
}

void TavroWritingPad::resizeEvent(QResizeEvent *event)
{
    m_capture.setSurfaceSize(size());
    QWidget::resizeEvent(event);
}

void TavroWritingPad::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), PadColor);
    painter.setPen(QPen(FrameColor, 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // The kept glyphs in a row, as they would stand on a line of a page.
    const int h = rowHeight();
    const int baseline = RowMargin + h;
    int x = RowMargin;
    painter.setPen(QPen(GlyphColor, 1));
    for (const TavroChar &glyph : std::as_const(m_glyphs)) {
        if (x >= width()) {
            break;
        }
        glyph.draw(&painter, x, baseline, h);
        x += glyph.width(h) + RowMargin;
    }

    // The glyph being written, over the row, where the pen put it.
    painter.setPen(QPen(LiveInkColor, 1));
    painter.drawLines(m_liveInk);
}
