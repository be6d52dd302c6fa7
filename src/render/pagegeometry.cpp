/*
 * Works out the layout numbers of an exported page by running one flow over the whole document and
 * keeping only its line count.
 */
#include "pagegeometry.h"

#include "lineflow.h"
#include "pixelmath.h"
#include "tavrodocument.h"

PageGeometry pageGeometry(const TavroDocument &document, int width, int charHeight,
                          const PageOptions &options)
{
    PageGeometry geometry;
    geometry.width = width;
    geometry.charHeight = charHeight;
    // Truncates: a height of 18 gives spacing 4 and pitch 22.
    geometry.spacing = charHeight / 4;
    geometry.pitch = qint64(charHeight) + geometry.spacing;
    // pageLineCount()'s count, flowed here so that the geometry needs no painting code.
    LineFlow flow(document.characters(), width, charHeight, geometry.spacing,
                  options.wrapWholeWords);
    while (flow.next()) { }
    // Held to int range, which keeps height() within 64 bits.
    geometry.lineCount = clampToInt(flow.lineCount());
    return geometry;
}
