#include "pagegeometry.h"

#include "pagepaint.h"
#include "tavrodocument.h"

PageGeometry pageGeometry(const TavroDocument &document, int width, int charHeight,
                          const PageOptions &options)
{
    PageGeometry geometry;
    geometry.width = width;
    geometry.charHeight = charHeight;
    geometry.spacing = charHeight / 4;
    geometry.pitch = qint64(charHeight) + geometry.spacing;
    geometry.lineCount = pageLineCount(document, width, charHeight, geometry.spacing, options);
    return geometry;
}
