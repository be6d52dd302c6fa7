#ifndef PAGERECORDS_H
#define PAGERECORDS_H

#include "tavrochar.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The records of a page file without the file: the bytes save() writes for characters, and
// the characters load() reads from bytes, through the page file's own writer and reader
// (pagefile.cpp), for data that holds records and does not come from a file.
namespace PageRecords {

// Appends the records of the characters from .. from + count - 1 (all from `from` on for a
// count of -1) to bytes; a character of unknown kind has none.
void append(QByteArray &bytes, const QList<TavroChar> &characters, qsizetype from = 0,
            qsizetype count = -1);

struct Read
{
    QList<TavroChar> characters;
    // The offset in the records at which the first damage was found, and what it was, in
    // words that follow "the data" ("ends inside a record"); -1 and empty when none was.
    qint64 damageOffset = -1;
    QString damage;

    bool isComplete() const { return damageOffset < 0; }
};

// Reads records as load() reads those of a file, with its checks: no count can ask for more
// bytes than the records still hold. Reading stops at the first damage, and before a
// character beyond maximumCharacters, which counts as damage too.
Read read(QByteArrayView records, qsizetype maximumCharacters);

} // namespace PageRecords

#endif // PAGERECORDS_H
