#include "tavrodocument.h"

#include <algorithm>
#include <utility>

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

bool TavroDocument::insertRun(int i, const QList<TavroChar> &run)
{
    if (i < 0 || i >= count()) {
        return false;
    }
    m_chars.insert(i, run.size(), TavroChar());
    std::copy(run.cbegin(), run.cend(), m_chars.begin() + i);
    return true;
}

QList<TavroChar> TavroDocument::removeRun(int i, int n)
{
    if (i < 0 || n < 0 || n > count() - i) {
        return {};
    }
    QList<TavroChar> removed = m_chars.mid(i, n);
    m_chars.remove(i, n);
    return removed;
}

QList<TavroChar> TavroDocument::takeCharacters()
{
    QList<TavroChar> taken = std::exchange(m_chars, QList<TavroChar>());
    m_chars.append(endMarker());
    return taken;
}

void TavroDocument::setCharacters(QList<TavroChar> characters)
{
    m_chars = std::move(characters);
    ensureEndMarker();
}

bool TavroDocument::ensureEndMarker()
{
    if (!m_chars.isEmpty() && m_chars.constLast().isEndMarker()) {
        return false;
    }
    m_chars.append(endMarker());
    return true;
}
