#include "tavro.h"

#include "pageeditor.h"
#include "qpetoolbar.h"
#include "resource.h"
#include "tavrohelpmenu.h"
#include "tavrohistoryactions.h"
#include "tavrokeyboardreturn.h"
#include "tavrolockkeeper.h"
#include "tavromainmenu.h"
#include "tavropagetabs.h"
#include "tavrosessionnotices.h"
#include "tavrostatus.h"
#include "tavrotabbar.h"
#include "tavrotabwidget.h"
#include "tavroviewoptions.h"
#include "tavrowidget.h"
#include "tavrowritingsize.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

Tavro::Tavro(QWidget *parent, const char *name)
    : QMainWindow(parent)
    , m_session(std::make_unique<PageSession>())
{
    if (name) {
        setObjectName(QString::fromLatin1(name));
    }

    QMenuBar *const menuBar = TavroMainMenu::addMenuBar(this);
    m_sizeGroup = TavroMainMenu::build(this, menuBar->actions().constFirst()->menu());
    m_history = new TavroHistoryActions(this, [this] { return m_currentPage; });
    QMenu *const editMenu = m_history->addMenu(menuBar);
    m_clipboard = new TavroClipboardActions(this, [this] { return m_currentPage; });
    m_clipboard->addToMenu(editMenu);
    m_viewOptions = new TavroViewOptions(this);
    m_viewOptions->addMenu(menuBar);
    (new TavroHelpMenu(this))->addMenu(menuBar);
    // Escape in a menu, or a closed dialog, leaves the next key to the page.
    new TavroKeyboardReturn(this, [this]() -> QWidget * { return m_currentPage; });

    // Tool bars are fixed in place, as the menu tool bar is.
    auto *buttonToolBar = new QPEToolBar(this);
    buttonToolBar->setMovable(false);
    m_buttons = std::make_unique<TavroButtons>(buttonToolBar);
    m_history->addButtons(buttonToolBar);
    // The find bar opens under the tool bars.
    m_find = std::make_unique<TavroFind>(this);
    m_find->addMenuEntries(menuBar);

    m_tabs = new TavroTabWidget(this);
    // A click on a tab leaves the keyboard with the page, so the next key writes on it.
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(m_tabs);
    m_writingSize = new TavroWritingSize(this, m_tabs);
    editMenu->addSeparator();
    m_writingSize->addTo(editMenu);
    m_status = new TavroStatus(this);
    m_exports = std::make_unique<TavroExportActions>(this, m_session.get(), m_status);
    m_lockKeeper = new TavroLockKeeper(m_session.get(), this);
    connect(m_lockKeeper, &TavroLockKeeper::stateChanged, this, [this] {
        // Read-only until now, the page is as its file.
        if (m_session->isWritable()) {
            m_status->showSaved();
        }
        followCurrentPage();
    });
    setWindowIcon(Resource::loadIcon(QStringLiteral("tavro/tavro")));

    m_pageTabs
        = std::make_unique<TavroPageTabs>(m_tabs, m_session.get(), [this](TavroWidget *page) {
              setPageSize(page, 16);
              page->setPageOptions(m_viewOptions->options());
              m_writingSize->applyTo(page);
              m_buttons->connectPage(page);
              connect(page, &TavroWidget::pointSelected, this, &Tavro::slotPointSelected);
              m_history->addHistory(page->editor());
              m_clipboard->addEditor(page->editor());
          });
    connectSession();
    m_notices = new TavroSessionNotices(this, m_session.get(), m_boxes, m_status);
    connect(m_viewOptions, &TavroViewOptions::optionsChanged, this,
            [this](const PageOptions &options) {
                for (int n = 0; n < pageCount(); ++n) {
                    m_pageTabs->page(n)->setPageOptions(options);
                }
            });
    // Page 0 always exists; further pages follow for as long as their files do. The first
    // missing number ends the search, so files with higher numbers stay unseen.
    m_session->open();
    showSessionPage(m_session->currentPage());

    connect(m_buttons->pointButton(), &QToolButton::clicked, this, &Tavro::slotPoint);
    // The one path of a tab change: the session saves the page left and loads the one
    // chosen, or refuses; what the window shows follows from its answer.
    connect(m_tabs, &TavroTabWidget::currentChanged, this,
            [this](int index) { slotTabChanged(m_tabs->widget(index)); });
}

Tavro::~Tavro()
{
    // Destroying the page widgets takes their tabs away; that must not run the tab change.
    disconnect(m_tabs, nullptr, this, nullptr);
    disconnect(m_session.get(), nullptr, this, nullptr);
    m_pageTabs.reset();
    // Undo and Redo stop following a history before the session's editors take them away.
    delete m_history;
    m_history = nullptr;
    // Then the session, while the window is still whole: what its editors tell as they go
    // reaches the window's own objects.
    m_session.reset();
}

std::unique_ptr<Tavro> Tavro::open()
{
    const QString folder = PageStore().pageFolder();
    auto lock = std::make_unique<PageFolderLock>(folder);
    const PageFolderLock::Attempt attempt = lock->tryAcquire();
    if (attempt.outcome == PageFolderLock::HeldElsewhere) {
        TavroPageBoxes(nullptr).tellOpenElsewhere(folder, attempt.reason);
        return nullptr;
    }
    auto window = std::make_unique<Tavro>();
    window->m_session->holdLock(std::move(lock));
    window->m_lockKeeper->start(attempt);
    return window;
}

void Tavro::connectSession()
{
    PageSession *const session = m_session.get();
    connect(session, &PageSession::currentPageChanged, this, &Tavro::showSessionPage);
    connect(session, &PageSession::pageSaved, this, &Tavro::reportSave);
    // The autosaver's word on the page shown.
    connect(session, &PageSession::saveStateChanged, this,
            [this](int n, bool saved, const QString &reason) {
                if (m_currentPage && m_currentPage->pageNumber() == n) {
                    m_status->showSaveState(saved, reason);
                }
            });
}

TavroWidget *Tavro::addPage(int n)
{
    if (n == pageCount()) {
        m_session->addPage();
    }
    return m_pageTabs->page(n);
}

void Tavro::showSessionPage(int n)
{
    m_pageTabs->showPage(n);
    m_currentPage = m_pageTabs->page(n);
    m_currentPage->setCursorAt(0, 0);
    // Just loaded from its file.
    m_status->showSaved();
    followCurrentPage();
    // A damaged file is not what the page shows until the page is saved.
    const PageReadResult read = m_session->readOf(n);
    if (read.status == PageReadResult::Damaged) {
        m_status->showNotSaved(
            QStringLiteral("its file is damaged at byte %1; the part before it is shown")
                .arg(read.damageOffset));
    }
    followCurrentHistory();
}

void Tavro::stayOnPage(const StoreResult &saved)
{
    {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentWidget(m_currentPage);
    }
    m_currentPage->setFocus();
    const int n = m_currentPage->pageNumber();
    // A folder moved away has a box of its own, with the choices there are.
    if (m_session->folderProblem().isEmpty()) {
        m_boxes.warnSaveFailed(n, store().pagePath(n), saved,
                               QStringLiteral("It stays open, so that nothing of it is lost."));
    }
    followCurrentPage();
    followCurrentHistory();
}

void Tavro::setPageSize(TavroWidget *page, int h)
{
    page->setDimensions(h, h / 4, h / 8);
    m_session->setCharHeight(page->pageNumber(), h);
}

void Tavro::closeEvent(QCloseEvent *event)
{
    event->setAccepted(m_commands.mayClose(m_currentPage));
}

void Tavro::slotTabChanged(QWidget *widget)
{
    auto *const page = qobject_cast<TavroWidget *>(widget);
    if (!page || page == m_currentPage) {
        return;
    }
    // A glyph still waiting on the page being left belongs to that page, not to the one that
    // is loaded into the shared document next.
    m_currentPage->commitPendingGlyph();
    const StoreResult switched = m_session->switchTo(page->pageNumber());
    if (!switched.ok()) {
        stayOnPage(switched);
    }
}

void Tavro::slotNewPage()
{
    m_currentPage->commitPendingGlyph();
    const StoreResult switched = m_session->newPage();
    if (!switched.ok()) {
        stayOnPage(switched);
    }
}

void Tavro::slotDeletePage()
{
    m_commands.deletePage(m_currentPage);
    followCurrentPage();
}

void Tavro::slotClear()
{
    m_commands.clearPage(m_currentPage);
}

void Tavro::slotSizeSelected(QAction *action)
{
    setPageSize(m_currentPage, action->text().toInt());
    followCurrentPage();
}

void Tavro::slotNextPage()
{
    m_pageTabs->showNeighbour(+1);
}

void Tavro::slotPreviousPage()
{
    m_pageTabs->showNeighbour(-1);
}

void Tavro::followCurrentPage()
{
    if (!m_currentPage) {
        return;
    }
    const int height = m_currentPage->charHeight();
    for (QAction *action : m_sizeGroup->actions()) {
        if (action->text().toInt() == height) {
            action->setChecked(true);
        }
    }
    const int n = m_currentPage->pageNumber();
    m_status->showPage(n, pageCount(), height);
    const PageReadResult read = m_session->readOf(n);
    if (read.status == PageReadResult::Unreadable) {
        m_status->showReadOnly(QStringLiteral("its file %1").arg(read.reason));
    } else if (!m_session->isWritable()) {
        m_status->showReadOnly(m_lockKeeper->reason());
    }
    m_currentPage->setFocus();
}

void Tavro::followCurrentHistory()
{
    m_history->follow(m_currentPage->editor());
    m_clipboard->update();
}

void Tavro::reportSave(int n, const StoreResult &result)
{
    if (!m_status || !m_currentPage || m_currentPage->pageNumber() != n) {
        return;
    }
    m_status->showSaveState(result.ok(), result.reason());
}

void Tavro::slotPoint()
{
    m_buttons->pointButton()->setEnabled(false);
    m_currentPage->setPointSelection(true);
}

void Tavro::slotPointSelected()
{
    m_buttons->pointButton()->setChecked(false);
    m_buttons->pointButton()->setEnabled(true);
}

void Tavro::slotMemo()
{
    if (m_currentPage) {
        // Without the folder's lock the memos are as read-only as the pages.
        m_memo.run(m_currentPage, document(),
                   m_session->isWritable() ? QString() : m_lockKeeper->reason());
    }
}

void Tavro::slotPng()
{
    if (m_currentPage) {
        m_exports->exportPng(m_currentPage);
    }
}

void Tavro::slotPdf()
{
    if (m_currentPage) {
        m_exports->exportPdf(m_currentPage);
    }
}

void Tavro::slotPrint()
{
    if (m_currentPage) {
        m_print.print(m_currentPage);
    }
}
