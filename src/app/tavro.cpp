#include "tavro.h"

#include "qpemenubar.h"
#include "qpetoolbar.h"
#include "resource.h"
#include "tavrodocument.h"
#include "tavrowidget.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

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

    const auto addMenuAction = [this, menu](const QString &text, void (Tavro::*slot)()) {
        auto *action = new QAction(text, this);
        menu->addAction(action);
        connect(action, &QAction::triggered, this, slot);
    };
    addMenuAction(QStringLiteral("New Page"), &Tavro::slotNewPage);
    addMenuAction(QStringLiteral("Del Page"), &Tavro::slotDeletePage);
    addMenuAction(QStringLiteral("Clear Page"), &Tavro::slotClear);
    menu->addSeparator();

    auto *sizeMenu = new QMenu(QStringLiteral("Size"), this);
    menu->addMenu(sizeMenu);
    auto *sizeGroup = new QActionGroup(this);
    sizeGroup->setExclusive(true);
    for (const char *size : { "12", "16", "24", "32", "48" }) {
        auto *action = new QAction(QString::fromLatin1(size), sizeGroup);
        action->setCheckable(true);
        if (qstrcmp(size, "16") == 0) {
            action->setChecked(true);
            m_markedSize = action;
        }
    }
    sizeMenu->addActions(sizeGroup->actions());
    sizeGroup->setExclusive(true);
    // The group reports every choice, also of the entry that already carries the mark;
    // only a choice that moves the mark is a new size.
    connect(sizeGroup, &QActionGroup::triggered, this, [this](QAction *action) {
        if (action != m_markedSize && action->isChecked()) {
            m_markedSize = action;
            slotSizeSelected(action);
        }
    });

    addMenuAction(QStringLiteral("Export PNG"), &Tavro::slotPng);
    addMenuAction(QStringLiteral("Memo"), &Tavro::slotMemo);

    auto *buttonToolBar = new QPEToolBar(this);
    buttonToolBar->setMovable(false);
    m_pointButton = addToolButton(buttonToolBar, QStringLiteral("tavro/point"));
    m_pointButton->setCheckable(true);
    m_twoLineButton = addToolButton(buttonToolBar, QStringLiteral("tavro/two"));
    m_twoLineButton->setCheckable(true);
    buttonToolBar->addSeparator();
    m_spaceButton = addToolButton(buttonToolBar, QStringLiteral("tavro/space"));
    m_backspaceButton = addToolButton(buttonToolBar, QStringLiteral("tavro/backspace"));
    m_deleteLineButton = addToolButton(buttonToolBar, QStringLiteral("tavro/delline"));
    m_enterButton = addToolButton(buttonToolBar, QStringLiteral("tavro/enter"));

    m_document = std::make_unique<TavroDocument>();
    loadPage(0);

    m_tabs = new QTabWidget(this);
    setCentralWidget(m_tabs);

    // Page 0 always exists; further pages follow for as long as their files do. The first
    // missing number ends the search, so files with higher numbers stay unseen.
    m_pageCount = 0;
    while (m_pageCount == 0 || QFile::exists(pagePath(m_pageCount))) {
        slotNewPage();
    }

    m_tabs->setCurrentIndex(0);
    m_currentPage = static_cast<TavroWidget *>(m_tabs->currentWidget());
    m_currentPage->setFocus();

    connect(m_pointButton, &QToolButton::clicked, this, &Tavro::slotPoint);
    // Made last, so the tab changes of the start-up above do not save or load pages.
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this](int index) { slotTabChanged(m_tabs->widget(index)); });
}

Tavro::~Tavro()
{
    // Destroying the page widgets takes their tabs away; that must not run the tab change.
    disconnect(m_tabs, nullptr, this, nullptr);
    m_currentPage = nullptr;
    m_pages.clear();
}

QToolButton *Tavro::addToolButton(QToolBar *toolBar, const QString &iconName)
{
    auto *button = new QToolButton(toolBar);
    button->setObjectName(iconName);
    button->setIcon(Resource::loadIcon(iconName));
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
