#ifndef TAVROMAINMENU_H
#define TAVROMAINMENU_H

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QActionGroup;
class QMenu;
class QMenuBar;
QT_END_NAMESPACE

class Tavro;

// The entries of the window's one "Menu" popup, each with its keys, wired to the window's
// slots.
class TavroMainMenu
{
public:
    TavroMainMenu() = delete;

    // The menu tool bar, fixed in place on the top row, holding the menu bar with its one
    // "Menu" popup; returns the menu bar.
    static QMenuBar *addMenuBar(Tavro *window);
    // Fills menu; returns the size entries, of which the one marked is the current page's
    // character height.
    static QActionGroup *build(Tavro *window, QMenu *menu);

private:
    static QActionGroup *addSizeMenu(Tavro *window, QMenu *menu);
};

#endif // TAVROMAINMENU_H
