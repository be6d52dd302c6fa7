#ifndef TAVROHISTORYACTIONS_H
#define TAVROHISTORYACTIONS_H

#include <QObject>

#include <functional>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QUndoGroup;
class QWidget;
QT_END_NAMESPACE

class PageEditor;
class TavroWidget;

// Undo and Redo: the "Edit" menu and its tool buttons act on the history of the page shown;
// every page keeps its own for as long as it exists.
class TavroHistoryActions : public QObject
{
    Q_OBJECT

public:
    // The actions belong to window, which also carries their keys; currentPage gives the
    // page shown (null while there is none).
    TavroHistoryActions(QWidget *window, std::function<TavroWidget *()> currentPage);

    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }

    // Adds the "Edit" menu and returns it.
    QMenu *addMenu(QMenuBar *menuBar);
    void addButtons(QToolBar *toolBar);
    // Follows the changes of a new page's glyph waiting, for Undo and Redo while it is shown.
    void addHistory(PageEditor *editor);
    // Makes this page's history the one Undo and Redo act on.
    void follow(PageEditor *editor);
    // Undo and Redo say what they would do on the page shown, and are enabled when there is
    // something to do.
    void update();

private:
    std::function<TavroWidget *()> m_currentPage;
    QWidget *m_window;
    // Holds every page's history; the active one is the current page's.
    QUndoGroup *m_histories = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
};

#endif // TAVROHISTORYACTIONS_H
