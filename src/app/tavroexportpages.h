#ifndef TAVROEXPORTPAGES_H
#define TAVROEXPORTPAGES_H

#include "tavrodocument.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

class PageSession;

// Every page of the session, in order, for a PDF or a print of them all, gathered as
// tavro-export gathers them. A page of which nothing can be read would come out as a blank
// page that looks like an empty one, so it is left out only when the user agrees: a box
// titled `title` (object name `boxName`) names each such page and the reason, then asks
// question("that page") or question("those pages"). None when the user declined.
std::optional<QList<TavroDocument>>
gatherExportPages(QWidget *window, const PageSession &session, const QString &title,
                  const char *boxName, const std::function<QString(const QString &)> &question);

#endif // TAVROEXPORTPAGES_H
