#include "tavroexportdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox *spinBox(QWidget *parent, int minimum, int maximum, int value)
{
    auto *box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setSingleStep(1);
    // Both values are pixels; the unit is shown beside the number and is not part of it.
    box->setSuffix(QStringLiteral(" px"));
    // Set after the range, so the box clamps a value outside it.
    box->setValue(value);
    return box;
}

} // namespace

TavroExportDialog::TavroExportDialog(QWidget *parent, int pageWidth)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Export PNG"));

    m_widthBox = spinBox(this, MinimumWidth, MaximumWidth, pageWidth);
    m_charHeightBox = spinBox(this, MinimumCharHeight, MaximumCharHeight, MinimumCharHeight);

    auto *grid = new QGridLayout;
    m_grid = grid;
    grid->addWidget(new QLabel(QStringLiteral("width"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("char height"), this), 0, 1);
    grid->addWidget(m_widthBox, 1, 0);
    grid->addWidget(m_charHeightBox, 1, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_cancelButton = buttons->button(QDialogButtonBox::Cancel);
    // Return in a spin box reaches the dialog, which clicks its default button.
    m_okButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The style's margins and spacing keep the boxes off the frame and apart.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

int TavroExportDialog::imageWidth() const
{
    return m_widthBox->value();
}

int TavroExportDialog::charHeight() const
{
    return m_charHeightBox->value();
}

void TavroExportDialog::addPaperChoice(Paper initial)
{
    if (m_paperBox) {
        return;
    }
    m_paperBox = new QComboBox(this);
    m_paperBox->addItem(QStringLiteral("A4"), int(Paper::A4));
    m_paperBox->addItem(QStringLiteral("Letter"), int(Paper::Letter));
    m_paperBox->addItem(QStringLiteral("Fit page"), int(Paper::Fit));
    m_paperBox->setCurrentIndex(m_paperBox->findData(int(initial)));
    m_ruledLinesBox = new QCheckBox(QStringLiteral("Ruled lines"), this);
    m_ruledLinesBox->setChecked(true);

    m_grid->addWidget(new QLabel(QStringLiteral("paper"), this), 2, 0);
    m_grid->addWidget(m_paperBox, 3, 0);
    m_grid->addWidget(m_ruledLinesBox, 3, 1);
    // Tab goes from the boxes above on to the new ones, then to the buttons.
    setTabOrder(m_charHeightBox, m_paperBox);
    setTabOrder(m_paperBox, m_ruledLinesBox);
    connect(m_paperBox, &QComboBox::currentIndexChanged, this, &TavroExportDialog::followPaper);
    followPaper();
}

Paper TavroExportDialog::paper() const
{
    return m_paperBox ? Paper(m_paperBox->currentData().toInt()) : Paper::Fit;
}

bool TavroExportDialog::ruledLines() const
{
    return m_ruledLinesBox == nullptr || m_ruledLinesBox->isChecked();
}

void TavroExportDialog::followPaper()
{
    const bool onPaper = paper() != Paper::Fit;
    m_widthBox->setEnabled(!onPaper);
    // The picture of Fit shows its ruled lines as the page does.
    m_ruledLinesBox->setEnabled(onPaper);
    m_charHeightBox->setSuffix(onPaper ? QStringLiteral(" pt") : QStringLiteral(" px"));
}
