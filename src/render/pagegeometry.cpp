#include "pagegeometry.h"

#include "tavrodocument.h"

PageGeometry pageGeometry(const TavroDocument &document, int width, int charHeight)
{
    PageGeometry geometry;
    geometry.width = width;
    geometry.charHeight = charHeight;
    geometry.spacing = charHeight / 4;
    geometry.pitch = qint64(charHeight) + geometry.spacing;
    geometry.lineCount = document.lineCount(width, charHeight, geometry.spacing);
    return geometry;
}
