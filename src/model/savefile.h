#ifndef SAVEFILE_H
#define SAVEFILE_H

#include <QSaveFile>

// Completes an atomic write: the new content replaces the old file only when every byte of
// it reached the disk. QSaveFile::commit() (Qt 6.4) does not look at the result of its own
// final flush, so a write failing there (a full disk, a file-size limit) would still put a
// cut-off file in place of the good one; flushing first makes that failure count.
inline bool commitSaveFile(QSaveFile &file)
{
    if (!file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

#endif // SAVEFILE_H
