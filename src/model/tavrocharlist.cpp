/*
 * Keeps a long row of characters in chunks, so that an edit works on the chunks around its place
 * rather than on the whole row. Each Piece shows the size characters of its storage that begin at
 * from; several pieces may share one storage, and an edit copies or narrows a shared one instead
 * of writing into it. m_ends holds the running total of the sizes, which chunkOf() searches to
 * find the chunk of an index. insert() and remove() detach m_chunks, change the pieces, bring
 * m_count and m_ends in line, and then split or join chunks whose size calls for it.
 */
#include "tavrocharlist.h"

#include <algorithm>
#include <utility>

namespace {

// A copied character shares its glyph block and text with the source, so only the few words of the
// TavroChar itself are duplicated.
void appendCopies(TavroCharList::Chunk &to, const TavroChar *from, qsizetype n)
{
    std::copy(from, from + n, std::back_inserter(to));
}

} // namespace

// --- the chunk ----------------------------------------------------------------------------

void TavroCharList::Piece::makeOwn()
{
    // Afterwards the storage is unshared and holds just the characters shown, so an offset in the
    // piece is also an index into storage. Callers count on this before they insert, remove or
    // move.
    if (!isOwn()) {
        *this = copyOf(data(), size);
        return;
    }
    if (from == 0 && size == storage.size()) {
        return;
    }
    // The tail goes first, while from is still valid: with from 2, size 5 and 10 stored, 3 are
    // removed at index 7, then 2 at the front.
    storage.remove(from + size, storage.size() - from - size);
    storage.remove(0, from);
    from = 0;
}

TavroCharList::Piece TavroCharList::Piece::of(Chunk characters)
{
    Piece piece;
    piece.size = characters.size();
    piece.storage = std::move(characters);
    return piece;
}

TavroCharList::Piece TavroCharList::Piece::copyOf(const TavroChar *characters, qsizetype n)
{
    Chunk copy;
    // Never without an array, so that even an empty chunk about to be filled is own.
    copy.reserve(qMax<qsizetype>(n, 1));
    appendCopies(copy, characters, n);
    return of(std::move(copy));
}

// --- walking ------------------------------------------------------------------------------

TavroCharList::const_iterator::const_iterator(const TavroCharList *list, qsizetype chunk,
                                              qsizetype offset)
    : m_list(list)
{
    enterChunk(chunk, false);
    if (m_at != nullptr) {
        m_at += offset;
    }
}

// A chunk number out of range on either side gives the end position, with null pointers. With last
// set the iterator stands on the chunk's last character, so the chunk must not be empty.
void TavroCharList::const_iterator::enterChunk(qsizetype chunk, bool last)
{
    m_chunk = chunk;
    if (chunk < 0 || chunk >= m_list->m_chunks.size()) {
        m_chunk = m_list->m_chunks.size();
        m_chunkBegin = m_chunkEnd = m_at = nullptr;
        return;
    }
    const Piece &piece = m_list->m_chunks.at(chunk);
    m_chunkBegin = piece.data();
    m_chunkEnd = m_chunkBegin + piece.size;
    m_at = last ? m_chunkEnd - 1 : m_chunkBegin;
}

TavroCharList::TavroCharList(Chunk characters)
{
    appendChunked(std::move(characters));
}

const TavroChar &TavroCharList::at(qsizetype i) const
{
    const qsizetype k = chunkOf(i);
    return m_chunks.at(k).data()[i - chunkStart(k)];
}

TavroCharList::const_iterator TavroCharList::iteratorAt(qsizetype i) const
{
    // Caught here because chunkOf() answers with the last chunk for an index at or past the end.
    if (i >= m_count) {
        return end();
    }
    const qsizetype k = chunkOf(i);
    return const_iterator(this, k, i - chunkStart(k));
}

// The pointer is good only up to the end of the first chunk, not for the whole list.
const TavroChar *TavroCharList::constData() const
{
    return m_chunks.isEmpty() ? nullptr : m_chunks.constFirst().data();
}

bool TavroCharList::isDetached() const
{
    if (!m_chunks.isDetached()) {
        return false;
    }
    return std::all_of(m_chunks.cbegin(), m_chunks.cend(),
                       [](const Piece &piece) { return piece.isOwn(); });
}

TavroCharList TavroCharList::copyWithOwnIndex() const
{
    TavroCharList copy(*this);
    // Only the arrays of pieces and ends are duplicated; the characters stay shared, so a later
    // edit of either list still copies or narrows them.
    copy.m_chunks.detach();
    copy.m_ends.detach();
    return copy;
}

// --- edits --------------------------------------------------------------------------------

void TavroCharList::clear()
{
    m_chunks.clear();
    m_ends.clear();
    m_count = 0;
}

TavroChar &TavroCharList::emplaceBack()
{
    // Detached before isOwn() is asked: while two lists share m_chunks, a storage may have a
    // single reference although both lists use it.
    m_chunks.detach();
    // A shared last chunk is left as it is and a new one begun, which saves copying it for one
    // character.
    if (m_chunks.isEmpty() || m_chunks.constLast().size >= ChunkSize
        || !m_chunks.constLast().isOwn()) {
        Chunk fresh;
        fresh.reserve(ChunkSize);
        m_chunks.append(Piece::of(std::move(fresh)));
        // The new chunk's end equals its start for now; the increments below count the character
        // in.
        m_ends.append(m_count);
    }
    Piece &last = m_chunks.last();
    last.makeOwn();
    ++m_count;
    ++m_ends.last();
    ++last.size;
    return last.storage.emplaceBack();
}

void TavroCharList::append(const TavroChar &character)
{
    emplaceBack() = character;
}

// Returns the chunk to write into, own and trimmed, and sets offset to the place within it; both
// may differ from what was passed. A chunk may have been added, and the caller has to resize and
// rebuild m_ends.
qsizetype TavroCharList::editableAt(qsizetype k, qsizetype &offset)
{
    Piece &piece = m_chunks[k];
    if (piece.isOwn() || piece.size <= SmallChunk) {
        piece.makeOwn();
        return k;
    }
    // A shared chunk stays shared on the longer side; writing at its end copies nothing
    // but the characters behind the place, often only the end marker.
    if (offset <= piece.size - offset) {
        // Say a large shared chunk has 1000 characters and offset is 100: those 100 are copied
        // into a new chunk k, and the old piece shows the other 900. The piece is changed before
        // the insert, which may move it in memory.
        Piece before = Piece::copyOf(piece.data(), offset);
        piece.from += offset;
        piece.size -= offset;
        m_chunks.insert(k, std::move(before));
        return k;
    }
    Piece behind = Piece::copyOf(piece.data() + offset, piece.size - offset);
    piece.size = offset;
    m_chunks.insert(k + 1, std::move(behind));
    offset = 0;
    return k + 1;
}

void TavroCharList::insert(qsizetype i, const Chunk &run)
{
    if (run.isEmpty()) {
        return;
    }
    if (m_chunks.isEmpty()) {
        appendChunked(run);
        return;
    }
    m_chunks.detach();
    const qsizetype first = chunkOf(i);
    qsizetype offset = i - chunkStart(first);
    const qsizetype k = editableAt(first, offset);
    Piece &piece = m_chunks[k];
    piece.storage.insert(offset, run.size(), TavroChar());
    std::copy(run.cbegin(), run.cend(), piece.storage.begin() + offset);
    piece.size += run.size();
    m_count += run.size();
    // Rebuilt from first, not k, since editableAt() may have cut chunk first short. splitIfLarge()
    // then starts from correct ends.
    m_ends.resize(m_chunks.size());
    rebuildEnds(first);
    splitIfLarge(k);
}

void TavroCharList::insert(qsizetype i, const TavroCharList &run)
{
    if (run.isEmpty()) {
        return;
    }
    // A short run goes into the chunk at i as a plain insert does.
    if (run.size() <= SmallChunk) {
        insert(i, run.mid(0, run.size()));
        return;
    }
    if (m_chunks.isEmpty()) {
        *this = run;
        return;
    }
    m_chunks.detach();
    const qsizetype k = splitAt(i);
    // Blank pieces make room in one shift; the run's pieces copied over them share its storages,
    // so no characters are copied here.
    m_chunks.insert(k, run.m_chunks.size(), Piece());
    std::copy(run.m_chunks.cbegin(), run.m_chunks.cend(), m_chunks.begin() + k);
    m_count += run.size();
    m_ends.resize(m_chunks.size());
    rebuildEnds(k);
    // The seams on both sides may join small chunks; the one behind first, so k still
    // numbers the run's first chunk.
    const qsizetype behind = k + run.m_chunks.size();
    if (behind < m_chunks.size()) {
        mergeIfSmall(behind);
    }
    if (k > 0) {
        mergeIfSmall(k - 1);
    }
}

// Makes character i the first of a chunk and returns that chunk's number, or the number of chunks
// when i is at or past the end. m_chunks must be detached already, or isOwn() could mislead.
qsizetype TavroCharList::splitAt(qsizetype i)
{
    if (i >= m_count) {
        return m_chunks.size();
    }
    const qsizetype k = chunkOf(i);
    const qsizetype offset = i - chunkStart(k);
    if (offset == 0) {
        return k;
    }
    Piece &piece = m_chunks[k];
    if (piece.isOwn()) {
        // The characters behind i move into a chunk of their own.
        piece.makeOwn();
        Chunk back;
        back.reserve(piece.size - offset);
        std::move(piece.storage.begin() + offset, piece.storage.end(), std::back_inserter(back));
        piece.storage.resize(offset);
        piece.size = offset;
        m_chunks.insert(k + 1, Piece::of(std::move(back)));
    } else if (offset <= piece.size - offset) {
        // Shared: the shorter side is copied, the longer one stays shared.
        Piece before = Piece::copyOf(piece.data(), offset);
        piece.from += offset;
        piece.size -= offset;
        m_chunks.insert(k, std::move(before));
    } else {
        Piece behind = Piece::copyOf(piece.data() + offset, piece.size - offset);
        piece.size = offset;
        m_chunks.insert(k + 1, std::move(behind));
    }
    m_ends.resize(m_chunks.size());
    rebuildEnds(k);
    return k + 1;
}

// Each pass handles the part of the range that lies in chunk k; only the first can start inside
// its chunk. The range must lie within the list, as the loop ends only once all n are taken.
void TavroCharList::remove(qsizetype i, qsizetype n)
{
    if (n <= 0) {
        return;
    }
    m_chunks.detach();
    qsizetype k = chunkOf(i);
    const qsizetype first = k;
    qsizetype left = n;
    qsizetype offset = i - chunkStart(k);
    while (left > 0) {
        Piece &piece = m_chunks[k];
        const qsizetype taken = qMin(left, piece.size - offset);
        const bool own = piece.isOwn();
        // k is not advanced in this case, because removeAt() brings the next chunk to the same
        // number.
        if (taken == piece.size) {
            m_chunks.removeAt(k); // the chunk goes whole, uncopied
        } else if (!own && offset == 0) {
            // A shared chunk only grows shorter: nothing is copied.
            piece.from += taken;
            piece.size -= taken;
            ++k;
        } else if (!own && offset + taken == piece.size) {
            piece.size -= taken;
            ++k;
        } else if (own || piece.size <= SmallChunk) {
            piece.makeOwn();
            piece.storage.remove(offset, taken);
            piece.size -= taken;
            ++k;
        } else {
            // Inside a shared chunk that is not small: the shorter side is copied.
            const qsizetype behind = piece.size - offset - taken;
            // Taking 100 at offset 300 of 1000 leaves 300 and 600: the 300 are copied into a new
            // chunk, and the old piece moves its from on by 400.
            if (offset <= behind) {
                Piece before = Piece::copyOf(piece.data(), offset);
                piece.from += offset + taken;
                piece.size = behind;
                m_chunks.insert(k, std::move(before));
            } else {
                Piece after = Piece::copyOf(piece.data() + offset + taken, behind);
                piece.size = offset;
                m_chunks.insert(k + 1, std::move(after));
            }
            k += 2;
        }
        left -= taken;
        offset = 0;
    }
    m_count -= n;
    m_ends.resize(m_chunks.size());
    rebuildEnds(first);
    // When the chunks from first to the end all went whole, first is past the end, and the new
    // last chunk is tried instead.
    if (first < m_chunks.size()) {
        mergeIfSmall(first);
    } else if (first > 0) {
        mergeIfSmall(first - 1);
    }
}

// Each storage is handed out whole, with any characters outside its piece's from and size, so the
// arrays may hold more than the list showed. The loop detaches m_chunks, so a list sharing it
// keeps its pieces.
QList<TavroCharList::Chunk> TavroCharList::takeChunks()
{
    QList<Chunk> arrays;
    arrays.reserve(m_chunks.size());
    for (Piece &piece : m_chunks) {
        arrays.append(std::move(piece.storage));
    }
    clear();
    return arrays;
}

TavroCharList::Chunk TavroCharList::mid(qsizetype i, qsizetype n) const
{
    Chunk result;
    if (n <= 0) {
        return result;
    }
    result.reserve(n);
    // With chunks of 3, 4 and 2, mid(2, 4) takes 1 character at offset 2 of the first chunk, then
    // 3 from the start of the second.
    qsizetype k = chunkOf(i);
    qsizetype offset = i - chunkStart(k);
    while (result.size() < n) {
        const Piece &piece = m_chunks.at(k);
        const qsizetype taken = qMin(n - result.size(), piece.size - offset);
        appendCopies(result, piece.data() + offset, taken);
        ++k;
        offset = 0;
    }
    return result;
}

// Whole chunks and longer parts share this list's storages, which are then no longer own: the next
// write to them from either list has to copy or narrow.
TavroCharList TavroCharList::section(qsizetype i, qsizetype n) const
{
    TavroCharList result;
    if (n <= 0) {
        return result;
    }
    qsizetype k = chunkOf(i);
    qsizetype offset = i - chunkStart(k);
    while (result.m_count < n) {
        const Piece &piece = m_chunks.at(k);
        const qsizetype taken = qMin(n - result.m_count, piece.size - offset);
        if (taken < piece.size && taken <= SmallChunk) {
            // A short part is copied, so that a short run holds none of this list's arrays.
            result.m_chunks.append(Piece::copyOf(piece.data() + offset, taken));
        } else {
            Piece part = piece;
            part.from += offset;
            part.size = taken;
            result.m_chunks.append(std::move(part));
        }
        result.m_count += taken;
        result.m_ends.append(result.m_count);
        ++k;
        offset = 0;
    }
    return result;
}

TavroCharList TavroCharList::take(qsizetype i, qsizetype n)
{
    // Done before remove(), which then finds the storages shared by the section not own, and drops
    // or narrows their pieces while the taken characters stay where they are.
    TavroCharList taken = section(i, n);
    remove(i, n);
    return taken;
}

TavroCharList::Chunk TavroCharList::toList() const
{
    if (m_chunks.size() == 1) {
        const Piece &only = m_chunks.constFirst();
        // The array can be given out uncopied only when the piece shows all of it; otherwise it
        // would bring along characters that are not in the list.
        if (only.from == 0 && only.size == only.storage.size()) {
            return only.storage;
        }
    }
    return mid(0, m_count);
}

TavroCharList::Chunk TavroCharList::takeList()
{
    Chunk result;
    m_chunks.detach();
    if (m_chunks.size() == 1 && m_chunks.constFirst().from == 0
        && m_chunks.constFirst().size == m_chunks.constFirst().storage.size()) {
        result = std::move(m_chunks.first().storage);
    } else {
        result.reserve(m_count);
        for (Piece &piece : m_chunks) {
            // Own characters may be moved out, once makeOwn() has trimmed those not shown. Moving
            // from a shared storage would empty the characters of another list.
            if (piece.isOwn()) {
                piece.makeOwn();
                std::move(piece.storage.begin(), piece.storage.end(), std::back_inserter(result));
            } else {
                appendCopies(result, piece.data(), piece.size);
            }
        }
    }
    clear();
    return result;
}

// --- the index ----------------------------------------------------------------------------

qsizetype TavroCharList::chunkOf(qsizetype i) const
{
    // With ends 3, 7 and 9, index 3 gives chunk 1, since an end is the next chunk's start. Index
    // 9, the place behind the last character, gives chunk 2, so an insert there goes to the end of
    // the last chunk.
    const auto found = std::upper_bound(m_ends.cbegin(), m_ends.cend(), i);
    return found == m_ends.cend() ? m_ends.size() - 1 : qsizetype(found - m_ends.cbegin());
}

void TavroCharList::splitIfLarge(qsizetype k)
{
    // A chunk may grow to twice ChunkSize before it is cut; one character more gives chunks of
    // ChunkSize, ChunkSize and 1.
    if (m_chunks.at(k).size <= 2 * ChunkSize) {
        return;
    }
    Piece &piece = m_chunks[k];
    piece.makeOwn();
    Chunk large = std::move(piece.storage);
    m_chunks.removeAt(k);
    QList<Piece> pieces;
    for (qsizetype from = 0; from < large.size(); from += ChunkSize) {
        Chunk part;
        const qsizetype n = qMin(ChunkSize, large.size() - from);
        part.reserve(n);
        std::move(large.begin() + from, large.begin() + from + n, std::back_inserter(part));
        pieces.append(Piece::of(std::move(part)));
    }
    m_chunks.insert(k, pieces.size(), Piece());
    std::move(pieces.begin(), pieces.end(), m_chunks.begin() + k);
    m_ends.resize(m_chunks.size());
    rebuildEnds(k);
}

void TavroCharList::mergeIfSmall(qsizetype k)
{
    // Joined with the next chunk first, else with the one before; only where the join
    // copies no more than a small chunk's worth of shared characters.
    for (const qsizetype with : { k + 1, k - 1 }) {
        if (with < 0 || with >= m_chunks.size()) {
            continue;
        }
        // a numbers the front chunk of the pair, whichever side the neighbour is on.
        const qsizetype a = qMin(k, with);
        const Piece &front = m_chunks.at(a);
        const Piece &back = m_chunks.at(a + 1);
        if (front.size + back.size > ChunkSize) {
            continue;
        }
        const bool frontOwn = front.isOwn();
        const bool backOwn = back.isOwn();
        if ((frontOwn ? 0 : front.size) + (backOwn ? 0 : back.size) > SmallChunk) {
            continue;
        }
        Piece &first = m_chunks[a];
        Piece &second = m_chunks[a + 1];
        Chunk joined;
        if (frontOwn) {
            // Trimmed before the join, or characters the front piece does not show would end up
            // between the two parts.
            first.makeOwn();
            joined = std::move(first.storage);
            if (backOwn) {
                second.makeOwn();
                std::move(second.storage.begin(), second.storage.end(), std::back_inserter(joined));
            } else {
                appendCopies(joined, second.data(), second.size);
            }
        } else if (backOwn) {
            second.makeOwn();
            joined = std::move(second.storage);
            // Blank characters make room in the back chunk's array, and the front's are then
            // copied over them.
            joined.insert(0, first.size, TavroChar());
            std::copy(first.data(), first.data() + first.size, joined.begin());
        } else {
            joined.reserve(first.size + second.size);
            appendCopies(joined, first.data(), first.size);
            appendCopies(joined, second.data(), second.size);
        }
        m_chunks[a] = Piece::of(std::move(joined));
        m_chunks.removeAt(a + 1);
        // The joined chunk ends where the back one did, so the front's end is dropped: joining the
        // first two of 3, 7, 9 leaves 7, 9, and no other end changes.
        m_ends.removeAt(a);
        return;
    }
}

// m_ends must already have an entry for each chunk, and those before from must be right, since the
// sum goes on from them.
void TavroCharList::rebuildEnds(qsizetype from)
{
    qsizetype end = chunkStart(from);
    for (qsizetype k = from; k < m_chunks.size(); ++k) {
        end += m_chunks.at(k).size;
        m_ends[k] = end;
    }
}

void TavroCharList::appendChunked(Chunk characters)
{
    if (characters.isEmpty()) {
        return;
    }
    // A list no larger than a chunk may grow to becomes one chunk as it is, uncopied.
    if (characters.size() <= 2 * ChunkSize) {
        // Counted first, because the move below empties characters.
        m_count += characters.size();
        m_chunks.append(Piece::of(std::move(characters)));
        m_ends.append(m_count);
        return;
    }
    // Detached means that no other list holds this array, so its characters can be moved out
    // rather than copied.
    const bool movable = characters.isDetached();
    for (qsizetype from = 0; from < characters.size(); from += ChunkSize) {
        const qsizetype n = qMin(ChunkSize, characters.size() - from);
        Chunk piece;
        piece.reserve(n);
        if (movable) {
            std::move(characters.begin() + from, characters.begin() + from + n,
                      std::back_inserter(piece));
        } else {
            appendCopies(piece, characters.constData() + from, n);
        }
        m_count += n;
        m_chunks.append(Piece::of(std::move(piece)));
        m_ends.append(m_count);
    }
}
