#include "tavrodocument.h"

TavroDocument::TavroDocument()
{
    reset();
}

void TavroDocument::reset()
{
    m_chars.clear();
    m_chars.append(endMarker());
}

bool TavroDocument::insertAt(int i, const TavroChar &c)
{
    if (i < 0 || i >= count()) {
        return false;
    }
    m_chars.insert(i, c);
    return true;
}

bool TavroDocument::removeAt(int i)
{
    if (i < 0 || i >= count()) {
        return false;
    }
    m_chars.removeAt(i);
    return true;
}

bool TavroDocument::ensureEndMarker()
{
    if (!m_chars.isEmpty() && m_chars.constLast().isEndMarker()) {
        return false;
    }
    m_chars.append(endMarker());
    return true;
}
