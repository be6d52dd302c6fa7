#include "tavro.h"

#include "pageeditor.h"
#include "qpetoolbar.h"
#include "resource.h"
#include "tavrohistoryactions.h"
#include "tavromainmenu.h"
#include "tavropagetabs.h"
#include "tavrostatus.h"
#include "tavrowidget.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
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
    m_history->addMenu(menuBar);

    // Tool bars are fixed in place, as the menu tool bar is.
    auto *buttonToolBar = new QPEToolBar(this);
    buttonToolBar->setMovable(false);
    m_buttons = std::make_unique<TavroButtons>(buttonToolBar);
    m_history->addButtons(buttonToolBar);
    // The find bar opens under the tool bars.
    m_find = std::make_unique<TavroFind>(this);
    m_find->addMenuEntries(menuBar);

    m_tabs = new QTabWidget(this);
    // A click on a tab leaves the keyboard with the page, so the next key writes on it.
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(m_tabs);
    m_status = new TavroStatus(this);
    m_exports = std::make_unique<TavroExportActions>(this, m_session.get(), m_status);
    setWindowIcon(Resource::loadIcon(QStringLiteral("tavro/tavro")));

    m_pageTabs
        = std::make_unique<TavroPageTabs>(m_tabs, m_session.get(), [this](TavroWidget *page) {
              setPageSize(page, 16);
              m_buttons->connectPage(page);
              connect(page, &TavroWidget::pointSelected, this, &Tavro::slotPointSelected);
              m_history->addHistory(page->editor());
          });
    connectSession();
    // Page 0 always exists; further pages follow for as long as their files do. The first
    // missing number ends the search, so files with higher numbers stay unseen.
    m_session->open();
    showSessionPage(m_session->currentPage());

    connect(m_buttons->pointButton(), &QToolButton::clicked, this, &Tavro::slotPoint);
    // The one path of a tab change: the session saves the page left and loads the one
    // chosen, or refuses; what the window shows follows from its answer.
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this](int index) { slotTabChanged(m_tabs->widget(index)); });
}

Tavro::~Tavro()
{
    // Destroying the page widgets takes their tabs away; that must not run the tab change.
    disconnect(m_tabs, nullptr, this, nullptr);
    disconnect(m_session.get(), nullptr, this, nullptr);
    m_pageTabs.reset();
    // The editors' histories leave the Edit menu's group as the session goes, and the group
    // then asks for the current page: the session goes while the window is still whole.
    m_session.reset();
}

std::unique_ptr<Tavro> Tavro::open()
{
    std::unique_ptr<PageFolderLock> lock = PageSession::lockPages();
    if (!lock) {
        TavroPageBoxes(nullptr).tellOpenElsewhere(PageStore().pageFolder());
        return nullptr;
    }
    auto window = std::make_unique<Tavro>();
    window->m_session->holdLock(std::move(lock));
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
    connect(session, &PageSession::readProblem, this, [this](int n, const PageReadResult &read) {
        m_boxes.tellReadProblem(n, m_session->store().pagePath(n), read);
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
    m_boxes.warnSaveFailed(n, store().pagePath(n), saved,
                           QStringLiteral("It stays open, so that nothing of it is lost."));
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
    m_currentPage->commitPendingGlyph();
    const int n = m_currentPage->pageNumber();
    const StoreResult saved = m_session->save();
    if (saved.ok() || m_boxes.confirmCloseUnsaved(n, store().pagePath(n), saved)) {
        event->accept();
    } else {
        event->ignore();
    }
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
    if (pageCount() == 1) {
        return;
    }
    // The commit timer would fire while the box is open anyway; committing first puts the
    // glyph in its page whatever the answer.
    m_currentPage->commitPendingGlyph();
    const int i = m_currentPage->pageNumber();
    if (!m_boxes.confirmDeletePage(i, store().pagePath(i), m_session->readOf(i))) {
        return;
    }
    const StoreResult renumbered = m_session->deletePage(i);
    if (!renumbered.ok()) {
        m_boxes.warnRenumberFailed(i, store().pageFolder(), renumbered);
    }
    followCurrentPage();
}

void Tavro::slotClear()
{
    // Committed first, so the glyph goes with the rest of the page instead of landing on
    // the cleared page when its timer fires.
    m_currentPage->commitPendingGlyph();
    if (!m_boxes.confirm(QStringLiteral("Clear Page"))) {
        return;
    }
    const StoreResult saved = m_session->clearPage(m_currentPage->cursorIndex());
    m_currentPage->setCursorAt(0, 0);
    if (!saved.ok()) {
        const int n = m_currentPage->pageNumber();
        m_boxes.warnSaveFailed(n, store().pagePath(n), saved);
    }
}

void Tavro::slotSizeSelected(QAction *action)
{
    setPageSize(m_currentPage, action->text().toInt());
    followCurrentPage();
}

void Tavro::slotNextPage()
{
    if (m_tabs->count() > 1) {
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count());
    }
}

void Tavro::slotPreviousPage()
{
    if (m_tabs->count() > 1) {
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + m_tabs->count() - 1) % m_tabs->count());
    }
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
        m_status->showNotSaved(QStringLiteral("read-only, because its file %1").arg(read.reason));
    }
    m_currentPage->setFocus();
}

void Tavro::followCurrentHistory()
{
    m_history->follow(m_currentPage->editor());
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
        m_memo.run(m_currentPage, document());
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
