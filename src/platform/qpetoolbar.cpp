/*
 * Sets up a tool bar that docks itself in its main window and keeps its stretch setting in its
 * size policy alone.
 */
#include "qpetoolbar.h"

#include <QMainWindow>

QPEToolBar::QPEToolBar(QMainWindow *parent)
    : QToolBar(parent)
{
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Without a main window the bar is left unplaced.
    if (parent) {
        parent->addToolBar(this);
    }
}

void QPEToolBar::setHorizontalStretchable(bool on)
{
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(on ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    setSizePolicy(policy);
}

bool QPEToolBar::isHorizontalStretchable() const
{
    return sizePolicy().horizontalPolicy() == QSizePolicy::Expanding;
}
