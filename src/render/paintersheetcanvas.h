#ifndef PAINTERSHEETCANVAS_H
#define PAINTERSHEETCANVAS_H

#include "sheetcanvas.h"

#include <QColor>
#include <QSizeF>

#include <functional>

QT_BEGIN_NAMESPACE
class QPainter;
QT_END_NAMESPACE

// Sheets drawn on a painter (a printer's, say) at `dotsPerPoint` device units a point, in the
// sheet's own coordinates: the same drawing the PDF writer makes. Before every sheet but the
// first, `nextPage` is called with the sheet's size in points to start a new page of the
// device; it returns false when the device failed.
class PainterSheetCanvas : public SheetCanvas
{
public:
    PainterSheetCanvas(QPainter &painter, qreal dotsPerPoint,
                       std::function<bool(const QSizeF &)> nextPage);

    bool beginSheet(const Sheet &sheet) override;
    bool endSheet() override;
    void line(const QLine &line, QRgb colour) override;
    void fill(const QRect &rect, QRgb colour) override;
    void trace(const QPoint *points, int count, QRgb colour, const TracePen &pen) override;
    void footer(const QString &text, const QPointF &baselineCentre, qreal fontSize) override;

private:
    // The sheet's text area, whole units on the centres of the unit squares.
    void placeOnTextArea();

    QPainter &m_painter;
    const qreal m_dotsPerPoint;
    const std::function<bool(const QSizeF &)> m_nextPage;
    QPointF m_origin;
    bool m_started = false;
};

#endif // PAINTERSHEETCANVAS_H
