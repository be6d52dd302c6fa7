#include "tavropagetabs.h"

#include "pagesession.h"
#include "tavrotabwidget.h"
#include "tavrowidget.h"

#include <QSignalBlocker>
#include <QStringList>

TavroPageTabs::TavroPageTabs(TavroTabWidget *tabs, PageSession *session,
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
    // All at once, not each page with its tab on its own.
    m_tabs->deleteAllPages();
    m_pages.clear();
}

TavroWidget *TavroPageTabs::page(int n) const
{
    return n >= 0 && n < int(m_pages.size()) ? m_pages[size_t(n)] : nullptr;
}

void TavroPageTabs::showPage(int n)
{
    const QSignalBlocker blocker(m_tabs);
    m_tabs->setCurrentIndex(n);
}

void TavroPageTabs::addTab(int n)
{
    // The tab widget's child from here on.
    auto *widget = new TavroWidget(m_tabs, m_session->document(), m_session->editor(n));
    widget->setPageNumber(n);
    m_pageMade(widget);
    // The first tab added becomes current; the session says which page is shown.
    const QSignalBlocker blocker(m_tabs);
    m_tabs->addTab(widget, QString::number(n));
    m_pages.push_back(widget);
}

void TavroPageTabs::removeTab(int n)
{
    const QSignalBlocker blocker(m_tabs);
    m_tabs->removeTab(n);
    delete m_pages[size_t(n)];
    m_pages.erase(m_pages.begin() + n);
}

void TavroPageTabs::renumber()
{
    // The labels from the first that changed on, in one change of the tabs.
    int from = -1;
    QStringList labels;
    for (int k = 0; k < int(m_pages.size()); ++k) {
        m_pages[size_t(k)]->setPageNumber(k);
        const QString label = QString::number(k);
        if (from < 0 && m_tabs->tabText(k) != label) {
            from = k;
        }
        if (from >= 0) {
            labels.append(label);
        }
    }
    m_tabs->setTabTexts(from, labels);
}

void TavroPageTabs::showNeighbour(int step)
{
    const int count = m_tabs->count();
    if (count > 1) {
        m_tabs->setCurrentIndex(((m_tabs->currentIndex() + step) % count + count) % count);
    }
}
