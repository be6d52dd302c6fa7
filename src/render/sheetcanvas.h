#ifndef SHEETCANVAS_H
#define SHEETCANVAS_H

#include <QLine>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QString>

struct Sheet;

// The pen of a trace: the plain ink's one-unit pen with square caps, or a wider round one.
struct TracePen
{
    int width = 1;
    bool round = false;
};

// Where sheets are drawn: a PDF writer or a painter on a printer. Between beginSheet() and
// endSheet() every coordinate is a whole unit (a point) of the sheet's text area, from its
// top-left (the sheet's origin), y down; a one-unit line or trace runs through the centres
// of the unit squares it names, so that a sheet shows the pixels of the page picture.
class SheetCanvas
{
public:
    virtual ~SheetCanvas() = default;

    virtual bool beginSheet(const Sheet &sheet) = 0;
    virtual bool endSheet() = 0;

    // A one-unit line with square caps.
    virtual void line(const QLine &line, QRgb colour) = 0;
    // The unit squares of rect, filled.
    virtual void fill(const QRect &rect, QRgb colour) = 0;
    // One pen trace of a glyph: a polyline of `count` points.
    virtual void trace(const QPoint *points, int count, QRgb colour, const TracePen &pen) = 0;
    // Text centred on a baseline point, in sheet points from the sheet's top-left corner.
    virtual void footer(const QString &text, const QPointF &baselineCentre, qreal fontSize) = 0;
};

#endif // SHEETCANVAS_H
