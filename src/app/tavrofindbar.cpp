/*
 * Builds the find bar and turns its clicks, slider moves and keys into signals; it does no
 * searching itself. TavroFind receives those signals, runs the search on the pad's glyphs, and
 * answers through showNoQuery() or showMatches(). These two set the result text and switch the
 * Next and Previous buttons together, so text and buttons agree.
 */
#include "tavrofindbar.h"

#include "inksimilarity.h"
#include "tavrowritingpad.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

TavroFindBar::TavroFindBar(QWidget *parent)
    : QWidget(parent)
    , m_pad(new TavroWritingPad(this))
    , m_clear(new QPushButton(QStringLiteral("Clear"), this))
    , m_previous(new QPushButton(QStringLiteral("Find Previous"), this))
    , m_next(new QPushButton(QStringLiteral("Find Next"), this))
    , m_result(new QLabel(this))
    , m_similarity(new QSlider(Qt::Horizontal, this))
    , m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("findBar"));
    // The bar itself takes the keyboard while it is open, for Return and Escape.
    setFocusPolicy(Qt::StrongFocus);
    m_pad->setObjectName(QStringLiteral("findPad"));
    // Writing on the pad brings the keyboard to the bar, so that Return then finds.
    m_pad->setFocusPolicy(Qt::ClickFocus);
    m_pad->setFocusProxy(this);
    // Room for a word written by hand, whatever the tool bar would give it.
    m_pad->setMinimumSize(m_pad->sizeHint());
    m_clear->setObjectName(QStringLiteral("findClear"));
    m_previous->setObjectName(QStringLiteral("findPrevious"));
    m_next->setObjectName(QStringLiteral("findNext"));
    m_result->setObjectName(QStringLiteral("findResult"));
    m_similarity->setObjectName(QStringLiteral("findSimilarity"));
    m_close->setObjectName(QStringLiteral("findClose"));

    // Both ends count, so there are Steps + 1 positions. The range comes before the value because
    // a slider clamps its value to the range it has at that moment.
    m_similarity->setRange(0, InkSimilarity::Steps);
    m_similarity->setValue(InkSimilarity::DefaultPosition);
    m_similarity->setPageStep(1);
    m_similarity->setTickPosition(QSlider::TicksBelow);
    m_similarity->setToolTip(QStringLiteral("Similarity"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAutoRaise(true);
    // Room for a long result is kept from the start, so the controls need not shift as the counts
    // change while the user writes.
    m_result->setMinimumWidth(
        m_result->fontMetrics().horizontalAdvance(QStringLiteral("888 of 888, on 88 pages")));

    m_similarity->setMinimumWidth(80);
    auto *const similarity = new QHBoxLayout;
    similarity->addWidget(new QLabel(QStringLiteral("strict"), this));
    similarity->addWidget(m_similarity, 1);
    similarity->addWidget(new QLabel(QStringLiteral("loose"), this));

    // The pad at the left, the buttons, what was found and the similarity in rows beside it,
    // so that the bar fits a window as narrow as a handheld's page.
    auto *const controls = new QGridLayout;
    controls->setSpacing(2);
    auto *const buttons = new QHBoxLayout;
    buttons->addWidget(m_clear);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    // The stretch takes the spare width and pushes the close button to the right end of the row.
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    controls->addLayout(buttons, 0, 0);
    controls->addWidget(m_result, 1, 0);
    controls->addLayout(similarity, 2, 0);

    auto *const layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    // Only the pad has a stretch factor, so extra width goes to the writing area first.
    layout->addWidget(m_pad, 1);
    layout->addLayout(controls);

    connect(m_clear, &QPushButton::clicked, m_pad, &TavroWritingPad::clear);
    connect(m_next, &QPushButton::clicked, this, &TavroFindBar::findNextRequested);
    connect(m_previous, &QPushButton::clicked, this, &TavroFindBar::findPreviousRequested);
    connect(m_close, &QToolButton::clicked, this, &TavroFindBar::closeRequested);
    // Connected after the default was set above, so building the bar emits no similarityChanged.
    connect(m_similarity, &QSlider::valueChanged, this, &TavroFindBar::similarityChanged);
    showNoQuery();
}

QString TavroFindBar::resultText() const
{
    return m_result->text();
}

void TavroFindBar::showNoQuery()
{
    m_result->setText(QString());
    m_next->setEnabled(false);
    m_previous->setEnabled(false);
}

// `current` counts from 1, and 0 means that no match is selected; TavroFind passes selectedMatch()
// + 1, which turns its -1 into 0. For example, (3, 12, 2) gives "3 of 12, on 2 pages" and (0, 12,
// 1) gives "12 found, on 1 page".
void TavroFindBar::showMatches(int current, int total, int pages)
{
    m_next->setEnabled(total > 0);
    m_previous->setEnabled(total > 0);
    if (total == 0) {
        m_result->setText(QStringLiteral("not found"));
        return;
    }
    const QString where
        = pages == 1 ? QStringLiteral("on 1 page") : QStringLiteral("on %1 pages").arg(pages);
    if (current > 0) {
        m_result->setText(QStringLiteral("%1 of %2, %3").arg(current).arg(total).arg(where));
    } else {
        m_result->setText(QStringLiteral("%1 found, %2").arg(total).arg(where));
    }
}

// The keys emit even while the buttons are disabled, so the receiver has to cope with having no
// match; TavroFind::step() returns early then. Handled keys stop here, while others go to QWidget,
// which ignores them so that the parent can have them.
void TavroFindBar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & Qt::ShiftModifier) {
            emit findPreviousRequested();
        } else {
            emit findNextRequested();
        }
        return;
    case Qt::Key_Escape:
        emit closeRequested();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
