#ifndef TAVROFIND_H
#define TAVROFIND_H

#include "pagefind.h"

#include <QObject>
#include <QPointer>

QT_BEGIN_NAMESPACE
class QAction;
class QMenuBar;
class QToolBar;
QT_END_NAMESPACE

class Tavro;
class TavroFindBar;
class TavroWidget;

// Find by drawing in the window: "Find…" opens the find bar under the tool bar, whose pad
// takes the word to find; the pages' search runs as the word is written and as the pages
// change. Find Next and Find Previous go from match to match over every page in page order,
// wrapping at the ends: the match's page is shown, scrolled to it, with the match selected.
// Every match on the page shown is highlighted while the bar is open.
class TavroFind : public QObject
{
    Q_OBJECT

public:
    // The window owns it, and the actions and the bar; it must go before the window's
    // session.
    explicit TavroFind(Tavro *window);
    ~TavroFind() override;

    QAction *findAction() const { return m_findAction; }
    QAction *findNextAction() const { return m_findNextAction; }
    QAction *findPreviousAction() const { return m_findPreviousAction; }
    TavroFindBar *bar() const { return m_bar; }
    PageFind *pageFind() const { return m_find; }

    // The entries join the "Edit" menu of menuBar.
    void addMenuEntries(QMenuBar *menuBar);

    // Opens the bar with the keyboard in it; closing it gives the page the keyboard.
    void open();
    void close();
    bool isOpen() const { return m_open; }

    void findNext() { step(+1); }
    void findPrevious() { step(-1); }

private:
    // Goes to the match after (+1) or before (-1) the page's selection, or its cursor.
    void step(int direction);
    void goTo(const InkMatch &match);
    // The number of the match that is the page's selection, from 0; -1 when none is.
    int selectedMatch() const;
    // The bar's words and the page's highlights, for the matches as they are now.
    void showMatches();
    void highlightShownPage();

    Tavro *const m_window;
    PageFind *m_find = nullptr;
    QToolBar *m_toolBar = nullptr;
    TavroFindBar *m_bar = nullptr;
    QAction *m_findAction = nullptr;
    QAction *m_findNextAction = nullptr;
    QAction *m_findPreviousAction = nullptr;
    bool m_open = false;
    // The page whose highlights were set last.
    QPointer<TavroWidget> m_highlighted;
};

#endif // TAVROFIND_H
