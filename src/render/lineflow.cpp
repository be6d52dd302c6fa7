#include "lineflow.h"

#include "paintrows.h"
#include "pixelmath.h"
#include "tavrodocument.h"

#include <QPainter>

#include <limits>

LineFlow::LineFlow(const TavroCharList &characters, int wrapWidth, int charHeight, int charSpacing)
    : m_at(characters.begin())
    , m_end(characters.end())
    , m_wrapWidth(wrapWidth)
    , m_charHeight(charHeight)
    , m_charSpacing(charSpacing)
{
}

LineFlow::LineFlow(const TavroCharList &characters, int wrapWidth, int charHeight, int charSpacing,
                   const Position &from)
    : m_at(from.index >= 0 ? from.at : characters.begin())
    , m_end(characters.end())
    , m_wrapWidth(wrapWidth)
    , m_charHeight(charHeight)
    , m_charSpacing(charSpacing)
    , m_index(from.index)
    , m_penX(from.penX)
    , m_penLine(from.penLine)
{
}

bool LineFlow::next()
{
    if (m_index >= 0 && m_at != m_end) {
        ++m_at;
    }
    if (m_at == m_end) {
        return false;
    }
    ++m_index;
    m_penXBefore = m_penX;
    m_penLineBefore = m_penLine;

    const TavroChar &c = *m_at;
    m_width = c.width(m_charHeight);
    m_wrapped = m_penX + m_width > m_wrapWidth;
    if (m_wrapped) {
        ++m_penLine;
        m_penX = 0;
    }
    m_x = m_penX;
    m_line = m_penLine;
    m_penX += m_width + m_charSpacing;
    m_breaksLine = c.isLineBreak();
    if (m_breaksLine) {
        ++m_penLine;
        m_penX = 0;
    }
    return true;
}

namespace {

const QColor RuledLineColor(192, 192, 192);
const QColor CursorColor(255, 0, 0);
const QColor InkColor(0, 0, 0);

} // namespace

QPoint TavroDocument::paintPage(QPainter *painter, int cursor, int W, int h, int s, int l) const
{
    return paintPageLines(painter, m_chars, LineFlow::Position(),
                          std::numeric_limits<qint64>::max() - 1, cursor, W, h, s, l);
}

QPoint paintPageLines(QPainter *painter, const TavroCharList &characters,
                      const LineFlow::Position &from, qint64 lastLine, int cursor, int W, int h,
                      int s, int l)
{
    const qint64 pitch = qint64(h) + l;
    const auto baseline = [pitch](qint64 line) { return line * pitch + pitch - 1; };
    const VisibleRows rows = visibleRows(painter, h, l);
    const QPen ruledPen(RuledLineColor, 1);
    const QPen cursorPen(CursorColor, 1);
    const QPen inkPen(InkColor, 1);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);

    const auto drawRuledLine = [&](qint64 line) {
        const int y = clampToInt(baseline(line));
        painter->setPen(ruledPen);
        painter->drawLine(0, y, W, y);
    };

    QPoint result(0, clampToInt(pitch - 1));
    if (from.index < 0) {
        drawRuledLine(0);
    }
    LineFlow flow(characters, W, h, s, from);
    while (flow.next()) {
        if (flow.line() > lastLine + 1) {
            break;
        }
        const qint64 y = baseline(flow.line());
        const bool visible = rows.holdsLine(y, pitch);
        if (flow.wrapped() && visible) {
            drawRuledLine(flow.line());
        }
        const int x = clampToInt(flow.x());
        if (flow.index() == cursor) {
            if (visible) {
                painter->setPen(cursorPen);
                painter->drawLine(x, clampToInt(y - 1), x, clampToInt(y - pitch));
            }
            result = QPoint(x, clampToInt(y));
        }
        if (visible) {
            painter->setPen(qint64(flow.index()) == qint64(cursor) - 1 ? cursorPen : inkPen);
            flow.character().draw(painter, x, clampToInt(y), h);
        }
        if (flow.breaksLine() && rows.holdsLine(baseline(flow.line() + 1), pitch)) {
            drawRuledLine(flow.line() + 1);
        }
    }
    painter->restore();
    return result;
}

int TavroDocument::hitTest(int px, int py, int W, int h, int s, int l) const
{
    const qint64 pitch = qint64(h) + l;
    if (pitch <= 0) {
        return 0;
    }
    // Every tap above the page lies before line 0.
    const qint64 tapLine = py < 0 ? -1 : py / pitch;
    const auto tapIsBefore
        = [&](qint64 x, qint64 line) { return tapLine < line || (tapLine == line && px <= x); };

    int result = count();
    LineFlow flow(m_chars, W, h, s);
    while (flow.next()) {
        if (tapIsBefore(flow.penXBefore(), flow.penLineBefore())
            || (flow.wrapped() && tapIsBefore(0, flow.line()))
            || (flow.breaksLine() && tapLine == flow.line())) {
            result = flow.index();
            break;
        }
    }
    // The cursor never stands behind the last character.
    if (result > 0 && result >= count()) {
        result = count() - 1;
    }
    return result;
}

int TavroDocument::lineCount(int W, int h, int s) const
{
    LineFlow flow(m_chars, W, h, s);
    while (flow.next()) { }
    return clampToInt(flow.lineCount());
}
