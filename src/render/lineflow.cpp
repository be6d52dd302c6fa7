/*
 * Places characters one per next() call, with the pen carried from call to call. Each call steps
 * the iterator, measures the character, lets the WrapRule decide on a new line, then records the
 * place and moves the pen on. The list is held by reference, so it must outlive the flow.
 */
#include "lineflow.h"

LineFlow::LineFlow(const TavroCharList &characters, int wrapWidth, int charHeight, int charSpacing,
                   bool wholeWords)
    : LineFlow(characters, wrapWidth, charHeight, charSpacing, wholeWords, Position())
{
}

// With an index of -1 the position's iterator is ignored and the flow begins at the list's start.
LineFlow::LineFlow(const TavroCharList &characters, int wrapWidth, int charHeight, int charSpacing,
                   bool wholeWords, const Position &from)
    : m_characters(characters)
    , m_at(from.index >= 0 ? from.at : characters.begin())
    , m_end(characters.end())
    , m_charHeight(charHeight)
    , m_rule(wrapWidth, charSpacing, wholeWords)
    , m_index(from.index)
    , m_penX(from.penX)
    , m_penLine(from.penLine)
{
}

bool LineFlow::next()
{
    // Before the first character the iterator already stands on it, so the first call must not
    // step.
    if (m_index >= 0 && m_at != m_end) {
        m_previous = &*m_at;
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
    // The rule asks for this character, the one before and then those ahead in order: walk
    // to them rather than search the chunks for each.
    TavroCharList::const_iterator ahead = m_at;
    int aheadIndex = m_index;
    const auto charAt = [&](int i) -> const TavroChar & {
        if (i == m_index - 1 && m_previous != nullptr) {
            return *m_previous;
        }
        while (aheadIndex < i && ahead != m_end) {
            ++ahead;
            ++aheadIndex;
        }
        // The iterator only moves forward; an index it has already passed is looked up in the
        // list.
        return aheadIndex == i ? *ahead : m_characters.at(i);
    };
    m_wrapped = m_rule.startsLine(m_penX, m_index, int(m_characters.size()), m_width, charAt,
                                  [&](int i) { return charAt(i).width(m_charHeight); });
    if (m_wrapped) {
        ++m_penLine;
        m_penX = 0;
    }
    m_x = m_penX;
    m_line = m_penLine;
    // Spacing is added after the fit test: at wrap width 22, two characters 10 wide with spacing 2
    // share a line, since 12 + 10 does not exceed 22.
    m_penX += m_width + m_rule.charSpacing();
    m_breaksLine = c.isLineBreak();
    if (m_breaksLine) {
        ++m_penLine;
        m_penX = 0;
    }
    return true;
}
