#include "tavro.h"

#include "pageeditor.h"
#include "qpemenubar.h"
#include "qpetoolbar.h"
#include "resource.h"
#include "tavrodocument.h"
#include "tavrostatus.h"
#include "tavrowidget.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoGroup>

Tavro::Tavro(QWidget *parent, const char *name)
    : QMainWindow(parent)
{
    if (name) {
        setObjectName(QString::fromLatin1(name));
    }

    // Tool bars are fixed in place; Qt sets this per tool bar, so each one is made not
    // movable right after it is created.

    // The menu tool bar holds the menu bar with its one "Menu" popup and has the top row to
    // itself.
    auto *menuToolBar = new QPEToolBar(this);
    menuToolBar->setMovable(false);
    menuToolBar->setHorizontalStretchable(true);
    auto *menuBar = new QPEMenuBar(menuToolBar);
    menuToolBar->addWidget(menuBar);
    addToolBarBreak();
    auto *menu = new QMenu(QStringLiteral("Menu"), this);
    menuBar->addMenu(menu);

    // Every entry has a key, shown in the menu; the platform's standard key comes first
    // where there is one. Keys the page takes (Space, Backspace, Return, the arrows,
    // PageUp, PageDown, Ctrl+Home, Ctrl+End) are left to it.
    const auto addMenuAction
        = [this, menu](const QString &text, void (Tavro::*slot)(), const char *objectName,
                       const QList<QKeySequence> &keys) {
              auto *action = new QAction(text, this);
              action->setObjectName(QLatin1String(objectName));
              action->setShortcuts(keys);
              menu->addAction(action);
              connect(action, &QAction::triggered, this, slot);
              return action;
          };
    addMenuAction(QStringLiteral("New Page"), &Tavro::slotNewPage, "newPageAction",
                  QKeySequence::keyBindings(QKeySequence::AddTab)
                      + QKeySequence::keyBindings(QKeySequence::New));
    // The two keys that destroy a page need three fingers, and the box asks first anyway.
    QAction *deletePage
        = addMenuAction(QStringLiteral("Del Page"), &Tavro::slotDeletePage, "deletePageAction",
                        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D) });
    // Deleting renumbers the pages after the tab change has run.
    connect(deletePage, &QAction::triggered, this, &Tavro::followCurrentPage);
    addMenuAction(QStringLiteral("Clear Page"), &Tavro::slotClear, "clearPageAction",
                  { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete) });
    menu->addSeparator();

    auto *sizeMenu = new QMenu(QStringLiteral("Size"), this);
    menu->addMenu(sizeMenu);
    m_sizeGroup = new QActionGroup(this);
    m_sizeGroup->setExclusive(true);
    // Ctrl+1 for the smallest size to Ctrl+5 for the largest.
    int sizeKey = Qt::Key_1;
    for (const char *size : { "12", "16", "24", "32", "48" }) {
        auto *action = new QAction(QString::fromLatin1(size), m_sizeGroup);
        action->setObjectName(QStringLiteral("size%1Action").arg(QLatin1String(size)));
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(sizeKey++)));
        action->setCheckable(true);
        if (qstrcmp(size, "16") == 0) {
            action->setChecked(true);
        }
    }
    sizeMenu->addActions(m_sizeGroup->actions());
    m_sizeGroup->setExclusive(true);
    // The mark follows the current page, so every choice is the page's new size; choosing
    // the marked entry gives the page the size it has.
    connect(m_sizeGroup, &QActionGroup::triggered, this, &Tavro::slotSizeSelected);

    addMenuAction(QStringLiteral("Export PNG"), &Tavro::slotPng, "exportPngAction",
                  { QKeySequence(Qt::CTRL | Qt::Key_E) });
    addMenuAction(QStringLiteral("Memo"), &Tavro::slotMemo, "memoAction",
                  { QKeySequence(Qt::CTRL | Qt::Key_M) });
    menu->addSeparator();
    // Every page in one file, beside the design's one-page picture.
    addMenuAction(QStringLiteral("Export PDF…"), &Tavro::slotPdf, "exportPdfAction",
                  { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E) });
    menu->addSeparator();
    addMenuAction(QStringLiteral("Next Page"), &Tavro::slotNextPage, "nextPageAction",
                  QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_PageDown) }
                      + QKeySequence::keyBindings(QKeySequence::NextChild));
    addMenuAction(QStringLiteral("Previous Page"), &Tavro::slotPreviousPage, "previousPageAction",
                  QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_PageUp) }
                      + QKeySequence::keyBindings(QKeySequence::PreviousChild));
    menu->addSeparator();
    // Closing goes through closeEvent(), as the frame's close button does. Platforms without
    // a standard key for it (Qt's offscreen one) get the usual one.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (quitKeys.isEmpty()) {
        quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    }
    auto *quit = new QAction(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcuts(quitKeys);
    quit->setMenuRole(QAction::QuitRole);
    menu->addAction(quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addEditMenu(menuBar);

    auto *buttonToolBar = new QPEToolBar(this);
    buttonToolBar->setMovable(false);
    m_pointButton = addToolButton(buttonToolBar, QStringLiteral("tavro/point"),
                                  QStringLiteral("Place the cursor: tap the page"));
    m_pointButton->setCheckable(true);
    m_twoLineButton = addToolButton(
        buttonToolBar, QStringLiteral("tavro/two"),
        QStringLiteral("Two-line mode: write in the top and bottom halves in turn"));
    m_twoLineButton->setCheckable(true);
    buttonToolBar->addSeparator();
    m_spaceButton = addToolButton(buttonToolBar, QStringLiteral("tavro/space"),
                                  QStringLiteral("Space (Space)"));
    m_backspaceButton = addToolButton(buttonToolBar, QStringLiteral("tavro/backspace"),
                                      QStringLiteral("Backspace (Backspace)"));
    m_deleteLineButton = addToolButton(buttonToolBar, QStringLiteral("tavro/delline"),
                                       QStringLiteral("Delete back to the start of the line"));
    m_enterButton = addToolButton(buttonToolBar, QStringLiteral("tavro/enter"),
                                  QStringLiteral("Line break (Return)"));
    addHistoryButtons(buttonToolBar);

    m_document = std::make_unique<TavroDocument>();
    startAutosave();
    loadPage(0);

    m_tabs = new QTabWidget(this);
    // A click on a tab leaves the keyboard with the page, so the next key writes on it.
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(m_tabs);
    m_status = new TavroStatus(this);
    setWindowIcon(Resource::loadIcon(QStringLiteral("tavro/tavro")));

    // Page 0 always exists; further pages follow for as long as their files do. The first
    // missing number ends the search, so files with higher numbers stay unseen.
    m_pageCount = 0;
    for (int pages = m_store.discoverPageCount(); m_pageCount < pages;) {
        slotNewPage();
    }

    m_tabs->setCurrentIndex(0);
    m_currentPage = static_cast<TavroWidget *>(m_tabs->currentWidget());
    m_currentPage->setFocus();

    connect(m_pointButton, &QToolButton::clicked, this, &Tavro::slotPoint);
    // Made last, so the tab changes of the start-up above do not save or load pages.
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this](int index) { slotTabChanged(m_tabs->widget(index)); });
    // After the tab change above has saved, loaded or refused.
    connect(m_tabs, &QTabWidget::currentChanged, this, &Tavro::followCurrentPage);
    followCurrentPage();
    connect(m_tabs, &QTabWidget::currentChanged, this, &Tavro::followCurrentHistory);
    followCurrentHistory();
}

Tavro::~Tavro()
{
    // Destroying the page widgets takes their tabs away; that must not run the tab change.
    disconnect(m_tabs, nullptr, this, nullptr);
    m_currentPage = nullptr;
    m_pages.clear();
}

QToolButton *Tavro::addToolButton(QToolBar *toolBar, const QString &iconName,
                                  const QString &toolTip)
{
    auto *button = new QToolButton(toolBar);
    button->setObjectName(iconName);
    button->setIcon(Resource::loadIcon(iconName));
    button->setToolTip(toolTip);
    // The keyboard stays with the page: Space after a click writes a space.
    button->setFocusPolicy(Qt::NoFocus);
    toolBar->addWidget(button);
    return button;
}

TavroWidget *Tavro::addPage(int n)
{
    auto page = std::make_unique<TavroWidget>(m_tabs, nullptr, m_document.get(), false);
    TavroWidget *const widget = page.get();
    widget->setPageNumber(n);
    setPageSize(widget, 16);

    connect(m_spaceButton, &QToolButton::clicked, widget, &TavroWidget::slotSpace);
    connect(m_backspaceButton, &QToolButton::clicked, widget, &TavroWidget::slotBS);
    connect(m_deleteLineButton, &QToolButton::clicked, widget, &TavroWidget::slotDeleteLine);
    connect(m_enterButton, &QToolButton::clicked, widget, &TavroWidget::slotEnter);
    connect(m_twoLineButton, &QToolButton::toggled, widget, &TavroWidget::setTwoLineMode);
    connect(widget, &TavroWidget::pointSelected, this, &Tavro::slotPointSelected);
    addHistory(widget);
    watchForChanges(widget);

    m_tabs->addTab(widget, QString::number(n));
    m_pages.push_back(std::move(page));
    ++m_pageCount;
    return widget;
}

void Tavro::setPageSize(TavroWidget *page, int h)
{
    page->setDimensions(h, h / 4, h / 8);
}

void Tavro::slotNewPage()
{
    m_tabs->setCurrentWidget(addPage(m_pageCount));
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
    m_status->showPage(m_currentPage->pageNumber(), m_pageCount, height);
    followReadState();
    m_currentPage->setFocus();
}

void Tavro::reportSave(int n, const StoreResult &result)
{
    if (!m_status || !m_currentPage || m_currentPage->pageNumber() != n) {
        return;
    }
    if (result.ok()) {
        m_status->showSaved();
    } else {
        m_status->showNotSaved(result.reason());
    }
}

void Tavro::slotPoint()
{
    m_pointButton->setEnabled(false);
    m_currentPage->setPointSelection(true);
}

void Tavro::slotPointSelected()
{
    m_pointButton->setChecked(false);
    m_pointButton->setEnabled(true);
}
