/*
 * Lays out, paints and scrolls a row of text tabs. The texts are the source, and m_rights caches
 * right edges for a leading run of them: remeasureFrom cuts the run back after a change, and
 * measureUpTo extends it when an edge is asked for. Edges are kept unscrolled and left to right;
 * tabRect and tabAt apply m_scrollOffset and mirror for right-to-left layouts. Changes to the tabs
 * end in tabsChanged, which settles arrows and offset while the bar is visible and otherwise
 * leaves that to showEvent.
 */
#include "tavrotabbar.h"

#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

TavroTabBar::TavroTabBar(QWidget *parent)
    : QWidget(parent)
    , m_leftButton(new QToolButton(this))
    , m_rightButton(new QToolButton(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    for (QToolButton *button : { m_leftButton, m_rightButton }) {
        // A held arrow keeps scrolling, and without a focus policy it does not take the keyboard
        // focus from the bar. layoutButtons shows the arrows once the tabs overflow.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
    }
    m_leftButton->setObjectName(QStringLiteral("ScrollLeftButton"));
    m_leftButton->setArrowType(Qt::LeftArrow);
    m_leftButton->setAccessibleName(tr("Scroll Left"));
    m_rightButton->setObjectName(QStringLiteral("ScrollRightButton"));
    m_rightButton->setArrowType(Qt::RightArrow);
    m_rightButton->setAccessibleName(tr("Scroll Right"));
    connect(m_leftButton, &QToolButton::clicked, this, [this] { scrollBy(-1); });
    connect(m_rightButton, &QToolButton::clicked, this, [this] { scrollBy(+1); });
}

void TavroTabBar::addTab(const QString &text)
{
    m_texts.push_back(text);
    // The widths measured so far stay right: the new tab only comes after them.
    if (count() == 1) {
        // This relies on m_current being -1 whenever the bar is empty, which removeTab and clear
        // see to; otherwise index 0 would pass for no change.
        setCurrentIndex(0);
    }
    tabsChanged();
}

void TavroTabBar::removeTab(int index)
{
    if (index < 0 || index >= count()) {
        return;
    }
    m_texts.erase(m_texts.begin() + index);
    // The edges from here on include the width taken away: with edges 50, 110, 180, removing tab 1
    // leaves only 50 known.
    remeasureFrom(index);
    if (index == m_current) {
        // The tab after it takes its place, or the one before it for the last.
        m_current = -1;
        // With m_current at -1, setCurrentIndex does not take an equal index for no change, so the
        // signal goes out although the number may be the same.
        if (count() > 0) {
            setCurrentIndex(std::min(index, count() - 1));
        } else {
            emit currentChanged(-1);
        }
    } else if (index < m_current) {
        // Emitted like a change: the current tab has a new index.
        const int moved = m_current - 1;
        m_current = -1;
        setCurrentIndex(moved);
    }
    // Taking a tab after the current one changes no current index, so nothing has been emitted in
    // that case.
    tabsChanged();
}

void TavroTabBar::clear()
{
    m_texts.clear();
    m_rights.clear();
    m_tabHeight = 0;
    m_current = -1;
    m_scrollOffset = 0;
    tabsChanged();
}

QString TavroTabBar::tabText(int index) const
{
    return index >= 0 && index < count() ? m_texts[size_t(index)] : QString();
}

void TavroTabBar::setTabText(int index, const QString &text)
{
    // An equal text returns early and keeps the measured widths.
    if (index < 0 || index >= count() || m_texts[size_t(index)] == text) {
        return;
    }
    m_texts[size_t(index)] = text;
    remeasureFrom(index);
    tabsChanged();
}

void TavroTabBar::setTabTexts(int from, const QStringList &texts)
{
    if (from < 0) {
        return;
    }
    // Texts beyond the last tab are dropped: with 5 tabs, 4 texts from tab 3 on set tabs 3 and 4.
    const int end = std::min(count(), from + int(texts.size()));
    for (int k = from; k < end; ++k) {
        m_texts[size_t(k)] = texts[k - from];
    }
    if (from < end) {
        remeasureFrom(from);
        tabsChanged();
    }
}

void TavroTabBar::setCurrentIndex(int index)
{
    // Setting the current tab again emits nothing, so a slot that sets it back does not start a
    // loop.
    if (index < 0 || index >= count() || index == m_current) {
        return;
    }
    m_current = index;
    // Scrolling comes before the signal, so slots of a visible bar find the tab in its new place.
    makeVisible(index);
    update();
    emit currentChanged(index);
}

QRect TavroTabBar::tabRect(int index) const
{
    if (index < 0 || index >= count()) {
        return QRect();
    }
    // A tab spanning 110 to 180 in a row scrolled by 40 lies at x 70, before any mirroring.
    const QRect row(tabLeft(index) - m_scrollOffset, 0, tabRight(index) - tabLeft(index),
                    tabHeight());
    return QStyle::visualRect(layoutDirection(), rect(), row);
}

int TavroTabBar::tabAt(const QPoint &position) const
{
    const QPoint inRow = QStyle::visualPos(layoutDirection(), rect(), position);
    // While the tabs overflow, the strip from scrollWidth() on belongs to the arrows and hits no
    // tab.
    if (inRow.y() < 0 || inRow.y() >= tabHeight() || (overflows() && inRow.x() >= scrollWidth())) {
        return -1;
    }
    // The added 1 makes a right edge exclusive: with edges 50 and 110, x 50 searches for 51 and
    // finds tab 1.
    const int index = firstTabReaching(inRow.x() + m_scrollOffset + 1);
    return index < count() && inRow.x() + m_scrollOffset >= 0 ? index : -1;
}

QSize TavroTabBar::sizeHint() const
{
    // tabRight needs a tab to exist, so an empty bar answers by itself.
    if (count() == 0) {
        return QSize(0, 0);
    }
    return QSize(tabRight(count() - 1), tabHeight());
}

QSize TavroTabBar::minimumSizeHint() const
{
    // As a tab bar that scrolls: room for its two arrows and a little of the tabs.
    return QSize(m_rightButton->sizeHint().width() * 2 + 75, sizeHint().height());
}

void TavroTabBar::initStyleOption(QStyleOptionTab *option, int index) const
{
    option->initFrom(this);
    // initFrom describes the whole widget, so its focus and hover would show on every tab; focus
    // is given back below to the current tab alone.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option->rect = tabRect(index);
    option->row = 0;
    const bool isCurrent = index == m_current;
    if (isCurrent) {
        option->state |= QStyle::State_Selected;
        if (hasFocus()) {
            option->state |= QStyle::State_HasFocus;
        }
    }
    if (isActiveWindow()) {
        option->state |= QStyle::State_Active;
    }
    option->shape = QTabBar::RoundedNorth;
    option->text = m_texts[size_t(index)];
    const int iconExtent = style()->pixelMetric(QStyle::PM_TabBarIconSize, nullptr, this);
    option->iconSize = QSize(iconExtent, iconExtent);
    option->documentMode = false;
    // Neighbours of the current tab are told so, for the style to draw them to match: with tab 2
    // current, tab 3 gets PreviousIsSelected.
    if (index > 0 && index - 1 == m_current) {
        option->selectedPosition = QStyleOptionTab::PreviousIsSelected;
    } else if (index + 1 < count() && index + 1 == m_current) {
        option->selectedPosition = QStyleOptionTab::NextIsSelected;
    } else {
        option->selectedPosition = QStyleOptionTab::NotAdjacent;
    }
    const bool first = index == 0;
    const bool last = index == count() - 1;
    // A single tab is both first and last, so this case has to be tested before the other two.
    if (first && last) {
        option->position = QStyleOptionTab::OnlyOneTab;
    } else if (first) {
        option->position = QStyleOptionTab::Beginning;
    } else if (last) {
        option->position = QStyleOptionTab::End;
    } else {
        option->position = QStyleOptionTab::Middle;
    }
    // The tabs sit on a tab widget's frame.
    option->features |= QStyleOptionTab::HasFrame;
}

QSize TavroTabBar::tabSizeHint(int index) const
{
    // Built separately from initStyleOption, which asks tabRect for a measured tab and would
    // recurse without end here. It also leaves out which tab is current, so cached widths stay
    // valid when that changes.
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.text = m_texts[size_t(index)];
    option.features |= QStyleOptionTab::HasFrame;
    const int hframe = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    const QFontMetrics metrics = fontMetrics();
    // The mnemonic flag keeps a single "&" out of the width, and the height comes from the font,
    // not the text, so it is the same for every tab.
    const QSize contents(metrics.size(Qt::TextShowMnemonic, option.text).width() + hframe,
                         metrics.height() + vframe);
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
}

void TavroTabBar::measureUpTo(int index) const
{
    // Without tabs this gives -1, and the next test returns at once.
    index = std::min(index, count() - 1);
    if (int(m_rights.size()) > index) {
        return;
    }
    // Reserving the capacity of m_texts, not its size, spares a reallocation for each tab
    // appended.
    m_rights.reserve(m_texts.capacity());
    for (int k = int(m_rights.size()); k <= index; ++k) {
        const QSize size = tabSizeHint(k);
        // Widths of 50, 60 and 70 are stored as 50, 110 and 180.
        m_rights.push_back((k > 0 ? m_rights.back() : 0) + size.width());
        m_tabHeight = std::max(m_tabHeight, size.height());
    }
}

int TavroTabBar::tabLeft(int index) const
{
    measureUpTo(index);
    return index > 0 ? m_rights[size_t(index - 1)] : 0;
}

int TavroTabBar::tabRight(int index) const
{
    measureUpTo(index);
    // The index must be that of an existing tab: measureUpTo clamps larger ones, and m_rights
    // would have no entry for them.
    return m_rights[size_t(index)];
}

int TavroTabBar::tabHeight() const
{
    if (count() > 0) {
        // One measured tab is enough, since the heights do not depend on the texts.
        measureUpTo(0);
    }
    return m_tabHeight;
}

int TavroTabBar::firstTabReaching(int x) const
{
    // Measures only as far as x reaches.
    while (int(m_rights.size()) < count() && (m_rights.empty() || m_rights.back() < x)) {
        // Each turn measures one more tab and stops at the first edge that reaches x, so the tabs
        // after it stay unmeasured.
        measureUpTo(int(m_rights.size()));
    }
    // The edges are in ascending order, as a binary search needs, and an edge equal to x counts as
    // reaching it. With edges 50, 110 and 180, x 110 gives 1, 111 gives 2 and 181 gives 3, which
    // is count().
    return int(std::lower_bound(m_rights.begin(), m_rights.end(), x) - m_rights.begin());
}

void TavroTabBar::remeasureFrom(int index)
{
    if (int(m_rights.size()) > index) {
        m_rights.resize(size_t(index));
    }
    // The height is kept as a maximum, so it has to be reset here to be able to shrink after a
    // change of font or style.
    if (index == 0) {
        m_tabHeight = 0;
    }
}

bool TavroTabBar::overflows() const
{
    // A row that ends exactly at the width still fits, hence the added 1.
    return count() > 0 && firstTabReaching(width() + 1) < count();
}

int TavroTabBar::scrollWidth() const
{
    if (!overflows()) {
        return width();
    }
    QStyleOption option;
    option.initFrom(this);
    // The tabs are shown up to where the style places the left arrow.
    return style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this).left();
}

void TavroTabBar::layoutButtons()
{
    if (!overflows()) {
        // Once everything fits, an old offset would leave the first tabs out of view.
        m_scrollOffset = 0;
        m_leftButton->hide();
        m_rightButton->hide();
        return;
    }
    QStyleOption option;
    option.initFrom(this);
    const int buttonWidth = style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, &option, this);
    QRect left = style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this);
    QRect right = style()->subElementRect(QStyle::SE_TabBarScrollRightButton, &option, this);
    left.setWidth(buttonWidth);
    right.setLeft(right.right() - buttonWidth);
    m_leftButton->setGeometry(left);
    m_rightButton->setGeometry(right);
    m_leftButton->show();
    m_rightButton->show();
    const int end = tabRight(count() - 1);
    // Keeps the row from being scrolled past its end: with end 600 and 400 pixels of room, an
    // offset of 260 becomes 200. The inner max keeps the upper bound from falling below 0, which
    // std::clamp does not allow.
    m_scrollOffset = std::clamp(m_scrollOffset, 0, std::max(0, end - scrollWidth()));
    m_leftButton->setEnabled(m_scrollOffset > 0);
    m_rightButton->setEnabled(m_scrollOffset < end - scrollWidth());
}

void TavroTabBar::makeVisible(int index)
{
    // A hidden bar may not have its final size yet; showEvent calls this again.
    if (index < 0 || index >= count() || !isVisible()) {
        return;
    }
    if (overflows()) {
        // A tab cut at the left is aligned to the left edge, one cut at the right to the right
        // edge: with offset 100 and 400 pixels of room, a tab from 480 to 560 moves the offset to
        // 160.
        if (tabLeft(index) < m_scrollOffset) {
            m_scrollOffset = tabLeft(index);
        } else if (tabRight(index) > m_scrollOffset + scrollWidth()) {
            m_scrollOffset = tabRight(index) - scrollWidth();
        }
    }
    // Runs after the offset is set, because it clamps the offset and enables the arrows by it.
    layoutButtons();
    update();
}

void TavroTabBar::scrollBy(int direction)
{
    if (count() == 0) {
        return;
    }
    // The arrows bring the tab cut off at the side they point to wholly into view.
    if (direction < 0) {
        // A tab that ends exactly at the offset is found too, so repeated clicks keep moving. With
        // edges 50, 110 and 180, offset 80 goes to 50 and then to 0.
        const int cut = firstTabReaching(m_scrollOffset);
        if (cut < count()) {
            const int shown = tabLeft(cut) < m_scrollOffset ? cut : cut - 1;
            m_scrollOffset = shown >= 0 ? tabLeft(shown) : 0;
        }
    } else {
        // The added 1 passes over a tab that ends exactly at the view's edge: with edges 50, 110
        // and 180, offset 0 and 110 pixels of room, tab 2 is found and the offset becomes 70.
        const int cut = firstTabReaching(m_scrollOffset + scrollWidth() + 1);
        if (cut < count()) {
            m_scrollOffset = tabRight(cut) - scrollWidth();
        }
    }
    layoutButtons();
    update();
}

void TavroTabBar::tabsChanged()
{
    if (isVisible()) {
        // The offset is first clamped to the new row, then moved for the current tab; with no
        // current tab makeVisible returns at once.
        layoutButtons();
        makeVisible(m_current);
        update();
    }
    // Needed for a hidden bar as well, since its size hint has changed for the layout around it.
    updateGeometry();
}

void TavroTabBar::paintEvent(QPaintEvent *)
{
    if (count() == 0) {
        return;
    }
    QStylePainter painter(this);
    // Only the tabs in view are drawn; the one current is drawn last, over its neighbours.
    const int first = firstTabReaching(m_scrollOffset + 1);
    // The added 1 makes the bound exclusive: with edges 50, 110 and 180, offset 60 and width 60,
    // tabs 1 and 2 are drawn. The full width is used, so tabs also run beneath the arrows, which
    // are child widgets painted on top.
    const int end = std::min(count(), firstTabReaching(m_scrollOffset + width()) + 1);
    for (int k = first; k < end; ++k) {
        if (k == m_current) {
            continue;
        }
        QStyleOptionTab option;
        initStyleOption(&option, k);
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
    // Not tested for being in view; painting outside the widget is clipped.
    if (m_current >= 0) {
        QStyleOptionTab option;
        initStyleOption(&option, m_current);
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
}

void TavroTabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    const int index = tabAt(event->position().toPoint());
    if (index >= 0) {
        setCurrentIndex(index);
    }
}

void TavroTabBar::wheelEvent(QWheelEvent *event)
{
    if (!style()->styleHint(QStyle::SH_TabBar_AllowWheelScrolling, nullptr, this)) {
        QWidget::wheelEvent(event);
        return;
    }
    // A whole step of the wheel away from the user goes to the tab before, toward the user
    // to the next; a touch pad's small steps add up to one.
    m_wheelDelta += event->angleDelta();
    // Adding both axes lets a sideways wheel work too. The division truncates toward zero, so
    // three turns of 50 give 0, 0 and then 1 at 150, with 120 to a step.
    const int steps = (m_wheelDelta.x() + m_wheelDelta.y()) / QWheelEvent::DefaultDeltasPerStep;
    if (steps == 0) {
        // Accepted although nothing moves yet, so the parent does not scroll on a part of a step.
        event->accept();
        return;
    }
    // Any remainder is dropped, and one event moves by a single tab however many steps it holds.
    m_wheelDelta = QPoint();
    const int index = m_current + (steps > 0 ? -1 : 1);
    if (index >= 0 && index < count()) {
        setCurrentIndex(index);
        event->accept();
        return;
    }
    // At either end of the row the event is left to the parent.
    event->ignore();
}

void TavroTabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The arrows and the offset are settled for the new width first; a narrower bar may then have
    // cut off the current tab.
    layoutButtons();
    makeVisible(m_current);
}

void TavroTabBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up on the layout that was skipped while the bar was hidden.
    layoutButtons();
    makeVisible(m_current);
}

void TavroTabBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        // Every width and the height depend on the style and the font, so all are forgotten; the
        // texts and the current tab stay.
        remeasureFrom(0);
        tabsChanged();
    }
    QWidget::changeEvent(event);
}
