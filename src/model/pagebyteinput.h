#ifndef PAGEBYTEINPUT_H
#define PAGEBYTEINPUT_H

#include "pagedamage.h"

#include <QByteArrayView>

namespace PageFile {

// One piece of a page's bytes, with the number of the file's bytes that follow it. A read
// that the piece cannot satisfy but the file can marks the input as wanting more (the
// record is read again once the next piece is there); one that the file cannot satisfy
// either consumes what is left and marks the input as failed.
class ByteInput
{
public:
    ByteInput(QByteArrayView bytes, qint64 fileOffset, qint64 more, DamageNote &damage)
        : m_begin(bytes.data())
        , m_next(bytes.data())
        , m_end(bytes.data() + bytes.size())
        , m_fileOffset(fileOffset)
        , m_more(more)
        , m_damage(damage)
    {
    }

    bool atEnd() const { return m_next == m_end; }
    bool failed() const { return m_failed; }
    bool wantsMore() const { return m_wantsMore; }
    qsizetype consumed() const { return m_next - m_begin; }
    // The offset in the file of the next byte to be read.
    qint64 offset() const { return m_fileOffset + consumed(); }
    char peek() const { return *m_next; }
    const char *here() const { return m_next; }
    // Steps over n bytes the caller has found to lie in the piece.
    void advance(qsizetype n) { m_next += n; }

    // Goes back to an earlier place in the piece, to read a record again with more bytes.
    void rewind(qsizetype consumed)
    {
        m_next = m_begin + consumed;
        m_failed = false;
        m_wantsMore = false;
    }

    // Keeps the first damage found: kind, offset of the value at fault (back bytes before
    // the next one) and the value itself.
    void note(Damage damage, qint64 back, quint32 value)
    {
        if (m_damage.kind == Damage::None) {
            m_damage = { damage, offset() - back, value };
        }
    }

    // The next n bytes, or null when the piece has fewer.
    const char *take(qint64 n)
    {
        if (left() < n) {
            if (left() + m_more >= n) {
                m_wantsMore = true;
                m_failed = true;
                return nullptr;
            }
            m_next = m_end;
            note(Damage::CutOff, 0, 0);
            m_failed = true;
            return nullptr;
        }
        const char *bytes = m_next;
        m_next += n;
        return bytes;
    }

    bool byte(char &b)
    {
        const char *in = take(1);
        if (in == nullptr) {
            return false;
        }
        b = *in;
        return true;
    }

    // Whether the file still holds n bytes; this piece may hold fewer.
    bool fits(qint64 n) const { return n <= remaining(); }
    qint64 left() const { return m_end - m_next; }
    qint64 remaining() const { return left() + m_more; }

    // A count (the 4 bytes just read) that the rest of the file cannot hold.
    bool cutOff(quint32 count)
    {
        note(Damage::CountPastEnd, 4, count);
        m_next = m_end;
        m_failed = true;
        return false;
    }

private:
    const char *m_begin;
    const char *m_next;
    const char *m_end;
    const qint64 m_fileOffset;
    const qint64 m_more;
    DamageNote &m_damage;
    bool m_failed = false;
    bool m_wantsMore = false;
};

} // namespace PageFile

#endif // PAGEBYTEINPUT_H
