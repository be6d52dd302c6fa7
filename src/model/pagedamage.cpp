/*
 * Puts into words why a page was not read whole. Damage among the records is noted as a kind and a
 * value, and describeDamage() words it when the result is made; headerDamage() instead looks at
 * the bytes themselves, ruling out one cause after another.
 */
#include "pagedamage.h"

#include "pagefileformat.h"

#include <cstring>

namespace PageFile {

PageReadResult damaged(qint64 offset, const QString &reason)
{
    PageReadResult result;
    result.status = PageReadResult::Damaged;
    result.damageOffset = offset;
    result.reason = reason;
    return result;
}

QString describeDamage(Damage damage, quint32 value)
{
    switch (damage) {
    case Damage::None:
        break;
    case Damage::CutOff:
        return QStringLiteral("ends inside a record");
    case Damage::CountPastEnd:
        return QStringLiteral("holds a count (%1) that runs past its end").arg(value);
    case Damage::OddCount:
        return QStringLiteral("holds a text of an odd number of bytes (%1)").arg(value);
    case Damage::NoRecord:
        // Two hex digits, padded with 0: the value 10 gives 0x0a.
        return QStringLiteral("holds a byte (0x%1) that starts no record")
            .arg(value, 2, 16, QLatin1Char('0'));
    }
    return QString();
}

PageReadResult headerDamage(QByteArrayView bytes)
{
    const qint64 versionOffset = HeaderSize - 1;
    const qint64 size = qMin(qint64(bytes.size()), qint64(HeaderSize));
    if (size == 0) {
        return damaged(0, QStringLiteral("is empty"));
    }
    // Compares only the bytes there are, without the version: a file of just "TAV" passes here and
    // is reported as too short below.
    if (std::memcmp(bytes.data(), Header, size_t(qMin(size, versionOffset))) != 0) {
        return damaged(0, QStringLiteral("does not start as a page file does"));
    }
    if (size < HeaderSize) {
        return damaged(size, QStringLiteral("is too short to be a page file"));
    }
    // The bytes before it matched, so only the version is left to differ.
    return damaged(versionOffset,
                   QStringLiteral("is of format version %1, which this program does not know")
                       .arg(int(uchar(bytes.at(versionOffset)))));
}

} // namespace PageFile
