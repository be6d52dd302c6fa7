/*
 * Fills a tool bar with buttons that write into a page and routes their clicks to page widgets.
 * The constructor builds the buttons once; connectPage() then adds a page's slots to those same
 * buttons. Nothing here filters by the page shown, so with several pages connected one click
 * reaches the slots of each.
 */
#include "tavrobuttons.h"

#include "resource.h"
#include "tavrowidget.h"

#include <QToolBar>
#include <QToolButton>

TavroButtons::TavroButtons(QToolBar *toolBar)
    : m_toolBar(toolBar)
{
    // Gets no connection in this class; pointButton() hands it out for that.
    m_point = add(QStringLiteral("tavro/point"), QStringLiteral("Place the cursor: tap the page"));
    m_point->setCheckable(true);
    m_twoLine = add(QStringLiteral("tavro/two"),
                    QStringLiteral("Two-line mode: write in the top and bottom halves in turn"));
    m_twoLine->setCheckable(true);
    toolBar->addSeparator();
    // A key in brackets only where the name does not say it already.
    m_space = add(QStringLiteral("tavro/space"), QStringLiteral("Space"));
    m_backspace = add(QStringLiteral("tavro/backspace"), QStringLiteral("Backspace"));
    m_deleteLine = add(QStringLiteral("tavro/delline"),
                       QStringLiteral("Delete back to the start of the line"));
    m_enter = add(QStringLiteral("tavro/enter"), QStringLiteral("Line break (Return)"));
}

QToolButton *TavroButtons::add(const QString &iconName, const QString &toolTip)
{
    auto *button = new QToolButton(m_toolBar);
    button->setObjectName(iconName);
    button->setIcon(Resource::loadIcon(iconName));
    button->setToolTip(toolTip);
    // The keyboard stays with the page: Space after a click writes a space.
    button->setFocusPolicy(Qt::NoFocus);
    m_toolBar->addWidget(button);
    return button;
}

// Call it once per page: a second call would connect the slots again, and one click would run them
// twice.
void TavroButtons::connectPage(TavroWidget *page) const
{
    QObject::connect(m_space, &QToolButton::clicked, page, &TavroWidget::slotSpace);
    QObject::connect(m_backspace, &QToolButton::clicked, page, &TavroWidget::slotBS);
    QObject::connect(m_deleteLine, &QToolButton::clicked, page, &TavroWidget::slotDeleteLine);
    QObject::connect(m_enter, &QToolButton::clicked, page, &TavroWidget::slotEnter);
    // Unlike clicked(), toggled() also fires when code changes the checked state.
    QObject::connect(m_twoLine, &QToolButton::toggled, page, &TavroWidget::setTwoLineMode);
}
