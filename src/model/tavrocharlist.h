#ifndef TAVROCHARLIST_H
#define TAVROCHARLIST_H

#include "tavrochar.h"

#include <QList>

#include <iterator>

// A page's characters in order, kept as a run of chunks of a few thousand characters each.
// A chunk is a stretch of an array that other chunks and other lists may share: a copy of
// the list shares every array, and an array is changed in place only while no one else
// holds it. An edit of a shared array copies at most the shorter side of the edit within
// its chunk (and the small index of chunk ends), so an edit costs about the same on a page
// of a million characters as on one of a thousand, even while a copy (a save in progress,
// an undo step) holds the old arrays; at the end of a chunk, where writing goes on, it
// copies next to nothing. No chunk is ever empty.
class TavroCharList
{
public:
    // A plain list of characters, as runs come in and go out.
    using Chunk = QList<TavroChar>;
    // A chunk grows to twice this size before it is split into chunks of this size.
    static constexpr qsizetype ChunkSize = 4096;
    // Shared chunks no longer than this are copied whole when edited, and joined with a
    // neighbour by copying, rather than split further.
    static constexpr qsizetype SmallChunk = 256;

    // The characters of one chunk, in order.
    class ChunkView
    {
    public:
        ChunkView(const TavroChar *data, qsizetype size)
            : m_data(data)
            , m_size(size)
        {
        }
        const TavroChar *constData() const { return m_data; }
        qsizetype size() const { return m_size; }
        bool isEmpty() const { return m_size == 0; }
        const TavroChar *begin() const { return m_data; }
        const TavroChar *end() const { return m_data + m_size; }

    private:
        const TavroChar *m_data;
        qsizetype m_size;
    };

    class const_iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = TavroChar;
        using difference_type = qsizetype;
        using pointer = const TavroChar *;
        using reference = const TavroChar &;

        const_iterator() = default;

        reference operator*() const { return *m_at; }
        pointer operator->() const { return m_at; }
        const_iterator &operator++()
        {
            if (++m_at == m_chunkEnd) {
                enterChunk(m_chunk + 1, false);
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator &operator--()
        {
            if (m_at == nullptr || m_at == m_chunkBegin) {
                enterChunk(m_chunk - 1, true);
            } else {
                --m_at;
            }
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --*this;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator &other) const { return m_at != other.m_at; }

    private:
        friend class TavroCharList;
        const_iterator(const TavroCharList *list, qsizetype chunk, qsizetype offset);
        // Points at the first (or, with last, the last) character of that chunk; at the end
        // when there is no such chunk.
        void enterChunk(qsizetype chunk, bool last);

        const TavroCharList *m_list = nullptr;
        qsizetype m_chunk = 0;
        const TavroChar *m_chunkBegin = nullptr;
        const TavroChar *m_chunkEnd = nullptr;
        const TavroChar *m_at = nullptr; // null at the end
    };
    using iterator = const_iterator;

    TavroCharList() = default;
    // Takes these characters over without copying them when they fit one chunk.
    explicit TavroCharList(Chunk characters);

    qsizetype size() const { return m_count; }
    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // i must lie in 0 .. size() - 1; a search of the chunk index, no walk.
    const TavroChar &at(qsizetype i) const;
    const TavroChar &operator[](qsizetype i) const { return at(i); }
    const TavroChar &constFirst() const { return *m_chunks.constFirst().data(); }
    const TavroChar &constLast() const
    {
        const Piece &last = m_chunks.constLast();
        return last.data()[last.size - 1];
    }
    // The storage of the first chunk, null when the list is empty: tells whether two lists
    // hold the very same characters rather than copies.
    const TavroChar *constData() const;
    // Whether no chunk is shared with another list.
    bool isDetached() const;

    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, m_chunks.size(), 0); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    // At index i, 0 <= i <= size(), for walks that start inside the list.
    const_iterator iteratorAt(qsizetype i) const;

    // The chunks in order, for walks that take a chunk at a time.
    qsizetype chunkCount() const { return m_chunks.size(); }
    ChunkView chunk(qsizetype k) const
    {
        return ChunkView(m_chunks.at(k).data(), m_chunks.at(k).size);
    }

    void clear();
    // Appends a default-constructed character and returns it, for a reader to fill in.
    TavroChar &emplaceBack();
    void append(const TavroChar &character);
    // Appends the characters behind the last ones as chunks of their own, uncopied when they
    // fit one (as the runs a page reader makes do).
    void appendChunk(Chunk characters) { appendChunked(std::move(characters)); }
    // Inserts the run before index i, 0 <= i <= size().
    void insert(qsizetype i, const Chunk &run);
    // The same for a run kept as chunks: its chunks are shared, not copied, unless the run is
    // short enough to go into the chunk at i.
    void insert(qsizetype i, const TavroCharList &run);
    void insert(qsizetype i, const TavroChar &character) { insert(i, Chunk { character }); }
    // Removes n characters from index i on; the range must lie inside the list.
    void remove(qsizetype i, qsizetype n);
    void removeAt(qsizetype i) { remove(i, 1); }
    // A copy that shares every chunk but not the index of them, for one taken right before
    // this list is edited (a save's snapshot, say): the edit then copies no index of its own.
    TavroCharList copyWithOwnIndex() const;
    // Hands over the arrays the chunks lie in, to be freed elsewhere, and leaves the list
    // empty.
    QList<Chunk> takeChunks();
    // The n characters from index i on, as one plain list.
    Chunk mid(qsizetype i, qsizetype n) const;
    // The same as a list of its own that shares every chunk lying whole inside the range;
    // only the parts of the chunks at its two ends are copied.
    TavroCharList section(qsizetype i, qsizetype n) const;
    // Removes the n characters from index i on and returns them, sharing whole chunks.
    TavroCharList take(qsizetype i, qsizetype n);
    // All characters as one plain list; without a copy when they are one chunk.
    Chunk toList() const;
    // The same, emptying this list; characters no other list shares are moved, not copied.
    Chunk takeList();
    // For code written against one plain list; the same as toList(). Explicit, since on a
    // long list it copies every character.
    explicit operator Chunk() const { return toList(); }

private:
    // A chunk: `size` characters from `from` on in an array shared copy-on-write.
    struct Piece
    {
        Chunk storage;
        qsizetype from = 0;
        qsizetype size = 0;

        const TavroChar *data() const { return storage.constData() + from; }
        // No one else holds the array, so it may change in place.
        bool isOwn() const { return storage.isDetached(); }
        // Makes the array hold exactly this chunk, in place when it is own, else copied.
        void makeOwn();
        static Piece of(Chunk characters);
        static Piece copyOf(const TavroChar *characters, qsizetype n);
    };

    // The chunk that holds index i, or the last chunk for i == size().
    qsizetype chunkOf(qsizetype i) const;
    qsizetype chunkStart(qsizetype k) const { return k == 0 ? 0 : m_ends.at(k - 1); }
    // Replaces chunk k by chunks of ChunkSize when it has grown past twice that.
    void splitIfLarge(qsizetype k);
    // Joins chunk k with a neighbour when both together fit one chunk.
    void mergeIfSmall(qsizetype k);
    // Makes index i the start of a chunk (or the end of the list) and returns that chunk's
    // number; copies at most the shorter side of i within its chunk.
    qsizetype splitAt(qsizetype i);
    // A chunk that may change in place at the place `offset` of chunk k stands for: chunk k
    // itself, made own, unless it is shared and not small; then the shorter side of offset
    // is copied into a chunk of its own, which is returned, offset set to where in it that
    // place now lies.
    qsizetype editableAt(qsizetype k, qsizetype &offset);
    void rebuildEnds(qsizetype from);
    // Appends the characters as chunks of ChunkSize, moving them when unshared.
    void appendChunked(Chunk characters);

    QList<Piece> m_chunks;
    // m_ends[k]: the index just behind chunk k.
    QList<qsizetype> m_ends;
    qsizetype m_count = 0;
};

#endif // TAVROCHARLIST_H
