#include "pagelayout.h"

#include "lineflow.h"
#include "pagepaint.h"
#include "paintrows.h"
#include "pixelmath.h"
#include "tavrodocument.h"

#include <QPainter>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

const QColor RuledLineColor(192, 192, 192);
const QColor CursorColor(255, 0, 0);
const QColor InkColor(0, 0, 0);
// Light enough that ink, ruled lines and the cursor read on it as on white.
const QColor SelectionColor(190, 220, 255);

// Division rounding toward minus and plus infinity; d > 0.
qint64 floorDiv(qint64 n, qint64 d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

qint64 ceilDiv(qint64 n, qint64 d)
{
    return -floorDiv(-n, d);
}

} // namespace

PageLayout::PageLayout(const TavroDocument *document)
    : m_document(document)
{
}

void PageLayout::setFlow(int wrapWidth, int charHeight, int charSpacing)
{
    if (charHeight != m_charHeight) {
        m_widthsValid = false;
    }
    if (wrapWidth != m_wrapWidth || charSpacing != m_charSpacing) {
        m_valid = false;
    }
    m_wrapWidth = wrapWidth;
    m_charHeight = charHeight;
    m_charSpacing = charSpacing;
}

void PageLayout::setOptions(const PageOptions &options)
{
    if (options.wrapWholeWords != m_options.wrapWholeWords) {
        m_valid = false;
    }
    m_options = options;
}

WrapRule PageLayout::wrapRule(int wrapWidth) const
{
    return WrapRule(wrapWidth, m_charSpacing, m_options.wrapWholeWords);
}

bool PageLayout::startsLine(const WrapRule &rule, qint64 penX, int i) const
{
    return rule.startsLine(
        penX, i, int(m_widths.size()), m_widths[size_t(i)],
        [this](int k) -> const TavroChar & { return m_document->at(k); },
        [this](int k) { return m_widths[size_t(k)]; });
}

int PageLayout::lineCount()
{
    update();
    return int(m_lineStarts.size());
}

int PageLayout::lineOf(int index)
{
    update();
    if (index < 0 || index >= m_document->count()) {
        return 0;
    }
    const auto after = std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), index);
    return int(after - m_lineStarts.cbegin()) - 1;
}

int PageLayout::lineEnd(int line) const
{
    return size_t(line) + 1 < m_lineStarts.size() ? m_lineStarts[size_t(line) + 1]
                                                  : int(m_widths.size());
}

qint64 PageLayout::xOf(int index, int line) const
{
    qint64 x = 0;
    for (int i = m_lineStarts[size_t(line)]; i < index; ++i) {
        x += qint64(m_widths[size_t(i)]) + m_charSpacing;
    }
    return x;
}

QPoint PageLayout::cursorPosition(int cursor, int lineSpacing)
{
    update();
    const qint64 pitch = qint64(m_charHeight) + lineSpacing;
    if (cursor < 0 || cursor >= m_document->count()) {
        return QPoint(0, clampToInt(pitch - 1));
    }
    const int line = lineOf(cursor);
    return QPoint(clampToInt(xOf(cursor, line)), clampToInt(line * pitch + pitch - 1));
}

QPoint PageLayout::paint(QPainter *painter, int cursor, int lineSpacing, int scrollOffset)
{
    update();
    const int h = m_charHeight;
    const qint64 pitch = qint64(h) + lineSpacing;
    const auto baseline = [pitch](qint64 line) { return line * pitch + pitch - 1; };
    const QPoint result = cursorPosition(cursor, lineSpacing);

    // The lines whose rows meet the painter's rows, in page rows.
    const qint64 lines = qint64(m_lineStarts.size());
    qint64 firstLine = 0;
    qint64 lastLine = lines - 1;
    VisibleRows rows = visibleRows(painter, h, lineSpacing);
    if (m_options.smoothInk) {
        rows.widen(smoothInkReach(h));
    }
    rows.top += scrollOffset;
    rows.bottom += scrollOffset;
    if (rows.limited) {
        if (pitch > 0) {
            firstLine = std::max<qint64>(firstLine, ceilDiv(rows.top - pitch + 1, pitch));
            lastLine = std::min<qint64>(lastLine, floorDiv(rows.bottom + 1, pitch));
        } else if (!rows.holdsLine(baseline(0), pitch)) {
            // With P = 0 every line stands on row -1.
            lastLine = -1;
        }
    }
    // The painter's columns, where its rows are limited. A character drawn at x stays within
    // columns x .. x + its width (a glyph reaches x + h * (box width - 1) / D of its width
    // h * box width / D, a symbol its width less one), so one wholly outside is left out.
    qint64 leftColumn = std::numeric_limits<qint64>::min();
    qint64 rightColumn = std::numeric_limits<qint64>::max();
    if (rows.limited) {
        QRect area(0, 0, painter->device()->width(), painter->device()->height());
        if (painter->hasClipping()) {
            area &= painter->clipBoundingRect().toAlignedRect();
        }
        leftColumn = area.left();
        rightColumn = area.right();
    }

    QPen ruledPen(RuledLineColor, 1);
    QPen cursorPen(CursorColor, 1);
    QPen inkPen = glyphPen(InkColor, h, m_options);
    QPen cursorInkPen = glyphPen(CursorColor, h, m_options);
    // On a canvas of a higher pixel ratio the one-pixel lines and the plain ink stay one
    // device pixel wide (cosmetic pens); at ratio 1 they give the pixels of width 1. Smooth
    // ink's pen grows with the painter's scale, as it does with the character height.
    ruledPen.setCosmetic(true);
    cursorPen.setCosmetic(true);
    inkPen.setCosmetic(!m_options.smoothInk);
    cursorInkPen.setCosmetic(!m_options.smoothInk);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    // Per line, the order the flow has: its ruled line when the flow enters it, then the
    // cursor and each character in turn, so overlapping pixels come out the same.
    for (qint64 line = firstLine; line <= lastLine; ++line) {
        const qint64 rowOnPainter = baseline(line) - scrollOffset;
        const int y = clampToInt(rowOnPainter);
        painter->setPen(ruledPen);
        painter->drawLine(0, y, m_wrapWidth, y);
        qint64 penX = 0;
        for (int i = m_lineStarts[size_t(line)], end = lineEnd(int(line)); i < end; ++i) {
            const int x = clampToInt(penX);
            const int w = m_widths[size_t(i)];
            penX += qint64(w) + m_charSpacing;
            if (x > rightColumn || qint64(x) + w < leftColumn) {
                continue;
            }
            if (i == cursor) {
                painter->setPen(cursorPen);
                painter->drawLine(x, clampToInt(rowOnPainter - 1), x,
                                  clampToInt(rowOnPainter - pitch));
            }
            painter->setPen(qint64(i) == qint64(cursor) - 1 ? cursorInkPen : inkPen);
            drawCharacter(painter, m_document->at(i), x, y, h, m_options.smoothInk);
        }
    }
    painter->restore();
    return result;
}

QColor PageLayout::selectionColor()
{
    return SelectionColor;
}

void PageLayout::paintSelection(QPainter *painter, int from, int to, int lineSpacing,
                                int scrollOffset)
{
    paintHighlight(painter, from, to, SelectionColor, lineSpacing, scrollOffset);
}

void PageLayout::paintHighlight(QPainter *painter, int from, int to, const QColor &color,
                                int lineSpacing, int scrollOffset)
{
    update();
    from = qMax(from, 0);
    to = qMin(to, int(m_widths.size()));
    if (from >= to) {
        return;
    }
    const qint64 pitch = qint64(m_charHeight) + lineSpacing;
    if (pitch <= 0) {
        return;
    }
    qint64 firstLine = lineOf(from);
    qint64 lastLine = lineOf(to - 1);
    VisibleRows rows = visibleRows(painter, m_charHeight, lineSpacing);
    if (rows.limited) {
        rows.top += scrollOffset;
        rows.bottom += scrollOffset;
        firstLine = std::max<qint64>(firstLine, floorDiv(rows.top, pitch));
        lastLine = std::min<qint64>(lastLine, floorDiv(rows.bottom, pitch));
    }
    for (qint64 line = firstLine; line <= lastLine; ++line) {
        const int first = std::max(from, m_lineStarts[size_t(line)]);
        const int end = std::min(to, lineEnd(int(line)));
        if (first >= end) {
            continue;
        }
        const qint64 left = xOf(first, int(line));
        qint64 right = left;
        qint64 inkRight = left;
        for (int i = first; i < end; ++i) {
            inkRight = right + m_widths[size_t(i)];
            right = inkRight + m_charSpacing;
        }
        // The spacing behind a line's last character is not carried past the wrap width.
        right = std::min(right, std::max(inkRight, qint64(m_wrapWidth)));
        const qint64 top = line * pitch - scrollOffset;
        painter->fillRect(
            QRect(clampToInt(left), clampToInt(top), clampToInt(right - left), clampToInt(pitch)),
            color);
    }
}

int PageLayout::hitTest(int px, int py, int lineSpacing)
{
    update();
    const qint64 pitch = qint64(m_charHeight) + lineSpacing;
    const int count = m_document->count();
    // Every tap above the page lies before line 0, and so before the first character.
    if (pitch <= 0 || py < 0) {
        return 0;
    }
    const qint64 tapLine = py / pitch;
    const auto tapIsBefore
        = [&](qint64 x, qint64 line) { return tapLine < line || (tapLine == line && px <= x); };
    const auto lineEnds = [&](int i) { return m_document->at(i).isLineBreak(); };
    const auto clamped
        = [count](int index) { return index > 0 && index >= count ? count - 1 : index; };

    // No character on a line above the tap's can stop the walk, so it starts at the first
    // character of the tap's line or later, in the state the flow has there.
    if (tapLine >= qint64(m_lineStarts.size())) {
        return clamped(count);
    }
    int i = m_lineStarts[size_t(tapLine)];
    if (i >= count) {
        return clamped(count);
    }
    qint64 penX = 0;
    qint64 penLine = 0;
    if (i > 0 && lineEnds(i - 1)) {
        penLine = lineOf(i - 1) + 1;
    } else if (i > 0) {
        // Character i wrapped onto the tap's line: the pen before it stood on the line above,
        // which no tap on this line lies before.
        penLine = lineOf(i);
        if (tapIsBefore(0, penLine)) {
            return clamped(i);
        }
        penX = qint64(m_widths[size_t(i)]) + m_charSpacing;
        if (lineEnds(i)) {
            if (tapLine == penLine) {
                return clamped(i);
            }
            ++penLine;
            penX = 0;
        }
        ++i;
    }
    const WrapRule rule = wrapRule(m_wrapWidth);
    for (; i < count; ++i) {
        const qint64 penXBefore = penX;
        const qint64 penLineBefore = penLine;
        const int w = m_widths[size_t(i)];
        const bool wrapped = startsLine(rule, penX, i);
        if (wrapped) {
            ++penLine;
            penX = 0;
        }
        penX += qint64(w) + m_charSpacing;
        const bool breaks = lineEnds(i);
        if (tapIsBefore(penXBefore, penLineBefore) || (wrapped && tapIsBefore(0, penLine))
            || (breaks && tapLine == penLine)) {
            return clamped(i);
        }
        if (breaks) {
            ++penLine;
            penX = 0;
        }
    }
    return clamped(count);
}

bool PageLayout::exceedsLines(int wrapWidth, qint64 maxLines)
{
    updateWidths();
    qint64 penX = 0;
    qint64 lines = 1;
    const int count = m_document->count();
    const WrapRule rule = wrapRule(wrapWidth);
    auto character = m_document->characters().begin();
    for (int i = 0; i < count && lines <= maxLines; ++i, ++character) {
        const int w = m_widths[size_t(i)];
        if (startsLine(rule, penX, i)) {
            ++lines;
            penX = 0;
        }
        penX += qint64(w) + m_charSpacing;
        if (character->isLineBreak()) {
            ++lines;
            penX = 0;
        }
    }
    return lines > maxLines;
}

qint64 PageLayout::memoryBytes() const
{
    return qint64(m_widths.capacity() * sizeof(int) + m_lineStarts.capacity() * sizeof(int));
}

PageLayout::LineRange PageLayout::takeChangedLines()
{
    update();
    return std::exchange(m_changedLines, LineRange());
}

void PageLayout::noteChangedLines(int first, int last)
{
    m_changedLines.first = std::min(m_changedLines.first, first);
    m_changedLines.last = std::max(m_changedLines.last, last);
}

void PageLayout::update()
{
    updateWidths();
    if (!m_valid) {
        flowAllLines();
    }
}

void PageLayout::updateWidths()
{
    const quint64 revision = m_document->revision();
    if (m_widthsValid && revision == m_revision) {
        return;
    }
    const int count = m_document->count();
    const int oldCount = int(m_widths.size());
    const std::optional<TavroDocumentChange> change
        = m_widthsValid ? m_document->changeSince(m_revision) : std::nullopt;
    const bool spliceable = change && change->unchangedPrefix >= 0 && change->unchangedSuffix >= 0
        && qint64(change->unchangedPrefix) + change->unchangedSuffix <= qMin(count, oldCount);
    if (!spliceable) {
        rebuildWidths();
        return;
    }
    const int prefix = change->unchangedPrefix;
    const int suffix = change->unchangedSuffix;
    const int oldMiddle = oldCount - prefix - suffix;
    const int newMiddle = count - prefix - suffix;
    if (newMiddle > oldMiddle) {
        m_widths.insert(m_widths.begin() + prefix + oldMiddle, size_t(newMiddle - oldMiddle), 0);
    } else if (newMiddle < oldMiddle) {
        m_widths.erase(m_widths.begin() + prefix + newMiddle,
                       m_widths.begin() + prefix + oldMiddle);
    }
    for (int i = prefix; i < prefix + newMiddle; ++i) {
        m_widths[size_t(i)] = m_document->at(i).width(m_charHeight);
    }
    // Lines not set yet are set whole when they are next needed.
    if (m_valid) {
        reflow(prefix, count - suffix, newMiddle - oldMiddle);
    }
    m_revision = revision;
}

void PageLayout::rebuildWidths()
{
    const int count = m_document->count();
    m_widths.clear();
    m_widths.shrink_to_fit();
    m_widths.reserve(size_t(count));
    // A walk, not count look-ups in the chunk index.
    for (const TavroChar &c : m_document->characters()) {
        m_widths.push_back(c.width(m_charHeight));
    }
    m_revision = m_document->revision();
    m_widthsValid = true;
    m_valid = false;
}

void PageLayout::flowAllLines()
{
    m_lineStarts.clear();
    reflow(0, int(m_widths.size()) + 1, 0);
    m_lineStarts.shrink_to_fit();
    m_valid = true;
}

void PageLayout::reflow(int from, int tailStart, int shift)
{
    const int count = int(m_widths.size());
    const WrapRule rule = wrapRule(m_wrapWidth);
    const qint64 spacing = m_charSpacing;

    // Lines up to the one holding character from - 1 stay; the flow resumes at that line's
    // first character, which stands at x = 0 whatever comes after it. From the start, the
    // first character is measured against the width like any other.
    size_t kept = 1;
    int i = 0;
    bool placedAtLineStart = false;
    if (from > 0 && !m_lineStarts.empty()) {
        // With whole words, an edit may let the word it touches back onto the line before
        // the one that word starts on.
        int anchor = from - 1;
        if (rule.wholeWords()) {
            while (anchor > 0 && WrapRule::isWordCharacter(m_document->at(anchor - 1))) {
                --anchor;
            }
        }
        const auto after = std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), anchor);
        kept = size_t(after - m_lineStarts.cbegin());
        if (rule.wholeWords() && kept > 1) {
            --kept;
        }
        i = m_lineStarts[kept - 1];
        placedAtLineStart = true;
    }
    qint64 penX = 0;
    qint64 penLine = qint64(kept) - 1;
    std::vector<int> fresh;

    // Puts the old lines from `oldLine` on behind the fresh ones; they are the same lines,
    // each `shift` characters further on.
    const auto joinOldLines = [&](size_t oldLine) {
        const size_t tail = m_lineStarts.size() - oldLine;
        const size_t freshEnd = kept + fresh.size();
        if (freshEnd > oldLine) {
            m_lineStarts.resize(freshEnd + tail);
            std::move_backward(m_lineStarts.begin() + qsizetype(oldLine),
                               m_lineStarts.begin() + qsizetype(oldLine + tail),
                               m_lineStarts.end());
        } else if (freshEnd < oldLine) {
            std::move(m_lineStarts.begin() + qsizetype(oldLine), m_lineStarts.end(),
                      m_lineStarts.begin() + qsizetype(freshEnd));
            m_lineStarts.resize(freshEnd + tail);
        }
        std::copy(fresh.cbegin(), fresh.cend(), m_lineStarts.begin() + qsizetype(kept));
        for (size_t k = freshEnd; k < m_lineStarts.size(); ++k) {
            m_lineStarts[k] += shift;
        }
    };
    // The old line whose first character was old character `oldIndex`, if one was.
    const auto oldLineStartingAt = [&](int oldIndex) -> qint64 {
        const auto begin = m_lineStarts.cbegin() + qsizetype(kept);
        const auto after = std::upper_bound(begin, m_lineStarts.cend(), oldIndex);
        if (after == begin || *(after - 1) != oldIndex) {
            return -1;
        }
        return after - m_lineStarts.cbegin() - 1;
    };
    // The old line old character `oldIndex` stands on (at least the last kept line).
    const auto oldLineOf = [&](int oldIndex) {
        const auto after = std::upper_bound(m_lineStarts.cbegin() + qsizetype(kept),
                                            m_lineStarts.cend(), oldIndex);
        return size_t(after - m_lineStarts.cbegin()) - 1;
    };

    // The newest fresh line is the same as old line `oldLine` from here on, and so is every
    // line after it: the lines from the flow's first to the one before are new, and with them
    // every later line if the same lines now stand at other line numbers.
    const auto noteJoin = [&](size_t oldLine) {
        const size_t sameLine = kept + fresh.size() - 1;
        noteChangedLines(int(kept) - 1,
                         sameLine == oldLine ? int(sameLine) - 1 : LineRange::ToTheEnd);
    };

    auto character = m_document->characters().iteratorAt(i);
    for (; i < count; ++i, ++character) {
        const int w = m_widths[size_t(i)];
        if (!placedAtLineStart && startsLine(rule, penX, i)) {
            ++penLine;
            penX = 0;
            fresh.push_back(i);
            // A character of the unchanged tail that starts a line here and started one
            // before: everything after it flows as before.
            if (i >= tailStart) {
                const qint64 oldLine = oldLineStartingAt(i - shift);
                if (oldLine >= 0) {
                    noteJoin(size_t(oldLine));
                    joinOldLines(size_t(oldLine) + 1);
                    return;
                }
            }
        }
        placedAtLineStart = false;
        penX += w + spacing;
        if (character->isLineBreak()) {
            ++penLine;
            penX = 0;
            fresh.push_back(i + 1);
            // A line break of the unchanged tail: the same fresh line followed it before.
            if (i >= tailStart) {
                noteJoin(oldLineOf(i - shift) + 1);
                joinOldLines(oldLineOf(i - shift) + 2);
                return;
            }
        }
    }
    m_lineStarts.resize(kept);
    m_lineStarts.insert(m_lineStarts.end(), fresh.cbegin(), fresh.cend());
    noteChangedLines(int(kept) - 1, LineRange::ToTheEnd);
}
