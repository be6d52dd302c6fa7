#ifndef TAVRO_H
#define TAVRO_H

#include "pageautosaver.h"
#include "pagefolderlock.h"
#include "pagestore.h"

#include <QMainWindow>
#include <QSet>

#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QAction;
class QActionGroup;
class QCloseEvent;
class QMenuBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QUndoGroup;
QT_END_NAMESPACE

class TavroDocument;
class TavroStatus;
class TavroWidget;

// The main window: the menu and button tool bars, one tab per page, and the one document,
// which always holds the page on the current tab. Every other page lives in its file.
class Tavro : public QMainWindow
{
    Q_OBJECT

public:
    explicit Tavro(QWidget *parent = nullptr, const char *name = nullptr);
    ~Tavro() override;

    // The window on the user's pages, holding their folder's lock; null, after a box that
    // says so, when another running program has the same pages open.
    static std::unique_ptr<Tavro> open();

    TavroWidget *addPage(int n);
    void setPageSize(TavroWidget *page, int h);
    StoreResult savePage(int n);
    void loadPage(int n);

    TavroDocument *document() const { return m_document.get(); }
    TavroWidget *currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    QTabWidget *tabs() const { return m_tabs; }
    // The title and the status bar.
    TavroStatus *status() const { return m_status; }
    // The "Edit" menu's entries; they act on the current page's history.
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }
    // The page and memo files of the home folder the window was opened on.
    const PageStore &store() const { return m_store; }
    // Keeps the page in the document in its file while it is being written.
    PageAutosaver *autosaver() const { return m_autosaver.get(); }

public slots:
    void slotPoint();
    void slotPointSelected();
    void slotSizeSelected(QAction *action);
    void slotTabChanged(QWidget *page);
    void slotMemo();
    void slotPng();
    void slotNewPage();
    void slotDeletePage();
    void slotClear();
    // The tab after or before the current one, the last one following the first.
    void slotNextPage();
    void slotPreviousPage();
    // Every page, in tab order, into one PDF file that a file dialog names.
    void slotPdf();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QToolButton *addToolButton(QToolBar *toolBar, const QString &iconName, const QString &toolTip);
    // After the current page has changed, or its number, size or the page count: the size
    // mark, the title and the status bar follow it, and it takes the keyboard.
    void followCurrentPage();
    // Tells the status bar how a save of page n went, when n is the page shown.
    void reportSave(int n, const StoreResult &result);
    // Autosave of the page in the document, and the edits of a page that it follows.
    void startAutosave();
    void watchForChanges(TavroWidget *page);
    // Runs the modal "Are you sure?" box; true only for Ok.
    bool confirm(const QString &caption);
    // Pages whose file was not read whole (tavro_damage.cpp). Tells once, in a box that
    // does not hold up the window, what was wrong with page n's file and what is done.
    void tellReadProblem(int n, const PageReadResult &result);
    // Makes the current page read-only while its file cannot be read, and says so in the
    // status bar.
    void followReadState();
    // True when page n's file could not be read at all: the page is never saved.
    bool isUnreadable(int n) const;
    // Asks before the current page is deleted; a page whose file could not be read asks in
    // words of its own, since deleting it removes a file that nobody has seen.
    bool confirmDeletePage();
    // Tells that page n could not be saved and why, and what follows from that, if anything.
    void warnSaveFailed(int n, const StoreResult &result, const QString &consequence = QString());
    // Asks whether to close although page n could not be saved; true for Ok.
    bool confirmCloseUnsaved(int n, const StoreResult &result);
    // After page i of oldCount pages has been deleted: moves the files of the later pages
    // down by one, or removes page i's files when it was the last page.
    void removePageFiles(int i, int oldCount);
    // Numbers the pages and labels their tabs 0, 1, 2, ... in tab order.
    void renumberPages();
    // The "Edit" menu with Undo and Redo, which follow the current page's history, and
    // their tool buttons.
    void addEditMenu(QMenuBar *menuBar);
    void addHistoryButtons(QToolBar *toolBar);
    // Makes the current page's history the one Undo and Redo act on.
    void followCurrentHistory();
    // Adds a new page's history to the ones Undo and Redo may act on.
    void addHistory(TavroWidget *page);
    // Undo and Redo say what they would do on the current page, and are enabled when
    // there is something to do.
    void updateHistoryActions();

    PageStore m_store;
    // Held for the window's life when open() made it; see open().
    std::unique_ptr<PageFolderLock> m_lock;
    std::unique_ptr<TavroDocument> m_document;
    std::unique_ptr<PageAutosaver> m_autosaver;
    TavroWidget *m_currentPage = nullptr;
    // Owns the page widgets, in tab order; erasing one destroys its widget.
    std::vector<std::unique_ptr<TavroWidget>> m_pages;
    int m_pageCount = 0;
    QTabWidget *m_tabs = nullptr;
    // Holds every page's history; the active one is the current page's.
    QUndoGroup *m_histories = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QToolButton *m_spaceButton = nullptr;
    QToolButton *m_backspaceButton = nullptr;
    QToolButton *m_deleteLineButton = nullptr;
    QToolButton *m_enterButton = nullptr;
    QToolButton *m_pointButton = nullptr;
    QToolButton *m_twoLineButton = nullptr;
    // The size entries; the one marked is the current page's character height.
    QActionGroup *m_sizeGroup = nullptr;
    TavroStatus *m_status = nullptr;
    // Set while the current page is being deleted: its last save goes to a file that the
    // deletion replaces or removes, so a failure there is not worth a warning.
    bool m_deletingPage = false;
    // The read problems told so far, so that each is told once.
    QSet<QString> m_toldReadProblems;
};

#endif // TAVRO_H
