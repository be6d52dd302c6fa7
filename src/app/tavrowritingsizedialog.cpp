/*
 * Builds the writing size dialog and translates between its widgets and the plain values its
 * caller uses. The widgets are the only state: the caller sets them before exec() and reads them
 * back after it, and nothing is applied or saved here.
 */
#include "tavrowritingsizedialog.h"

#include "tavrowritingsize.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A natural handwriting size on a desktop screen.
const int SuggestedHeight = 40;

} // namespace

TavroWritingSizeDialog::TavroWritingSizeDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("writingSizeDialog"));
    setWindowTitle(QStringLiteral("Writing Size"));

    auto *explanation = new QLabel(
        QStringLiteral("New glyphs are scaled against this height; a glyph as tall as it "
                       "fills the character height. Glyphs already written keep theirs."),
        this);
    explanation->setWordWrap(true);
    // The two radio buttons share a parent, which makes them exclusive: checking one unchecks the
    // other.
    m_third = new QRadioButton(QStringLiteral("A third of the page"), this);
    m_fixed = new QRadioButton(QStringLiteral("A fixed height:"), this);
    m_height = new QSpinBox(this);
    // The range also bounds setWritingHeight: 2500 would show as 2000.
    m_height->setRange(TavroWritingSize::MinimumHeight, TavroWritingSize::MaximumHeight);
    m_height->setSuffix(QStringLiteral(" px"));
    m_height->setValue(SuggestedHeight);
    m_third->setChecked(true);
    // The connection below acts on changes alone, and m_fixed starts unchecked without a signal,
    // so the box has to be disabled by hand.
    m_height->setEnabled(false);
    connect(m_fixed, &QRadioButton::toggled, m_height, &QWidget::setEnabled);

    m_guide = new QCheckBox(QStringLiteral("Show the height while the pen is down"), this);
    m_guide->setChecked(true);

    auto *fixedRow = new QHBoxLayout;
    fixedRow->addWidget(m_fixed);
    fixedRow->addWidget(m_height);
    fixedRow->addStretch(1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(m_third);
    layout->addLayout(fixedRow);
    layout->addWidget(m_guide);
    layout->addWidget(buttons);
}

int TavroWritingSizeDialog::writingHeight() const
{
    // The number in the box counts only while the fixed height is chosen.
    return m_fixed->isChecked() ? m_height->value() : TavroWritingSize::ThirdOfThePage;
}

void TavroWritingSizeDialog::setWritingHeight(int height)
{
    // 0 and anything else below 8 select the third of the page. The box keeps its number, so
    // switching to a fixed height offers the suggested 40 or the last height set.
    if (height >= TavroWritingSize::MinimumHeight) {
        m_height->setValue(height);
        m_fixed->setChecked(true);
    } else {
        m_third->setChecked(true);
    }
}

bool TavroWritingSizeDialog::isGuideShown() const
{
    return m_guide->isChecked();
}

void TavroWritingSizeDialog::setGuideShown(bool on)
{
    m_guide->setChecked(on);
}
