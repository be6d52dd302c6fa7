/*
 * Keeps a page's characters and tells caches how much of them each edit left alone. A changing
 * method first alters m_chars, then calls noteEdit() with the counts of untouched characters at
 * both ends, or noteWholesaleChange() when the old content says nothing about the new. Both give
 * the document a new revision, and changeSince() later combines the logged edits into one range to
 * redo.
 */
#include "tavrodocument.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// One counter for every document, so that no two histories share a revision number.
quint64 nextRevision()
{
    static std::atomic<quint64> counter { 0 };
    // Counting starts at 1, so 0 is never a document's revision and can stand for one not yet
    // seen.
    return ++counter;
}

} // namespace

TavroDocument::TavroDocument()
{
    reset();
}

TavroDocument::TavroDocument(const TavroDocument &other)
    : m_chars(other.m_chars)
{
    noteWholesaleChange();
}

TavroDocument &TavroDocument::operator=(const TavroDocument &other)
{
    // Without this test, assigning a document to itself would forget its history though no
    // character changed.
    if (this != &other) {
        m_chars = other.m_chars;
        noteWholesaleChange();
    }
    return *this;
}

TavroDocument TavroDocument::snapshot() const
{
    TavroDocument copy(*this);
    // The copy constructor shared the index as well; this swaps in a list with the same
    // characters, so the copy's revision still holds.
    copy.m_chars = m_chars.copyWithOwnIndex();
    return copy;
}

void TavroDocument::reset()
{
    m_chars.clear();
    m_chars.append(endMarker());
    noteWholesaleChange();
}

bool TavroDocument::insertAt(int i, const TavroChar &c)
{
    if (i < 0 || i >= count()) {
        return false;
    }
    const int before = count();
    m_chars.insert(i, c);
    // The suffix is counted in the list before the insertion: with 5 characters and i = 2, the
    // first 2 and the last 3 stay.
    noteEdit(i, before - i);
    return true;
}

bool TavroDocument::removeAt(int i)
{
    if (i < 0 || i >= count()) {
        return false;
    }
    const int before = count();
    m_chars.removeAt(i);
    // The removed character belongs to neither side: with 5 characters and i = 2, 2 stay on each
    // side.
    noteEdit(i, before - i - 1);
    return true;
}

bool TavroDocument::insertRun(int i, const QList<TavroChar> &run)
{
    if (i < 0 || i >= count()) {
        return false;
    }
    const int before = count();
    m_chars.insert(i, run);
    noteEdit(i, before - i);
    return true;
}

bool TavroDocument::insertRun(int i, const TavroCharList &run)
{
    if (i < 0 || i >= count()) {
        return false;
    }
    const int before = count();
    m_chars.insert(i, run);
    noteEdit(i, before - i);
    return true;
}

TavroCharList TavroDocument::removeRun(int i, int n)
{
    // Comparing n with count() - i rather than i + n with count() keeps large arguments from
    // overflowing.
    if (i < 0 || n < 0 || n > count() - i) {
        return {};
    }
    const int before = count();
    TavroCharList removed = m_chars.take(i, n);
    noteEdit(i, before - i - n);
    return removed;
}

QList<TavroChar> TavroDocument::takeCharacters()
{
    QList<TavroChar> taken = m_chars.takeList();
    m_chars.append(endMarker());
    noteWholesaleChange();
    return taken;
}

TavroCharList TavroDocument::takeCharacterList()
{
    TavroCharList taken = std::exchange(m_chars, TavroCharList());
    m_chars.append(endMarker());
    noteWholesaleChange();
    return taken;
}

void TavroDocument::setCharacters(TavroCharList characters)
{
    m_chars = std::move(characters);
    // Must come before ensureEndMarker(), which then logs an added marker as an ordinary edit on
    // top of the new start.
    noteWholesaleChange();
    ensureEndMarker();
}

void TavroDocument::setCharacters(QList<TavroChar> characters)
{
    m_chars = TavroCharList(std::move(characters));
    noteWholesaleChange();
    ensureEndMarker();
}

void TavroDocument::setCharactersAsRead(QList<TavroChar> characters)
{
    m_chars = TavroCharList(std::move(characters));
    noteWholesaleChange();
}

void TavroDocument::setCharactersAsRead(TavroCharList characters)
{
    m_chars = std::move(characters);
    noteWholesaleChange();
}

bool TavroDocument::ensureEndMarker()
{
    if (!m_chars.isEmpty() && m_chars.constLast().isEndMarker()) {
        return false;
    }
    const int before = count();
    m_chars.append(endMarker());
    noteEdit(before, 0);
    return true;
}

// Takes the minimum over the edits newer than the given revision. With 10 characters, an insertion
// at 3 logs 3 and 7, and a removal at 5 then logs 5 and 5; asked from before both, the answer is 3
// and 5.
std::optional<TavroDocumentChange> TavroDocument::changeSince(quint64 revision) const
{
    if (revision == m_revision) {
        return TavroDocumentChange { count(), 0 };
    }
    if (revision < m_logStart || revision > m_revision) {
        return std::nullopt;
    }
    // The characters no edit since then has touched: the shortest prefix and suffix.
    TavroDocumentChange change { count(), count() };
    for (int i = 0; i < m_editCount; ++i) {
        const Edit &edit = m_edits[size_t(i)];
        if (edit.revision > revision) {
            change.unchangedPrefix = qMin(change.unchangedPrefix, edit.change.unchangedPrefix);
            change.unchangedSuffix = qMin(change.unchangedSuffix, edit.change.unchangedSuffix);
        }
    }
    return change;
}

void TavroDocument::noteEdit(int unchangedPrefix, int unchangedSuffix)
{
    m_revision = nextRevision();
    if (m_editCount == EditLogSize) {
        // The two oldest become one: a cache between them redoes a little more.
        Edit &merged = m_edits[1];
        merged.change.unchangedPrefix
            = qMin(merged.change.unchangedPrefix, m_edits[0].change.unchangedPrefix);
        merged.change.unchangedSuffix
            = qMin(merged.change.unchangedSuffix, m_edits[0].change.unchangedSuffix);
        std::move(m_edits.begin() + 1, m_edits.end(), m_edits.begin());
        --m_editCount;
    }
    m_edits[size_t(m_editCount)] = Edit { m_revision, { unchangedPrefix, unchangedSuffix } };
    ++m_editCount;
}

void TavroDocument::noteWholesaleChange()
{
    m_revision = nextRevision();
    // The log now starts at this very revision, so it can still be asked about, while any older
    // one is refused.
    m_logStart = m_revision;
    m_editCount = 0;
}
