#include "tavropagetabs.h"

#include "pagesession.h"
#include "tavrowidget.h"

#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace {

// The tab bar lays out every tab again at each change it sees while shown, so a run of
// changes is made with it hidden, and laid out once when it shows again.
class TabBarHiddenWhileChanging
{
public:
    explicit TabBarHiddenWhileChanging(QTabBar *bar)
        : m_bar(bar)
        , m_wasShown(!bar->isHidden())
    {
        if (m_wasShown) {
            m_bar->hide();
        }
    }
    ~TabBarHiddenWhileChanging()
    {
        if (m_wasShown) {
            m_bar->show();
        }
    }
    TabBarHiddenWhileChanging(const TabBarHiddenWhileChanging &) = delete;
    TabBarHiddenWhileChanging &operator=(const TabBarHiddenWhileChanging &) = delete;

private:
    QTabBar *m_bar;
    bool m_wasShown;
};

} // namespace

TavroPageTabs::TavroPageTabs(QTabWidget *tabs, PageSession *session,
                             std::function<void(TavroWidget *)> pageMade)
    : m_tabs(tabs)
    , m_session(session)
    , m_pageMade(std::move(pageMade))
{
    connect(session, &PageSession::pageAdded, this, &TavroPageTabs::addTab);
    connect(session, &PageSession::pageRemoved, this, &TavroPageTabs::removeTab);
    connect(session, &PageSession::pagesRenumbered, this, &TavroPageTabs::renumber);
}

TavroPageTabs::~TavroPageTabs()
{
    const QSignalBlocker blocker(m_tabs);
    // The tab bar would take each tab away on its own, at a cost in all the tabs left;
    // the window is going, so its tabs go with it at once and only the pages go here.
    if (auto *stack = m_tabs->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        disconnect(stack, &QStackedWidget::widgetRemoved, nullptr, nullptr);
    }
    // Pages before the one shown go without another being shown in its place, and a
    // child at the front of its parent's list is found and taken at once: the last page is
    // shown, and the first goes first.
    m_tabs->setCurrentIndex(m_tabs->count() - 1);
    for (std::unique_ptr<TavroWidget> &page : m_pages) {
        page.reset();
    }
    m_pages.clear();
}

TavroWidget *TavroPageTabs::page(int n) const
{
    return n >= 0 && n < int(m_pages.size()) ? m_pages[size_t(n)].get() : nullptr;
}

void TavroPageTabs::showPage(int n)
{
    const QSignalBlocker blocker(m_tabs);
    m_tabs->setCurrentIndex(n);
}

void TavroPageTabs::addTab(int n)
{
    auto widget
        = std::make_unique<TavroWidget>(m_tabs, m_session->document(), m_session->editor(n));
    widget->setPageNumber(n);
    m_pageMade(widget.get());
    // The first tab added becomes current; the session says which page is shown.
    const QSignalBlocker blocker(m_tabs);
    m_tabs->addTab(widget.get(), QString::number(n));
    // Each new tab makes the tab bar lay out its tabs; hidden ones cost it next to nothing.
    // The pages found at start wait hidden until they are all there.
    if (m_addingFoundPages && n > 0 && n != m_tabs->currentIndex()) {
        m_tabs->tabBar()->setTabVisible(n, false);
        m_hiddenTabs = true;
    }
    m_pages.push_back(std::move(widget));
}

void TavroPageTabs::revealTabs()
{
    m_addingFoundPages = false;
    if (!m_hiddenTabs) {
        return;
    }
    m_hiddenTabs = false;
    const QSignalBlocker blocker(m_tabs);
    const TabBarHiddenWhileChanging hidden(m_tabs->tabBar());
    for (int k = 0; k < m_tabs->count(); ++k) {
        m_tabs->tabBar()->setTabVisible(k, true);
    }
}

void TavroPageTabs::removeTab(int n)
{
    const QSignalBlocker blocker(m_tabs);
    m_tabs->removeTab(n);
    m_pages.erase(m_pages.begin() + n);
}

void TavroPageTabs::renumber()
{
    const TabBarHiddenWhileChanging hidden(m_tabs->tabBar());
    for (int k = 0; k < int(m_pages.size()); ++k) {
        m_pages[size_t(k)]->setPageNumber(k);
        const QString label = QString::number(k);
        // The tab bar's own call: the tab widget's would lay the whole bar out each time.
        if (m_tabs->tabBar()->tabText(k) != label) {
            m_tabs->tabBar()->setTabText(k, label);
        }
    }
}

void TavroPageTabs::showNeighbour(int step)
{
    const int count = m_tabs->count();
    if (count > 1) {
        m_tabs->setCurrentIndex(((m_tabs->currentIndex() + step) % count + count) % count);
    }
}
