#include "pagestrips.h"

#include "pixelmath.h"
#include "tavrodocument.h"

#include <limits>

namespace {

// About this many rows go into one strip (whole lines, at least one).
const qint64 TargetStripRows = 64;

} // namespace

PageStrips::PageStrips(const TavroDocument &document, int width, int charHeight,
                       const PageOptions &options)
{
    m_geometry.width = width;
    m_geometry.charHeight = charHeight;
    m_geometry.spacing = charHeight / 4;
    m_geometry.pitch = qint64(charHeight) + m_geometry.spacing;
    const qint64 linesPerStrip
        = m_geometry.pitch > 0 ? qMax<qint64>(1, TargetStripRows / m_geometry.pitch) : 1;

    // Strip k (k >= 1) starts before the first character that stands on line k * L - 1 or
    // below; strip 0 starts before everything.
    m_starts.emplace_back();
    LineFlow flow(document.characters(), width, charHeight, m_geometry.spacing,
                  options.wrapWholeWords);
    LineFlow::Position before = flow.position();
    while (flow.next()) {
        while (flow.line() >= qint64(m_starts.size()) * linesPerStrip - 1) {
            m_starts.push_back(before);
        }
        before = flow.position();
    }
    // As pageGeometry() counts them.
    m_geometry.lineCount = clampToInt(flow.lineCount());

    m_layout.height = m_geometry.height();
    // A picture of no rows (a character height of 0) is refused by fitOnePng().
    m_layout.rowsPerStrip = qMax<qint64>(1, linesPerStrip * m_geometry.pitch);
    const size_t count = size_t(qMax(1, m_layout.count()));
    m_starts.resize(qMin(m_starts.size(), count));
    while (m_starts.size() < count) {
        m_starts.push_back(before);
    }
}

bool PageStrips::fitOnePng() const
{
    const qint64 largest = std::numeric_limits<qint32>::max();
    const qint64 height = m_geometry.height();
    return m_geometry.width > 0 && height > 0 && height <= largest;
}

qint64 PageStrips::lastLine(int strip) const
{
    return (m_layout.top(strip) + m_layout.rows(strip) - 1) / m_geometry.pitch;
}
