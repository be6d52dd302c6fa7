#include "pageimage.h"

#include "tavrodocument.h"

#include <QPainter>

QImage renderPageImage(const TavroDocument &document, int width, int charHeight)
{
    const int spacing = charHeight / 4;
    const qint64 height
        = qint64(document.lineCount(width, charHeight, spacing)) * (charHeight + spacing);
    // Four bytes a pixel; a few kilobytes of line breaks could otherwise ask for gigabytes.
    if (width <= 0 || height <= 0 || height * width * 4 > MaximumPageImageBytes) {
        return QImage();
    }
    QImage image(width, int(height), QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    image.fill(Qt::white);
    QPainter painter(&image);
    document.paintPage(&painter, 0, width, charHeight, spacing, spacing);
    return image;
}
