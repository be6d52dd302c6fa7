#ifndef PAGESELECTION_H
#define PAGESELECTION_H

#include <QtGlobal>

// A run of characters of one page, from where it was started (the anchor) to where the
// cursor stands; either end may come first. The run holds the characters start() ..
// end() - 1, so a selection whose ends meet holds nothing and counts as none.
class PageSelection
{
public:
    PageSelection() = default;
    PageSelection(int anchor, int cursor)
        : m_anchor(anchor)
        , m_cursor(cursor)
    {
    }

    int anchor() const { return m_anchor; }
    int cursor() const { return m_cursor; }
    int start() const { return qMin(m_anchor, m_cursor); }
    int end() const { return qMax(m_anchor, m_cursor); }
    int length() const { return end() - start(); }
    bool isEmpty() const { return m_anchor == m_cursor; }
    bool contains(int index) const { return index >= start() && index < end(); }

    bool operator==(const PageSelection &other) const
    {
        return m_anchor == other.m_anchor && m_cursor == other.m_cursor;
    }
    bool operator!=(const PageSelection &other) const { return !(*this == other); }

private:
    int m_anchor = 0;
    int m_cursor = 0;
};

#endif // PAGESELECTION_H
