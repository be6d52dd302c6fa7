/*
 * Keeps a tab bar and a stack of pages in step, so that the tab at an index labels the page at
 * that index. The bar decides which tab is current: setCurrentIndex tells the bar, its
 * currentChanged leads to showTab, and showTab turns the stack and then passes the signal on.
 * Removal runs the other way, from the stack through pageRemoved to the bar. There is no QLayout;
 * setUpLayout asks the style for the rectangles whenever tabs, size, style or visibility change,
 * and paintEvent draws the frame in the panel rectangle it stored.
 */
#include "tavrotabwidget.h"

#include "tavrotabbar.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

namespace {

// The size of the tab bar over the pages, as the style is then asked to frame it.
QSize tabsOverPages(const QSize &pages, const QSize &tabs)
{
    // The wider of the two decides the width, and the heights add up: pages of 300 x 200 under
    // tabs of 500 x 30 give 500 x 230.
    return QSize(qMax(pages.width(), tabs.width()), pages.height() + tabs.height());
}

} // namespace

TavroTabWidget::TavroTabWidget(QWidget *parent)
    : QWidget(parent)
    , m_tabBar(new TavroTabBar(this))
{
    makeStack();
    // QTabWidget gives its own tab bar and stack these same object names, so a lookup or style
    // sheet that goes by them finds the parts here too.
    m_tabBar->setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
    setSizePolicy(
        QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding, QSizePolicy::TabWidget));
    setFocusPolicy(Qt::TabFocus);
    // Focus given to this widget goes to the tab bar instead.
    setFocusProxy(m_tabBar);
    connect(m_tabBar, &TavroTabBar::currentChanged, this, &TavroTabWidget::showTab);
}

void TavroTabWidget::makeStack()
{
    // Runs again from deleteAllPages, so whatever a stack needs, its connection included, has to
    // be set up here and not in the constructor.
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("qt_tabwidget_stackedwidget"));
    m_stack->setLineWidth(0);
    m_stack->setSizePolicy(
        QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::TabWidget));
    // A page destroyed, or taken out of the stack, takes its tab with it.
    connect(m_stack, &QStackedWidget::widgetRemoved, this, &TavroTabWidget::pageRemoved);
}

int TavroTabWidget::addTab(QWidget *page, const QString &text)
{
    // The page goes in before its tab. If the bar reports a new current tab while adding it,
    // showTab then finds the index within the stack's count and can turn to the page.
    const int index = m_stack->addWidget(page);
    m_tabBar->addTab(text);
    setUpLayout();
    return index;
}

void TavroTabWidget::removeTab(int index)
{
    // An index out of range gives no widget and nothing happens. The tab itself is removed by
    // pageRemoved, which the stack's widgetRemoved signal calls. The page stays a hidden child of
    // the stack, so a caller who wants to keep it must give it another parent before the stack is
    // destroyed.
    if (QWidget *page = widget(index)) {
        m_stack->removeWidget(page);
    }
}

void TavroTabWidget::deleteAllPages()
{
    // The stack goes with its pages: a parent destroys its children in one pass, where
    // each page destroyed on its own would be looked for among all its siblings.
    delete m_stack;
    // The new stack must stand before the bar is cleared, because a currentChanged from the bar
    // leads to showTab, which reads m_stack.
    makeStack();
    if (isVisible()) {
        // A child made after its parent was shown stays hidden until it is shown itself.
        m_stack->show();
    }
    m_tabBar->clear();
    setUpLayout();
}

int TavroTabWidget::count() const
{
    return m_tabBar->count();
}

QWidget *TavroTabWidget::widget(int index) const
{
    return m_stack->widget(index);
}

int TavroTabWidget::indexOf(QWidget *page) const
{
    return m_stack->indexOf(page);
}

QString TavroTabWidget::tabText(int index) const
{
    return m_tabBar->tabText(index);
}

void TavroTabWidget::setTabText(int index, const QString &text)
{
    m_tabBar->setTabText(index, text);
    setUpLayout();
}

void TavroTabWidget::setTabTexts(int from, const QStringList &texts)
{
    // The whole batch costs one layout, where calling setTabText for each label would cost one
    // apiece.
    m_tabBar->setTabTexts(from, texts);
    setUpLayout();
}

int TavroTabWidget::currentIndex() const
{
    return m_tabBar->currentIndex();
}

QWidget *TavroTabWidget::currentWidget() const
{
    return m_stack->currentWidget();
}

void TavroTabWidget::setCurrentIndex(int index)
{
    m_tabBar->setCurrentIndex(index);
}

void TavroTabWidget::setCurrentWidget(QWidget *page)
{
    // A page that is not in the stack has the index -1, and the bar is given that.
    m_tabBar->setCurrentIndex(indexOf(page));
}

void TavroTabWidget::showTab(int index)
{
    // Keeps an index with no page behind it, such as -1 for no current tab, away from the stack.
    // The signal below still carries it, after the stack has turned, so a listener sees the new
    // page as current.
    if (index >= 0 && index < m_stack->count()) {
        m_stack->setCurrentIndex(index);
    }
    setUpLayout();
    emit currentChanged(index);
}

void TavroTabWidget::pageRemoved(int index)
{
    // The stack has already dropped the page, so until this call count(), which asks the bar, is
    // one more than the number of pages.
    m_tabBar->removeTab(index);
    setUpLayout();
}

void TavroTabWidget::initStyleOption(QStyleOptionTabWidgetFrame *option) const
{
    option->initFrom(this);
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    option->shape = QTabBar::RoundedNorth;
    option->tabBarSize
        = m_tabBar->isVisibleTo(this) ? m_tabBar->sizeHint() : QSize(0, m_stack->frameWidth());
    option->rightCornerWidgetSize = QSize(0, 0);
    option->leftCornerWidgetSize = QSize(0, 0);
    QRect selected = m_tabBar->tabRect(m_tabBar->currentIndex());
    // tabRect is in the bar's coordinates and the style wants this widget's: a tab at x 80 in a
    // bar placed at x 4 ends up at x 84.
    selected.moveTopLeft(selected.topLeft() + m_tabBar->pos());
    option->selectedTabRect = selected;
    option->tabBarRect = m_tabBar->geometry();
}

void TavroTabWidget::setUpLayout()
{
    if (!isVisible()) {
        // Done when shown.
        return;
    }
    QStyleOptionTabWidgetFrame option;
    // One option serves all three questions, and they are asked before either child is moved, so
    // the answers belong together.
    initStyleOption(&option);
    const QRect tabBarRect = style()->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this);
    m_panelRect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    const QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    m_tabBar->setGeometry(tabBarRect);
    m_stack->setGeometry(contents);
    update();
    // Tells the parent's layout that the size hints may have changed.
    updateGeometry();
}

QSize TavroTabWidget::sizeHint() const
{
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    // Without state flags the hint does not depend on whether the widget is, say, focused or
    // enabled.
    option.state = QStyle::State_None;
    QSize pages;
    for (int k = 0; k < m_stack->count(); ++k) {
        // Takes the largest hint in each direction over all pages, so turning to another page does
        // not change the result. With pages of 400 x 300 and tabs of 900 x 30, the tabs count as
        // 200 x 30 and the style is given 400 x 330.
        pages = pages.expandedTo(m_stack->widget(k)->sizeHint());
    }
    // As a tab widget whose tabs scroll: the tabs ask for no more than a small width.
    const QSize tabs = m_tabBar->sizeHint().boundedTo(QSize(200, 200));
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, tabsOverPages(pages, tabs),
                                     this);
}

QSize TavroTabWidget::minimumSizeHint() const
{
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.palette = palette();
    option.state = QStyle::State_None;
    const QSize size = tabsOverPages(m_stack->minimumSizeHint(), m_tabBar->minimumSizeHint());
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, size, this);
}

bool TavroTabWidget::event(QEvent *event)
{
    // The tab bar asks for a new size when its tabs or its font change.
    if (event->type() == QEvent::LayoutRequest) {
        // With no QLayout on this widget, nothing else would answer a child's request.
        setUpLayout();
    }
    return QWidget::event(event);
}

void TavroTabWidget::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = m_panelRect;
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

void TavroTabWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setUpLayout();
}

void TavroTabWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // setUpLayout returns early while hidden, so tabs added or relabelled before now are placed
    // here.
    setUpLayout();
}

void TavroTabWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange) {
        setUpLayout();
    }
    QWidget::changeEvent(event);
}

void TavroTabWidget::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab go round the tabs, as in any tab widget.
    const bool tabKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    // Ignoring the event lets the parent widget have the key. With fewer than two tabs there is
    // nowhere to go.
    if (!tabKey || !(event->modifiers() & Qt::ControlModifier) || count() < 2) {
        event->ignore();
        return;
    }
    // Shift+Tab usually arrives as Key_Backtab, but a Key_Tab with Shift held counts as backwards
    // too.
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    int index = currentIndex() + (back ? -1 : 1);
    if (index < 0 || index >= count()) {
        // A held key stops at the first or last tab; going round takes a fresh press.
        if (event->isAutoRepeat()) {
            return;
        }
        // The count is added first because % keeps the sign of a negative number. With three tabs,
        // -1 becomes 2 and 3 becomes 0.
        index = (index + count()) % count();
    }
    setCurrentIndex(index);
}
