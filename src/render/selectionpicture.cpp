#include "selectionpicture.h"

#include "charactercodec.h"
#include "lineflow.h"
#include "pixelmath.h"
#include "tavrodocument.h"

#include <QPainter>

#include <algorithm>

namespace {

// The line breaks among the characters from .. to - 1, counted a chunk at a time.
qint64 lineBreaksIn(const TavroCharList &characters, qsizetype from, qsizetype to)
{
    qint64 breaks = 0;
    qsizetype chunkStart = 0;
    for (qsizetype k = 0; k < characters.chunkCount() && chunkStart < to; ++k) {
        const TavroCharList::ChunkView chunk = characters.chunk(k);
        const qsizetype chunkEnd = chunkStart + chunk.size();
        if (chunkEnd > from) {
            const TavroChar *first = chunk.constData() + (qMax(from, chunkStart) - chunkStart);
            const TavroChar *last = chunk.constData() + (qMin(to, chunkEnd) - chunkStart);
            breaks
                += std::count_if(first, last, [](const TavroChar &c) { return c.isLineBreak(); });
        }
        chunkStart = chunkEnd;
    }
    return breaks;
}

} // namespace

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
    const TavroCharList &page = document.characters();
    m_count = to - from;
    m_sharesPage = m_count * 2 >= page.size();
    if (m_sharesPage) {
        m_characters = page;
        m_from = from;
    } else {
        m_characters = TavroCharList(page.mid(from, m_count));
    }

    // A line break starts a line, so the breaks alone can tell that the picture is too large
    // without flowing the run.
    const qint64 pitch = qint64(charHeight) + lineSpacing;
    const qint64 pixelsALine = qMax(pitch, qint64(1)) * qMax(wrapWidth, 1) * 4;
    const qint64 breaks = lineBreaksIn(page, from, to);
    if (breaks * pixelsALine > MaximumBytes) {
        m_firstLine = 0;
        m_lastLine = breaks;
        return;
    }

    // Where the selected characters stand on the page: the pen before the first of them,
    // and the lines of the first and the last.
    LineFlow pageFlow(page, wrapWidth, charHeight, charSpacing);
    while (pageFlow.next() && pageFlow.index() < from) { }
    m_startX = pageFlow.penXBefore();
    const qint64 penLine = pageFlow.penLineBefore();
    m_firstLine = pageFlow.line();
    m_lastLine = m_firstLine;
    while (pageFlow.index() < to - 1 && pageFlow.next()) {
        m_lastLine = pageFlow.line();
    }
    // A run of its own flows from the pen's place, on its own line 0; a shared page list is
    // flowed from its start, so its lines are the page's.
    if (m_sharesPage) {
        m_startX = 0;
    } else {
        m_firstLine -= penLine;
        m_lastLine -= penLine;
    }
}

QList<TavroChar> SelectionPicture::characters() const
{
    return m_characters.mid(m_from, m_count);
}

QByteArray SelectionPicture::encoded() const
{
    return CharacterCodec::encode(m_characters, m_from, m_count);
}

QSize SelectionPicture::size() const
{
    const qint64 pitch = qint64(m_charHeight) + m_lineSpacing;
    const qint64 height = (m_lastLine - m_firstLine + 1) * pitch;
    if (m_count == 0 || m_wrapWidth <= 0 || height <= 0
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
    const qsizetype end = m_from + m_count;
    LineFlow flow(m_characters, m_wrapWidth, m_charHeight, m_charSpacing, false,
                  LineFlow::Position { -1, m_startX, 0, {} });
    while (flow.next() && flow.index() < end) {
        if (flow.index() < m_from) {
            continue;
        }
        const qint64 baseline = (flow.line() - m_firstLine) * pitch + pitch - 1;
        flow.character().draw(&painter, clampToInt(flow.x()), clampToInt(baseline), m_charHeight);
        // Symbols choose a pen of their own.
        if (flow.character().kind() == TavroChar::Text) {
            painter.setPen(inkPen);
        }
    }
    return picture;
}
