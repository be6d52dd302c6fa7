#ifndef TAVROPAGETABS_H
#define TAVROPAGETABS_H

#include <QObject>

#include <functional>
#include <vector>

class PageSession;
class TavroTabWidget;
class TavroWidget;

// One tab per page of the session, labelled with its number, in page order: a tab is made
// when the session adds a page, taken away when it removes one, and relabelled when the
// pages are renumbered. Changes made here never run the tab widget's currentChanged().
class TavroPageTabs : public QObject
{
    Q_OBJECT

public:
    // pageMade is called for every new page's widget, to wire it to the window.
    TavroPageTabs(TavroTabWidget *tabs, PageSession *session,
                  std::function<void(TavroWidget *)> pageMade);
    ~TavroPageTabs() override;

    // The widget of page n; null for a number that is not a page.
    TavroWidget *page(int n) const;
    // Makes page n's tab the current one.
    void showPage(int n);
    // Makes the tab `step` places after the current one current, the last one followed by
    // the first; nothing with a single tab.
    void showNeighbour(int step);

private:
    void addTab(int n);
    void removeTab(int n);
    void renumber();

    TavroTabWidget *m_tabs;
    PageSession *m_session;
    std::function<void(TavroWidget *)> m_pageMade;
    // The page widgets in tab order; the tab widget owns them, as their parent.
    std::vector<TavroWidget *> m_pages;
};

#endif // TAVROPAGETABS_H
