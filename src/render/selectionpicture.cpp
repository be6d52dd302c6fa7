#include "selectionpicture.h"

#include "lineflow.h"
#include "pixelmath.h"
#include "tavrodocument.h"

#include <QPainter>

SelectionPicture::SelectionPicture(const TavroDocument &document, int from, int to, int wrapWidth,
                                   int charHeight, int charSpacing, int lineSpacing)
    : m_wrapWidth(wrapWidth)
    , m_charHeight(charHeight)
    , m_charSpacing(charSpacing)
    , m_lineSpacing(lineSpacing)
{
    if (from < 0 || from >= to || to > document.count()) {
        return;
    }
    // Where the pen stands before the first selected character: the run flows on from there
    // as the page does, wrapping where the page wraps.
    LineFlow page(document.characters(), wrapWidth, charHeight, charSpacing);
    while (page.next() && page.index() < from) { }
    m_startX = page.penXBefore();
    m_run = document.characters().mid(from, to - from);

    LineFlow run(m_run, wrapWidth, charHeight, charSpacing, m_startX);
    bool first = true;
    while (run.next()) {
        if (first) {
            m_firstLine = run.line();
            first = false;
        }
        m_lastLine = run.line();
    }
}

QSize SelectionPicture::size() const
{
    const qint64 pitch = qint64(m_charHeight) + m_lineSpacing;
    const qint64 height = (m_lastLine - m_firstLine + 1) * pitch;
    if (m_run.isEmpty() || m_wrapWidth <= 0 || height <= 0
        || height * m_wrapWidth * 4 > MaximumBytes) {
        return QSize();
    }
    return QSize(m_wrapWidth, int(height));
}

QImage SelectionPicture::image() const
{
    const QSize pictureSize = size();
    if (pictureSize.isEmpty()) {
        return QImage();
    }
    QImage picture(pictureSize, QImage::Format_RGB32);
    if (picture.isNull()) {
        return picture;
    }
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPen inkPen(Qt::black, 1);
    painter.setPen(inkPen);
    painter.setBrush(Qt::NoBrush);
    const qint64 pitch = qint64(m_charHeight) + m_lineSpacing;
    LineFlow flow(m_run, m_wrapWidth, m_charHeight, m_charSpacing, m_startX);
    while (flow.next()) {
        const qint64 baseline = (flow.line() - m_firstLine) * pitch + pitch - 1;
        flow.character().draw(&painter, clampToInt(flow.x()), clampToInt(baseline), m_charHeight);
        // Symbols choose a pen of their own.
        if (flow.character().kind() == TavroChar::Text) {
            painter.setPen(inkPen);
        }
    }
    return picture;
}
