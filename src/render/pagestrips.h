#ifndef PAGESTRIPS_H
#define PAGESTRIPS_H

#include "lineflow.h"
#include "pagegeometry.h"
#include "pageoptions.h"
#include "pngstripwriter.h"

#include <vector>

class TavroDocument;

// The page picture's rows cut into strips of whole lines, about 64 rows each (a strip of
// 1000 x 64 pixels stays in a core's cache while it is drawn and compressed, and a long page
// has enough strips for every core), so that no glyph is cut by a strip's edge: only the
// cursor line reaches one row above its own line, and a vertical line is cut exactly. For
// every strip it keeps where the page's flow stands before the characters of the line above
// the strip's first (whose line break rules the strip's first line), so that each strip can
// be flowed and drawn on its own. One walk of the flow finds these and the line count.
class PageStrips
{
public:
    PageStrips(const TavroDocument &document, int width, int charHeight,
               const PageOptions &options);

    const PageGeometry &geometry() const { return m_geometry; }
    const PngStripLayout &layout() const { return m_layout; }
    // Whether the picture is within PNG's limits: rows and columns below 2^31, and some.
    bool fitOnePng() const;

    // Where to flow strip `strip` from, and the last line whose rows it holds.
    const LineFlow::Position &start(int strip) const { return m_starts[size_t(strip)]; }
    qint64 lastLine(int strip) const;

private:
    PageGeometry m_geometry;
    PngStripLayout m_layout;
    std::vector<LineFlow::Position> m_starts;
};

#endif // PAGESTRIPS_H
