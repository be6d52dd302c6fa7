#ifndef PAGEPRIMITIVES_H
#define PAGEPRIMITIVES_H

#include "lineflow.h"
#include "pageoptions.h"

#include <QLine>
#include <QPointF>
#include <QRect>
#include <QRgb>

class TavroDocument;
struct PageGeometry;

// Receives what painting a page's picture draws, in drawing order and in the picture's own
// pixel coordinates: one-pixel lines and filled rectangles, each in one opaque colour. This
// lets a writer place the drawing somewhere else (a strip of rows, a PDF page) without the
// page being flowed again for every place.
class PagePrimitiveSink
{
public:
    virtual ~PagePrimitiveSink() = default;
    virtual void line(const QLine &line, QRgb colour) = 0;
    virtual void fill(const QRect &rect, QRgb colour) = 0;
    // A smooth-ink trace: an antialiased polyline of `count` points with round caps and
    // joins, `width` pixels wide.
    virtual void trace(const QPointF *points, int count, QRgb colour, qreal width) = 0;
};

// Flows the page once and hands the sink every line and fill that painting the exported
// picture (paintPagePicture() with the cursor at index 0) draws, in the same order: only
// what lies on the picture's rows. No painter is involved, so this needs no GUI library.
void drawPagePrimitives(const TavroDocument &document, const PageGeometry &geometry,
                        PagePrimitiveSink &sink, const PageOptions &options = PageOptions());

// The same for lines first .. lastLine only (and what reaches into them), flowing from
// `from`, a position of the page's flow before every character of line first - 1; see
// paintPageLines(). Lines outside the range may be drawn in part as well.
void drawPagePrimitives(const TavroDocument &document, const PageGeometry &geometry,
                        const LineFlow::Position &from, qint64 lastLine, PagePrimitiveSink &sink,
                        const PageOptions &options = PageOptions());

#endif // PAGEPRIMITIVES_H
