#ifndef PAGERECORDREADER_H
#define PAGERECORDREADER_H

#include "glyphscratch.h"
#include "pagebyteinput.h"
#include "pagefileformat.h"
#include "sharedvalues.h"
#include "tavrochar.h"

#include <QtEndian>

#include <cstring>
#include <utility>

class GlyphPacker;

namespace PageFile {

// Reads the values of one record from the input. Every read checks the bytes left before
// it allocates; a value cut off by the end of the input returns false, which ends the record.
// A reader that makes no values takes the same bytes with the same checks and only skips
// them: it finds where records end and what damage the page holds, for a fast first pass.
class RecordReader
{
public:
    enum Values { Make, Skip };

    // shared and packer may be null: nothing is shared then, and every glyph is packed into
    // a block of its own.
    RecordReader(ByteInput &input, SharedValues *shared, GlyphPacker *packer, GlyphScratch &scratch,
                 Values values = Make)
        : m_input(input)
        , m_shared(shared)
        , m_packer(packer)
        , m_scratch(scratch)
        , m_makesValues(values == Make)
    {
    }

    bool makesValues() const { return m_makesValues; }
    GlyphPacker *packer() const { return m_packer; }
    GlyphScratch &scratch() { return m_scratch; }
    // The bytes the file holds after what was read.
    qint64 fileLeft() const { return m_input.remaining(); }
    // The record goes on in the next piece and is read again from its start.
    bool wantsMore() const { return m_input.wantsMore(); }

    bool byte(char &b) { return m_input.byte(b); }

    bool int32(qint32 &value)
    {
        const char *in = m_input.take(4);
        if (in == nullptr) {
            return false;
        }
        value = qFromBigEndian<qint32>(in);
        return true;
    }

    bool string(QString &text)
    {
        quint32 count = 0;
        if (!count32(count)) {
            return false;
        }
        if (count == NullStringCount) {
            text = QString();
            return true;
        }
        if (count % 2 != 0) {
            m_input.note(Damage::OddCount, 4, count);
        }
        if (!m_input.fits(count)) {
            return m_input.cutOff(count);
        }
        // An odd count cannot come from a writer; its last byte is read and dropped.
        const char *bytes = m_input.take(count);
        if (bytes == nullptr) {
            // The rest of the value is in the next piece.
            return false;
        }
        if (m_makesValues) {
            text = textOf(bytes, count, m_shared);
        }
        return true;
    }

    // Replaces the scratch's points and their box only when all of them are read.
    bool points()
    {
        quint32 n = 0;
        if (!count32(n)) {
            return false;
        }
        const qint64 byteCount = qint64(n) * 8;
        if (!m_input.fits(byteCount)) {
            return m_input.cutOff(n);
        }
        const char *bytes = m_input.take(byteCount);
        if (bytes == nullptr) {
            // The rest of the value is in the next piece.
            return false;
        }
        if (!m_makesValues) {
            return true;
        }
        // The file holds the n points, so the buffer grows no larger than the file.
        GlyphScratch::Points &incoming = m_scratch.incomingPoints;
        if (incoming.buffer.size() < n) {
            incoming.buffer.resize(n);
        }
        incoming.count = qsizetype(n);
        incoming.box = PackedGlyph::Box();
        if (n > 0) {
            // The box is found on the way, while the numbers are at hand.
            QPoint *point = incoming.buffer.data();
            qint32 left = qFromBigEndian<qint32>(bytes);
            qint32 right = left;
            qint32 top = qFromBigEndian<qint32>(bytes + 4);
            qint32 bottom = top;
            for (quint32 i = 0; i < n; ++i, bytes += 8) {
                const qint32 x = qFromBigEndian<qint32>(bytes);
                const qint32 y = qFromBigEndian<qint32>(bytes + 4);
                point[i] = QPoint(x, y);
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
            incoming.box = { left, top, right, bottom };
        }
        std::swap(m_scratch.points, incoming);
        return true;
    }

    // Replaces the scratch's bits only when all of them are read.
    bool bits()
    {
        quint32 m = 0;
        if (!count32(m)) {
            return false;
        }
        const qint64 byteCount = (qint64(m) + 7) / 8;
        if (!m_input.fits(byteCount)) {
            return m_input.cutOff(m);
        }
        const char *bytes = m_input.take(byteCount);
        if (bytes == nullptr) {
            // The rest of the value is in the next piece.
            return false;
        }
        if (!m_makesValues) {
            return true;
        }
        GlyphScratch::Bits &incoming = m_scratch.incomingBits;
        if (qint64(incoming.buffer.size()) < byteCount) {
            incoming.buffer.resize(size_t(byteCount));
        }
        if (byteCount > 0) {
            std::memcpy(incoming.buffer.data(), bytes, size_t(byteCount));
        }
        incoming.count = qsizetype(m);
        std::swap(m_scratch.bits, incoming);
        return true;
    }

private:
    bool count32(quint32 &count)
    {
        qint32 value = 0;
        if (!int32(value)) {
            return false;
        }
        count = quint32(value);
        return true;
    }

    ByteInput &m_input;
    SharedValues *m_shared;
    GlyphPacker *m_packer;
    GlyphScratch &m_scratch;
    const bool m_makesValues;
};

inline bool startsRecord(char b)
{
    return b == StrokeMarker || b == TextMarker;
}

// Consumes one record, whose first byte starts one, and fills the character from it.
void readRecord(RecordReader &reader, TavroChar &character);

} // namespace PageFile

#endif // PAGERECORDREADER_H
