/*
 * Draws sheets with a QPainter, in coordinates where one unit is a point and whole numbers are
 * pixel centres. beginSheet() has to come first, as it stores the origin and sets the transform
 * that line(), fill() and trace() rely on; footer() leaves that transform for its text and
 * restores it afterwards.
 */
#include "paintersheetcanvas.h"

#include "paperlayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QVarLengthArray>

PainterSheetCanvas::PainterSheetCanvas(QPainter &painter, qreal dotsPerPoint,
                                       std::function<bool(const QSizeF &)> nextPage)
    : m_painter(painter)
    , m_dotsPerPoint(dotsPerPoint)
    , m_nextPage(std::move(nextPage))
{
}

bool PainterSheetCanvas::beginSheet(const Sheet &sheet)
{
    // The first sheet goes on the page the painter already stands on, so the callback runs only
    // from the second sheet on.
    if (m_started && !m_nextPage(sheet.size)) {
        return false;
    }
    m_started = true;
    m_origin = sheet.origin;
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setBrush(Qt::NoBrush);
    placeOnTextArea();
    return true;
}

bool PainterSheetCanvas::endSheet()
{
    return true;
}

void PainterSheetCanvas::placeOnTextArea()
{
    m_painter.resetTransform();
    m_painter.scale(m_dotsPerPoint, m_dotsPerPoint);
    // With 2 dots per point and an origin of (10, 10), point (0, 0) lands on dot (21, 21).
    m_painter.translate(m_origin + QPointF(0.5, 0.5));
}

void PainterSheetCanvas::line(const QLine &line, QRgb colour)
{
    // The square cap adds half a unit at both ends, so a line from 0 to 4 covers five whole
    // pixels.
    m_painter.setPen(QPen(QColor(colour), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    m_painter.drawLine(line);
}

void PainterSheetCanvas::fill(const QRect &rect, QRgb colour)
{
    // Takes the half-unit shift back, so that the rectangle covers whole pixels.
    m_painter.fillRect(QRectF(QPointF(rect.topLeft()) - QPointF(0.5, 0.5), QSizeF(rect.size())),
                       QColor(colour));
}

void PainterSheetCanvas::trace(const QPoint *points, int count, QRgb colour, const TracePen &pen)
{
    if (count < 1) {
        return;
    }
    // A trace whose points all coincide has no length to stroke; with the plain pen it becomes a
    // one-pixel square.
    bool dot = true;
    for (int i = 1; i < count && dot; ++i) {
        dot = points[i] == points[0];
    }
    if (dot && !pen.round) {
        fill(QRect(points[0], QSize(1, 1)), colour);
        return;
    }
    m_painter.setPen(
        pen.round ? QPen(QColor(colour), pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                  : QPen(QColor(colour), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    m_painter.setRenderHint(QPainter::Antialiasing, pen.round);
    if (count == 1) {
        m_painter.drawPoint(points[0]);
    } else {
        m_painter.drawPolyline(points, count);
    }
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

void PainterSheetCanvas::footer(const QString &text, const QPointF &baselineCentre, qreal fontSize)
{
    m_painter.resetTransform();
    m_painter.scale(m_dotsPerPoint, m_dotsPerPoint);
    QFont font(QStringLiteral("Helvetica"));
    // Sizes in the painter's units, which are points here.
    font.setPixelSize(qMax(1, qRound(fontSize)));
    m_painter.setFont(font);
    m_painter.setPen(QColor(77, 77, 77));
    // Text 40 points wide centred on 300 starts at 280.
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    m_painter.drawText(QPointF(baselineCentre.x() - width / 2, baselineCentre.y()), text);
    placeOnTextArea();
}
