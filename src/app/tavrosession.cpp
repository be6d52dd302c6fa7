#include "tavrosession.h"

#include "filestatus.h"
#include "tavro.h"
#include "tavropaths.h"
#include "tavrotabwidget.h"
#include "tavrowidget.h"

#include <QSettings>

namespace {

const QString GeometryKey = QStringLiteral("window/geometry");
const QString PageKey = QStringLiteral("window/page");

} // namespace

QString TavroSession::settingsPath()
{
    return homeFolder() + QLatin1String("/.config/tavro/tavro.conf");
}

bool TavroSession::settingsFileIsWritable()
{
    // QSettings writes through a link and replaces whatever it leads to (a root run on a
    // planted link replaces any file): the settings go only into a regular file or a new one.
    const FileStatus entry = FileStatus::ofEntry(settingsPath());
    return !entry.isLink && (!entry.exists() || entry.kind == FileStatus::Regular);
}

bool TavroSession::save(const Tavro &window)
{
    if (!settingsFileIsWritable()) {
        return false;
    }
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setValue(GeometryKey, window.saveGeometry());
    settings.setValue(PageKey, window.currentPage()->pageNumber());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool TavroSession::restoreGeometry(Tavro &window)
{
    const QSettings settings(settingsPath(), QSettings::IniFormat);
    const QByteArray geometry = settings.value(GeometryKey).toByteArray();
    // restoreGeometry() checks the record and fits it to the screens there are now.
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

void TavroSession::restorePage(Tavro &window)
{
    const QSettings settings(settingsPath(), QSettings::IniFormat);
    bool isNumber = false;
    const int page = settings.value(PageKey).toInt(&isNumber);
    // Tab index and page number are one and the same.
    if (isNumber && page > 0 && page < window.tabs()->count()) {
        window.tabs()->setCurrentIndex(page);
    }
}
