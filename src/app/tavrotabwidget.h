#ifndef TAVROTABWIDGET_H
#define TAVROTABWIDGET_H

#include <QRect>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QStackedWidget;
class QStyleOptionTabWidgetFrame;
QT_END_NAMESPACE

class TavroTabBar;

// Pages on tabs, laid out and framed by the style as a QTabWidget with its tabs at the top:
// a TavroTabBar over a stack of the pages. Adding a page costs the same however many there
// are, so that thousands of them can be added one by one. Removing a page's widget, or
// destroying it, takes its tab away; the pages are the stack's children.
class TavroTabWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TavroTabWidget(QWidget *parent = nullptr);

    // Appends page as the last tab, labelled text; the first page added becomes current.
    int addTab(QWidget *page, const QString &text);
    // Takes the page of tab index away, without destroying it.
    void removeTab(int index);
    // Destroys every page at once.
    void deleteAllPages();

    int count() const;
    QWidget *widget(int index) const;
    int indexOf(QWidget *page) const;
    QString tabText(int index) const;
    void setTabText(int index, const QString &text);
    // Relabels the tabs from `from` on, as many as given, in one change.
    void setTabTexts(int from, const QStringList &texts);
    // Every tab is shown.
    bool isTabVisible(int index) const { return index >= 0 && index < count(); }
    int currentIndex() const;
    QWidget *currentWidget() const;
    TavroTabBar *tabBar() const { return m_tabBar; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setCurrentIndex(int index);
    void setCurrentWidget(QWidget *page);

signals:
    void currentChanged(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void makeStack();
    void initStyleOption(QStyleOptionTabWidgetFrame *option) const;
    // Places the tab bar and the pages as the style has them, when shown.
    void setUpLayout();
    void showTab(int index);
    void pageRemoved(int index);

    TavroTabBar *m_tabBar;
    QStackedWidget *m_stack = nullptr;
    // Where the style draws the frame around the pages.
    QRect m_panelRect;
};

#endif // TAVROTABWIDGET_H
