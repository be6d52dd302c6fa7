#ifndef RESOURCE_H
#define RESOURCE_H

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's pictures, found by name ("tavro/point"). They are drawn as SVG, so they are
// sharp at every size and screen scale. An unknown name gives a null picture.
class Resource
{
public:
    Resource() = delete;

    // An icon that renders the picture afresh for every size and device pixel ratio asked.
    static QIcon loadIcon(const QString &name);
    // The picture at its design size of 24 x 24 device-independent pixels, rendered for the
    // application's device pixel ratio.
    static QPixmap loadPixmap(const QString &name);
    // The resource path that holds the picture of name, empty when there is none.
    static QString findPixmap(const QString &name);
};

#endif // RESOURCE_H
