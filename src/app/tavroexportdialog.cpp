#include "tavroexportdialog.h"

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
