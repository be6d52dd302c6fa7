#ifndef QPETOOLBAR_H
#define QPETOOLBAR_H

#include <QToolBar>

QT_BEGIN_NAMESPACE
class QMainWindow;
QT_END_NAMESPACE

// A tool bar of a handheld program's main window. It places itself in the window's top
// area when it is made. A handheld's tool bars are fixed, so it offers no context menu for
// hiding tool bars: with it, a stray right-click could hide the buttons for good.
class QPEToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit QPEToolBar(QMainWindow *parent);

    // A stretchable tool bar gives the room it does not need to its expanding widgets (the
    // menu bar in it) instead of leaving it to the tool bar next to it.
    void setHorizontalStretchable(bool on);
    bool isHorizontalStretchable() const;
};

#endif // QPETOOLBAR_H
