#ifndef PALETTEICONENGINE_H
#define PALETTEICONENGINE_H

#include <QByteArray>
#include <QIcon>
#include <QIconEngine>
#include <QString>

// A tool-button picture that follows the palette: its ink (what the SVG draws in
// currentColor, dark grey as designed) becomes the palette's button text colour when that
// is lighter than the button, so that a dark theme gets light pictures. On a light palette
// it is the designed picture, pixel for pixel. The palette is read at every paint, so a
// change of theme shows at the next repaint.
class PaletteIconEngine : public QIconEngine
{
public:
    explicit PaletteIconEngine(const QString &svgPath);

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;

    // The colour the ink takes for mode on the application's palette, or an invalid colour
    // when the picture is drawn as designed.
    static QColor inkColor(QIcon::Mode mode);

private:
    PaletteIconEngine(const PaletteIconEngine &) = default;

    QString m_path;
    QByteArray m_svg;
    // The picture as designed, through Qt's own SVG icon engine.
    QIcon m_designed;
};

#endif // PALETTEICONENGINE_H
