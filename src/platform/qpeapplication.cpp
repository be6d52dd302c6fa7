#include "qpeapplication.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

QPEApplication::QPEApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

void QPEApplication::showMainWidget(QWidget *widget, bool noMaximize)
{
    Q_UNUSED(noMaximize)
    if (!widget) {
        return;
    }
    widget->resize(pageWindowSize(widget->screen()->availableGeometry().size()));
    widget->show();
}

QSize QPEApplication::pageWindowSize(const QSize &available)
{
    const int maxWidth = std::max(available.width() * 9 / 10, 3);
    const int maxHeight = std::max(available.height() * 9 / 10, 4);
    // The 3 : 4 portrait is 3k x 4k for the largest k that fits both ways, at most 160.
    const int k = std::min({ 160, maxWidth / 3, maxHeight / 4 });
    return QSize(3 * k, 4 * k);
}
