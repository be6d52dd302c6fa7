#ifndef PAGEDAMAGE_H
#define PAGEDAMAGE_H

#include "pagereadresult.h"

#include <QByteArrayView>
#include <QString>

namespace PageFile {

// What the reader found wrong with bytes that no writer would have made. The reader goes on
// as its rules say; decode() tells the first of these, so that a page file that was not read
// whole is not written over with less.
enum class Damage {
    None,
    CutOff, // the bytes end inside a record
    CountPastEnd, // a count asks for more bytes than are left
    OddCount, // a string count that is odd: its last byte is dropped
    NoRecord, // a byte where a record should start is no kind marker: the page ends there
};

// The first damage found in a page, kept across the pieces it is read in.
struct DamageNote
{
    Damage kind = Damage::None;
    qint64 offset = -1;
    quint32 value = 0;
};

// A Damaged result at offset, for the reason in words.
PageReadResult damaged(qint64 offset, const QString &reason);
// The words for a damage and the value at fault.
QString describeDamage(Damage damage, quint32 value);
// Why bytes that do not start with the header are no page file.
PageReadResult headerDamage(QByteArrayView bytes);

} // namespace PageFile

#endif // PAGEDAMAGE_H
