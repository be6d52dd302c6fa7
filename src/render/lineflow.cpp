#include "lineflow.h"

LineFlow::LineFlow(const QList<TavroChar> &characters, int wrapWidth, int charHeight,
                   int charSpacing, bool wholeWords, qint64 startX)
    : m_characters(characters)
    , m_charHeight(charHeight)
    , m_rule(wrapWidth, charSpacing, wholeWords)
    , m_penX(startX)
{
}

bool LineFlow::next()
{
    if (m_index + 1 >= m_characters.size()) {
        return false;
    }
    ++m_index;
    m_penXBefore = m_penX;
    m_penLineBefore = m_penLine;

    const TavroChar &c = m_characters.at(m_index);
    m_width = c.width(m_charHeight);
    m_wrapped = m_rule.startsLine(
        m_penX, m_index, int(m_characters.size()), m_width,
        [this](int i) -> const TavroChar & { return m_characters.at(i); },
        [this](int i) { return m_characters.at(i).width(m_charHeight); });
    if (m_wrapped) {
        ++m_penLine;
        m_penX = 0;
    }
    m_x = m_penX;
    m_line = m_penLine;
    m_penX += m_width + m_rule.charSpacing();
    m_breaksLine = c.isLineBreak();
    if (m_breaksLine) {
        ++m_penLine;
        m_penX = 0;
    }
    return true;
}
