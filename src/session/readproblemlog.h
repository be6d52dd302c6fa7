#ifndef READPROBLEMLOG_H
#define READPROBLEMLOG_H

#include "pagereadresult.h"

#include <QSet>
#include <QString>

// The read problems of page files told so far, so that each is told once: the same file
// with the same fault at the same place is not told again when its page is loaded anew.
class ReadProblemLog
{
public:
    // True the first time this problem of the file at path is noted; false afterwards and
    // for a file that may simply be replaced (nothing to tell).
    bool noteFirst(const QString &path, const PageReadResult &result);

private:
    QSet<QString> m_told;
};

#endif // READPROBLEMLOG_H
