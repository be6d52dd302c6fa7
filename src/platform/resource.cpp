#include "resource.h"

#include "paletteiconengine.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

// The pictures are compiled into the static library; registering them here makes them
// available to every program and test that links it. Q_INIT_RESOURCE has to be used at
// global scope, outside any namespace.
static void registerPictures()
{
    Q_INIT_RESOURCE(tavroicons);
}

namespace {

const int DesignSize = 24;

void ensurePicturesRegistered()
{
    static const bool registered = (registerPictures(), true);
    Q_UNUSED(registered)
}

} // namespace

QString Resource::findPixmap(const QString &name)
{
    ensurePicturesRegistered();
    const QString path = QLatin1String(":/pics/") + name + QLatin1String(".svg");
    return QFile::exists(path) ? path : QString();
}

QIcon Resource::loadIcon(const QString &name)
{
    const QString path = findPixmap(name);
    // The engine draws the picture as designed on a light palette, and in the palette's
    // text colour on a dark one.
    return path.isEmpty() ? QIcon() : QIcon(new PaletteIconEngine(path));
}

QPixmap Resource::loadPixmap(const QString &name)
{
    const QString path = findPixmap(name);
    if (path.isEmpty()) {
        return QPixmap();
    }
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        return QPixmap();
    }
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const int side = int(std::ceil(DesignSize * ratio));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}
