/*
 * Draws an SVG icon whose ink follows the application's palette. When button text is lighter than
 * the button, pixmap() puts the text colour into the SVG source and renders that; otherwise an
 * ordinary QIcon of the same path supplies the picture. paint() goes through pixmap() too, and the
 * palette is read anew each time, so a changed palette shows at the next painting.
 */
#include "paletteiconengine.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// The designed ink, as the pictures declare it on their root element.
const QByteArray DesignedInk("color=\"#303030\"");

} // namespace

PaletteIconEngine::PaletteIconEngine(const QString &svgPath)
    : m_path(svgPath)
    , m_designed(svgPath)
{
    QFile file(svgPath);
    // The pictures are a few hundred bytes of the program's own resources.
    if (file.open(QIODevice::ReadOnly)) {
        m_svg = file.read(64 * 1024);
    }
}

// An invalid colour means the picture stays as designed. White text on a #303030 button has
// lightness 255 against 48, so white is returned; black text on a light button gives the invalid
// colour.
QColor PaletteIconEngine::inkColor(QIcon::Mode mode)
{
    const QPalette palette = QGuiApplication::palette();
    const QPalette::ColorGroup group
        = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
    const QColor text = palette.color(group, QPalette::ButtonText);
    const QColor button = palette.color(group, QPalette::Button);
    return text.lightness() > button.lightness() ? text : QColor();
}

QPixmap PaletteIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    const QColor ink = inkColor(mode);
    if (!ink.isValid() || !m_svg.contains(DesignedInk) || size.isEmpty()) {
        return m_designed.pixmap(size, 1.0, mode, state);
    }
    // The replacement works on a copy, so m_svg keeps the designed ink for the next search.
    QByteArray svg = m_svg;
    svg.replace(DesignedInk, "color=\"" + ink.name().toLatin1() + '"');
    QSvgRenderer renderer(svg);
    QPixmap pixmap(size);
    // A new pixmap's content is undefined until filled.
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return pixmap;
}

void PaletteIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                              QIcon::State state)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // Renders in device pixels: a 16 by 16 rect at ratio 2 asks for 32 by 32, and setting the
    // ratio afterwards makes that cover 16 by 16 again.
    QPixmap picture = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
    picture.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, picture);
}

QSize PaletteIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return m_designed.actualSize(size, mode, state);
}

QIconEngine *PaletteIconEngine::clone() const
{
    return new PaletteIconEngine(*this);
}

QString PaletteIconEngine::key() const
{
    return QStringLiteral("PaletteIconEngine");
}

bool PaletteIconEngine::isNull()
{
    return m_designed.isNull();
}
