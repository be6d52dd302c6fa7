#ifndef TAVROTABBAR_H
#define TAVROTABBAR_H

#include <QPoint>
#include <QString>
#include <QWidget>

#include <vector>

QT_BEGIN_NAMESPACE
class QStyleOptionTab;
class QToolButton;
QT_END_NAMESPACE

// A row of text tabs drawn by the style exactly as a QTabBar inside a QTabWidget draws them
// (no base line), but with a cost that does not grow with the tabs out of view: a tab's width
// is measured once, when it is first needed, and kept as the running sum of the widths before
// it; appending a tab keeps every width known, and a paint or a click looks only at the tabs
// it meets. While the tabs do not fit, two arrow buttons at the right scroll them, and the
// current tab is always scrolled into view.
class TavroTabBar : public QWidget
{
    Q_OBJECT

public:
    explicit TavroTabBar(QWidget *parent = nullptr);

    int count() const { return int(m_texts.size()); }
    // Appends a tab; the first one becomes current.
    void addTab(const QString &text);
    // Takes tab index away; the current tab stays, or its neighbour after it (before it for
    // the last) becomes current when it was the one taken.
    void removeTab(int index);
    // Takes every tab away at once; no tab is current afterwards, and nothing is emitted.
    void clear();
    QString tabText(int index) const;
    void setTabText(int index, const QString &text);
    // The texts of the tabs from `from` on, as many as given, in one change.
    void setTabTexts(int from, const QStringList &texts);
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // Where tab index is drawn, in this widget's coordinates (scrolled); empty for no tab.
    QRect tabRect(int index) const;
    // The tab under position, or -1.
    int tabAt(const QPoint &position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void initStyleOption(QStyleOptionTab *option, int index) const;
    // The size the style gives tab index for its text.
    QSize tabSizeHint(int index) const;
    // Measures the tabs up to and including index, if not yet done.
    void measureUpTo(int index) const;
    // The tab's extent in the unscrolled row, after measuring it.
    int tabLeft(int index) const;
    int tabRight(int index) const;
    int tabHeight() const;
    // The first tab whose right edge reaches x in the unscrolled row, or count().
    int firstTabReaching(int x) const;
    // Forgets the widths from tab index on, after a change of its text or of the tabs.
    void remeasureFrom(int index);
    bool overflows() const;
    // The width the tabs are shown in: the whole bar, or the part left of the arrows.
    int scrollWidth() const;
    void layoutButtons();
    // Scrolls as little as needed to show tab index whole.
    void makeVisible(int index);
    void scrollBy(int direction);
    void tabsChanged();

    std::vector<QString> m_texts;
    // The right edge of every tab measured so far, in the unscrolled row: tab k spans
    // [m_rights[k - 1], m_rights[k]) with 0 before the first.
    mutable std::vector<int> m_rights;
    // The height every tab has (they differ only in their texts); 0 until measured.
    mutable int m_tabHeight = 0;
    int m_current = -1;
    // The wheel's turn not yet a whole step.
    QPoint m_wheelDelta;
    // Pixels the row is scrolled to the left.
    int m_scrollOffset = 0;
    QToolButton *m_leftButton;
    QToolButton *m_rightButton;
};

#endif // TAVROTABBAR_H
