/*
 * Measures the page first, gives a null image for one that is empty or too large, and otherwise
 * has paintPagePicture() draw it on a white image of exactly the measured size.
 */
#include "pageimage.h"

#include "pagegeometry.h"
#include "pagepaint.h"
#include "tavrodocument.h"

#include <QPainter>

bool fitsOneImage(const PageGeometry &geometry)
{
    const qint64 height = geometry.height();
    return geometry.width > 0 && height > 0 && height * geometry.width * 4 <= MaximumPageImageBytes;
}

QImage renderPageImage(const TavroDocument &document, int width, int charHeight,
                       const PageOptions &options)
{
    const PageGeometry geometry = pageGeometry(document, width, charHeight, options);
    if (!fitsOneImage(geometry)) {
        return QImage();
    }
    // The size check leaves at most 2^26 rows, so the cast to int loses nothing.
    QImage image(width, int(geometry.height()), QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPagePicture(&painter, document, 0, width, charHeight, geometry.spacing, geometry.spacing,
                     options);
    return image;
}
