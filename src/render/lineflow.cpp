#include "lineflow.h"

#include "pagelayout.h"
#include "tavrodocument.h"

LineFlow::LineFlow(const QList<TavroChar> &characters, int wrapWidth, int charHeight,
                   int charSpacing)
    : m_characters(characters)
    , m_wrapWidth(wrapWidth)
    , m_charHeight(charHeight)
    , m_charSpacing(charSpacing)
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

// The document's own flow operations set up a layout for the one call; views keep theirs.

QPoint TavroDocument::paintPage(QPainter *painter, int cursor, int W, int h, int s, int l) const
{
    PageLayout layout(this);
    layout.setFlow(W, h, s);
    return layout.paint(painter, cursor, l);
}

int TavroDocument::hitTest(int px, int py, int W, int h, int s, int l) const
{
    PageLayout layout(this);
    layout.setFlow(W, h, s);
    return layout.hitTest(px, py, l);
}

int TavroDocument::lineCount(int W, int h, int s) const
{
    PageLayout layout(this);
    layout.setFlow(W, h, s);
    return layout.lineCount();
}
