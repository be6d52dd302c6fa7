/*
 * Recognises a repeated read problem by looking up its text key in a set.
 */
#include "readproblemlog.h"

bool ReadProblemLog::noteFirst(const QString &path, const PageReadResult &result)
{
    if (result.mayReplace()) {
        return false;
    }
    // The line breaks keep a reason's last digits apart from the offset.
    const QString problem = path + QLatin1Char('\n') + result.reason + QLatin1Char('\n')
        + QString::number(result.damageOffset);
    if (m_told.contains(problem)) {
        return false;
    }
    m_told.insert(problem);
    return true;
}
