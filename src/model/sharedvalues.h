#ifndef SHAREDVALUES_H
#define SHAREDVALUES_H

#include <QHash>
#include <QString>
#include <QtEndian>

namespace PageFile {

// A short value as the file holds it, as a hash key: its count (bits or bytes) and up to
// 16 bytes, packed into two words so that building, hashing and comparing keys takes a few
// instructions rather than calls into the C library.
struct ShortKey
{
    static constexpr qsizetype MaximumBytes = 16;

    ShortKey(quint32 count, const char *bytes, qsizetype size)
        : count(count)
    {
        for (qsizetype i = 0; i < size; ++i) {
            words[i / 8] |= quint64(uchar(bytes[i])) << (8 * (i % 8));
        }
    }

    bool operator==(const ShortKey &other) const
    {
        return count == other.count && words[0] == other.words[0] && words[1] == other.words[1];
    }

    quint32 count;
    quint64 words[2] = {};
};

// The tables hold a bounded number of keys, so three independent multiplications will do.
inline size_t qHash(const ShortKey &key, size_t seed)
{
    const quint64 hash = ((quint64(key.count) << 32) ^ seed) * 0x9e3779b97f4a7c15ull
        ^ key.words[0] * 0xc2b2ae3d27d4eb4full ^ key.words[1] * 0x165667b19e3779f9ull;
    return size_t(hash ^ (hash >> 31));
}

// One copy of each short text read so far. Every space holds " ", so sharing texts (QString
// is implicitly shared) saves an allocation per character of a loaded page.
class SharedValues
{
public:
    // Texts of up to 8 code units are shared, at most this many.
    static constexpr qsizetype MaximumBytes = ShortKey::MaximumBytes;
    static constexpr qsizetype MaximumValues = 1024;

    template<typename Value, typename Make>
    static Value shared(QHash<ShortKey, Value> &values, const ShortKey &key, Make make)
    {
        const auto found = values.constFind(key);
        if (found != values.constEnd()) {
            return found.value();
        }
        Value value = make();
        if (values.size() < MaximumValues) {
            values.insert(key, value);
        }
        return value;
    }

    QHash<ShortKey, QString> texts;
};

// count bytes of UTF-16, more significant byte first; an odd last byte is dropped.
inline QString decodeString(const char *bytes, quint32 count)
{
    QString result(qsizetype(count / 2), Qt::Uninitialized);
    qFromBigEndian<quint16>(bytes, result.size(), result.data());
    return result;
}

// The text of count bytes (not the null string's count), shared through `shared` when short.
inline QString textOf(const char *bytes, quint32 count, SharedValues *shared)
{
    if (shared != nullptr && count <= SharedValues::MaximumBytes) {
        return SharedValues::shared(shared->texts, ShortKey(count, bytes, qsizetype(count)),
                                    [&] { return decodeString(bytes, count); });
    }
    return decodeString(bytes, count);
}

} // namespace PageFile

#endif // SHAREDVALUES_H
