#ifndef TAVRO_H
#define TAVRO_H

#include "pagesession.h"
#include "tavrobuttons.h"
#include "tavroclipboardactions.h"
#include "tavroexportactions.h"
#include "tavrofind.h"
#include "tavrohistoryactions.h"
#include "tavromemoaction.h"
#include "tavropageboxes.h"
#include "tavropagecommands.h"
#include "tavroprintaction.h"
#include "tavrosessionnotices.h"
#include "tavrotabwidget.h"
#include "tavrowidget.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QAction;
class QActionGroup;
class QCloseEvent;
class QMenu;
QT_END_NAMESPACE

class TavroLockKeeper;
class TavroPageTabs;
class TavroStatus;
class TavroViewOptions;
class TavroWritingSize;

// The main window: the menu and button tool bars and one tab per page of its page session,
// whose one document always holds the page on the current tab. The window shows the
// session's pages and asks it to act; the page set's rules are the session's.
class Tavro : public QMainWindow
{
    Q_OBJECT

public:
    explicit Tavro(QWidget *parent = nullptr, const char *name = nullptr);
    ~Tavro() override;

    // The window on the user's pages, holding their folder's lock; null, after a box that
    // says so and names the holder, when another running program has the same pages open.
    // When the lock cannot be taken yet, the pages are read-only until it can.
    static std::unique_ptr<Tavro> open();

    // The tab of page n, made for a new page after the last when n is the page count.
    TavroWidget *addPage(int n);
    void setPageSize(TavroWidget *page, int h);
    // Page n's file from the document, and the document from page n's file.
    StoreResult savePage(int n) { return m_session->savePage(n); }
    void loadPage(int n) { m_session->loadPage(n); }

    // The pages, their files, editors and autosave.
    PageSession *session() const { return m_session.get(); }
    TavroDocument *document() const { return m_session->document(); }
    TavroWidget *currentPage() const { return m_currentPage; }
    int pageCount() const { return m_session->pageCount(); }
    TavroTabWidget *tabs() const { return m_tabs; }
    // The title and the status bar.
    TavroStatus *status() const { return m_status; }
    // The "Edit" menu's entries; they act on the current page's history.
    QAction *undoAction() const { return m_history->undoAction(); }
    QAction *redoAction() const { return m_history->redoAction(); }
    // Cut, Copy, Paste, Delete and Select All on the current page's selection.
    TavroClipboardActions *clipboardActions() const { return m_clipboard; }
    // The page and memo files of the home folder the window was opened on.
    const PageStore &store() const { return m_session->store(); }
    // Keeps the page in the document in its file while it is being written.
    PageAutosaver *autosaver() const { return m_session->autosaver(); }
    // Find by drawing: the find bar, its actions and the search over the pages.
    TavroFind *find() const { return m_find.get(); }
    // Opens the memo dialog; its timing can be set.
    TavroMemoAction &memoAction() { return m_memo; }
    // "Print…", with its printer seam.
    const TavroPrintAction &printAction() const { return m_print; }
    // The "View" menu's options, which every page is shown with.
    TavroViewOptions *viewOptions() const { return m_viewOptions; }
    // The folder's lock as open() took it; tries it again while it is not taken.
    TavroLockKeeper *lockKeeper() const { return m_lockKeeper; }
    // The height new glyphs are scaled against, on every page.
    TavroWritingSize *writingSize() const { return m_writingSize; }
    // Picks the folder that "Save Elsewhere" writes the pages into; a file dialog unless
    // set (tests set it). An empty answer writes nothing.
    using FolderPicker = TavroSessionNotices::FolderPicker;
    void setFolderPicker(FolderPicker picker) { m_notices->setFolderPicker(std::move(picker)); }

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
    // The page shown or every page on a printer the print dialog chooses.
    void slotPrint();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void connectSession();

    // The session shows page n now.
    void showSessionPage(int n);
    // A switch the session refused, since the page shown could not be saved: it stays.
    void stayOnPage(const StoreResult &saved);

    // After the current page has changed, or its number, size or the page count: the size
    // mark, the title and the status bar follow it, and it takes the keyboard.
    void followCurrentPage();
    // Undo and Redo act on the current page's history.
    void followCurrentHistory();
    // Tells the status bar how a save of page n went, when n is the page shown.
    void reportSave(int n, const StoreResult &result);

    // First, so that it goes last: the pages' widgets use its document and editors.
    std::unique_ptr<PageSession> m_session;
    TavroPageBoxes m_boxes { this };
    TavroPageCommands m_commands { m_session.get(), m_boxes };
    TavroMemoAction m_memo { this };
    std::unique_ptr<TavroExportActions> m_exports;
    TavroPrintAction m_print { this, m_session.get() };
    TavroViewOptions *m_viewOptions = nullptr;
    TavroHistoryActions *m_history = nullptr;
    TavroClipboardActions *m_clipboard = nullptr;
    // Goes before the session, whose pages it follows.
    std::unique_ptr<TavroFind> m_find;
    // Null for a moment while the page shown is being deleted.
    QPointer<TavroWidget> m_currentPage;
    // Goes before the session, whose editors the pages use.
    std::unique_ptr<TavroPageTabs> m_pageTabs;
    TavroTabWidget *m_tabs = nullptr;
    std::unique_ptr<TavroButtons> m_buttons;
    // The size entries; the one marked is the current page's character height.
    QActionGroup *m_sizeGroup = nullptr;
    TavroStatus *m_status = nullptr;
    TavroLockKeeper *m_lockKeeper = nullptr;
    TavroWritingSize *m_writingSize = nullptr;
    TavroSessionNotices *m_notices = nullptr;
};

#endif // TAVRO_H
