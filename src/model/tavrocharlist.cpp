#include "tavrocharlist.h"

#include <algorithm>
#include <utility>

namespace {

void appendCopies(TavroCharList::Chunk &to, const TavroChar *from, qsizetype n)
{
    std::copy(from, from + n, std::back_inserter(to));
}

} // namespace

TavroCharList::const_iterator::const_iterator(const TavroCharList *list, qsizetype chunk,
                                              qsizetype offset)
    : m_list(list)
{
    enterChunk(chunk, false);
    if (m_at != nullptr) {
        m_at += offset;
    }
}

void TavroCharList::const_iterator::enterChunk(qsizetype chunk, bool last)
{
    m_chunk = chunk;
    if (chunk < 0 || chunk >= m_list->m_chunks.size()) {
        m_chunk = m_list->m_chunks.size();
        m_chunkBegin = m_chunkEnd = m_at = nullptr;
        return;
    }
    const Chunk &characters = m_list->m_chunks.at(chunk);
    m_chunkBegin = characters.constData();
    m_chunkEnd = m_chunkBegin + characters.size();
    m_at = last ? m_chunkEnd - 1 : m_chunkBegin;
}

TavroCharList::TavroCharList(Chunk characters)
{
    appendChunked(std::move(characters));
}

const TavroChar &TavroCharList::at(qsizetype i) const
{
    const qsizetype k = chunkOf(i);
    return m_chunks.at(k).at(i - chunkStart(k));
}

TavroCharList::const_iterator TavroCharList::iteratorAt(qsizetype i) const
{
    if (i >= m_count) {
        return end();
    }
    const qsizetype k = chunkOf(i);
    return const_iterator(this, k, i - chunkStart(k));
}

const TavroChar *TavroCharList::constData() const
{
    return m_chunks.isEmpty() ? nullptr : m_chunks.constFirst().constData();
}

bool TavroCharList::isDetached() const
{
    if (!m_chunks.isDetached()) {
        return false;
    }
    return std::all_of(m_chunks.cbegin(), m_chunks.cend(),
                       [](const Chunk &chunk) { return chunk.isDetached(); });
}

void TavroCharList::clear()
{
    m_chunks.clear();
    m_ends.clear();
    m_count = 0;
}

TavroChar &TavroCharList::emplaceBack()
{
    if (m_chunks.isEmpty() || m_chunks.constLast().size() >= ChunkSize) {
        Chunk fresh;
        fresh.reserve(ChunkSize);
        m_chunks.append(std::move(fresh));
        m_ends.append(m_count);
    }
    ++m_count;
    ++m_ends.last();
    return m_chunks.last().emplaceBack();
}

void TavroCharList::append(const TavroChar &character)
{
    emplaceBack() = character;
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
    const qsizetype k = chunkOf(i);
    Chunk &chunk = m_chunks[k];
    const qsizetype offset = i - chunkStart(k);
    chunk.insert(offset, run.size(), TavroChar());
    std::copy(run.cbegin(), run.cend(), chunk.begin() + offset);
    m_count += run.size();
    for (qsizetype e = k; e < m_ends.size(); ++e) {
        m_ends[e] += run.size();
    }
    splitIfLarge(k);
}

void TavroCharList::insert(qsizetype i, const TavroCharList &run)
{
    if (run.isEmpty()) {
        return;
    }
    // A short run goes into the chunk at i as a plain insert does.
    if (run.chunkCount() == 1 && run.size() <= ChunkSize) {
        insert(i, run.chunk(0));
        return;
    }
    const qsizetype k = splitAt(i);
    m_chunks.insert(k, run.m_chunks.size(), Chunk());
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
    Chunk back = m_chunks.at(k).mid(offset);
    m_chunks[k].resize(offset);
    m_chunks.insert(k + 1, std::move(back));
    m_ends.insert(k, chunkStart(k) + offset);
    return k + 1;
}

TavroCharList TavroCharList::section(qsizetype i, qsizetype n) const
{
    TavroCharList result;
    if (n <= 0) {
        return result;
    }
    qsizetype k = chunkOf(i);
    qsizetype offset = i - chunkStart(k);
    while (result.m_count < n) {
        const Chunk &chunk = m_chunks.at(k);
        const qsizetype taken = qMin(n - result.m_count, chunk.size() - offset);
        result.m_count += taken;
        result.m_chunks.append(taken == chunk.size() ? chunk : chunk.mid(offset, taken));
        result.m_ends.append(result.m_count);
        ++k;
        offset = 0;
    }
    // A part at either end may be small; a small list of them stays as it is.
    if (result.m_chunks.size() > 1) {
        result.mergeIfSmall(result.m_chunks.size() - 1);
        result.mergeIfSmall(0);
    }
    return result;
}

TavroCharList TavroCharList::take(qsizetype i, qsizetype n)
{
    TavroCharList taken = section(i, n);
    remove(i, n);
    return taken;
}

void TavroCharList::remove(qsizetype i, qsizetype n)
{
    if (n <= 0) {
        return;
    }
    qsizetype k = chunkOf(i);
    const qsizetype first = k;
    qsizetype left = n;
    qsizetype offset = i - chunkStart(k);
    while (left > 0) {
        const qsizetype chunkSize = m_chunks.at(k).size();
        const qsizetype taken = qMin(left, chunkSize - offset);
        if (taken == chunkSize) {
            m_chunks.removeAt(k); // the chunk goes whole, uncopied
        } else {
            m_chunks[k].remove(offset, taken);
            ++k;
        }
        left -= taken;
        offset = 0;
    }
    m_count -= n;
    m_ends.resize(m_chunks.size());
    rebuildEnds(first);
    if (first < m_chunks.size()) {
        mergeIfSmall(first);
    } else if (first > 0) {
        mergeIfSmall(first - 1);
    }
}

TavroCharList::Chunk TavroCharList::mid(qsizetype i, qsizetype n) const
{
    Chunk result;
    if (n <= 0) {
        return result;
    }
    result.reserve(n);
    qsizetype k = chunkOf(i);
    qsizetype offset = i - chunkStart(k);
    while (result.size() < n) {
        const Chunk &chunk = m_chunks.at(k);
        const qsizetype taken = qMin(n - result.size(), chunk.size() - offset);
        appendCopies(result, chunk.constData() + offset, taken);
        ++k;
        offset = 0;
    }
    return result;
}

TavroCharList::Chunk TavroCharList::toList() const
{
    if (m_chunks.size() == 1) {
        return m_chunks.constFirst();
    }
    return mid(0, m_count);
}

TavroCharList::Chunk TavroCharList::takeList()
{
    Chunk result;
    if (m_chunks.size() == 1) {
        result = std::move(m_chunks.first());
    } else {
        result.reserve(m_count);
        for (Chunk &chunk : m_chunks) {
            if (chunk.isDetached()) {
                std::move(chunk.begin(), chunk.end(), std::back_inserter(result));
            } else {
                appendCopies(result, chunk.constData(), chunk.size());
            }
        }
    }
    clear();
    return result;
}

qsizetype TavroCharList::chunkOf(qsizetype i) const
{
    const auto found = std::upper_bound(m_ends.cbegin(), m_ends.cend(), i);
    return found == m_ends.cend() ? m_ends.size() - 1 : qsizetype(found - m_ends.cbegin());
}

void TavroCharList::splitIfLarge(qsizetype k)
{
    if (m_chunks.at(k).size() <= 2 * ChunkSize) {
        return;
    }
    Chunk large = std::move(m_chunks[k]);
    m_chunks.removeAt(k);
    QList<Chunk> pieces;
    for (qsizetype from = 0; from < large.size(); from += ChunkSize) {
        pieces.append(large.mid(from, ChunkSize));
    }
    m_chunks.insert(k, pieces.size(), Chunk());
    std::move(pieces.begin(), pieces.end(), m_chunks.begin() + k);
    m_ends.resize(m_chunks.size());
    rebuildEnds(k);
}

void TavroCharList::mergeIfSmall(qsizetype k)
{
    // Joined with the next chunk first, else with the one before.
    for (const qsizetype with : { k + 1, k - 1 }) {
        if (with < 0 || with >= m_chunks.size()) {
            continue;
        }
        const qsizetype a = qMin(k, with);
        if (m_chunks.at(a).size() + m_chunks.at(a + 1).size() > ChunkSize) {
            continue;
        }
        const Chunk next = m_chunks.at(a + 1);
        m_chunks[a].append(next);
        m_chunks.removeAt(a + 1);
        m_ends.removeAt(a);
        return;
    }
}

void TavroCharList::rebuildEnds(qsizetype from)
{
    qsizetype end = chunkStart(from);
    for (qsizetype k = from; k < m_chunks.size(); ++k) {
        end += m_chunks.at(k).size();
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
        m_count += characters.size();
        m_chunks.append(std::move(characters));
        m_ends.append(m_count);
        return;
    }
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
        m_chunks.append(std::move(piece));
        m_ends.append(m_count);
    }
}
