#ifndef TAVRO_H
#define TAVRO_H

#include "tavropaths.h"

#include <QMainWindow>

#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QAction;
class QCloseEvent;
class QTabWidget;
class QToolButton;
QT_END_NAMESPACE

class TavroDocument;
class TavroWidget;

// The main window: the menu and button tool bars, one tab per page, and the one document,
// which always holds the page on the current tab. Every other page lives in its file.
class Tavro : public QMainWindow
{
    Q_OBJECT

public:
    explicit Tavro(QWidget *parent = nullptr, const char *name = nullptr);
    ~Tavro() override;

    TavroWidget *addPage(int n);
    void setPageSize(TavroWidget *page, int h);
    bool savePage(int n);
    void loadPage(int n);

    TavroDocument *document() const { return m_document.get(); }
    TavroWidget *currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    QTabWidget *tabs() const { return m_tabs; }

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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<TavroDocument> m_document;
    TavroWidget *m_currentPage = nullptr;
    // Owns the page widgets, in tab order; erasing one destroys its widget.
    std::vector<std::unique_ptr<TavroWidget>> m_pages;
    int m_pageCount = 0;
    QTabWidget *m_tabs = nullptr;
    QToolButton *m_spaceButton = nullptr;
    QToolButton *m_backspaceButton = nullptr;
    QToolButton *m_deleteLineButton = nullptr;
    QToolButton *m_enterButton = nullptr;
    QToolButton *m_pointButton = nullptr;
    QToolButton *m_twoLineButton = nullptr;
};

#endif // TAVRO_H
