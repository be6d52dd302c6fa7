#ifndef PAGEREADRESULT_H
#define PAGEREADRESULT_H

#include <QString>

// How the read of a page file went. Only a Complete or a Missing file may be written over
// without a copy: a Damaged one still holds bytes that the page does not, and an Unreadable
// one was never seen at all.
struct PageReadResult
{
    enum Status {
        Complete, // every byte of the file is in the page
        Damaged, // the file was read up to damageOffset; what follows is not in the page
        Unreadable, // the file is there but none of it could be read
        Missing // there is no file: the page is new
    };

    Status status = Missing;
    // The byte offset in the file at which the damage was found; -1 unless Damaged.
    qint64 damageOffset = -1;
    // What was wrong, in words that follow "the file" in a message ("ends inside a record",
    // "is a folder", "cannot be opened (Permission denied)"); empty for Complete and Missing.
    QString reason;

    // A page file starts with a header of this many bytes; damage found within it means the
    // file is not a page file at all.
    static constexpr qint64 HeaderBytes = 15;

    bool isComplete() const { return status == Complete; }
    // True when the file is there but none of its characters could be read: it could not be
    // opened, or its header is not a page file's.
    bool readNothing() const
    {
        return status == Unreadable || (status == Damaged && damageOffset < HeaderBytes);
    }
    // True when nothing of the file is lost by writing a page over it.
    bool mayReplace() const { return status == Complete || status == Missing; }
};

#endif // PAGEREADRESULT_H
