#ifndef TAVROEXPORTDIALOG_H
#define TAVROEXPORTDIALOG_H

#include "pagegeometry.h"

#include <QDialog>

QT_BEGIN_NAMESPACE
class QPushButton;
class QSpinBox;
QT_END_NAMESPACE

// Asks for the width and the character height of an exported page image. The two boxes sit
// in a grid of labels over spin boxes, each showing its unit ("px") after the number; Ok (also
// Return) accepts, Cancel and Escape dismiss. Its title is "Export PNG" until the caller sets
// another.
class TavroExportDialog : public QDialog
{
    Q_OBJECT

public:
    // Image width in pixels and character height in pixels, each inclusive.
    static constexpr int MinimumWidth = ExportRange::MinimumWidth;
    static constexpr int MaximumWidth = ExportRange::MaximumWidth;
    static constexpr int MinimumCharHeight = ExportRange::MinimumCharHeight;
    static constexpr int MaximumCharHeight = ExportRange::MaximumCharHeight;

    // The width box starts at pageWidth, brought into its range; the height box at 12.
    TavroExportDialog(QWidget *parent, int pageWidth);

    int imageWidth() const;
    int charHeight() const;

    QSpinBox *widthBox() const { return m_widthBox; }
    QSpinBox *charHeightBox() const { return m_charHeightBox; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

private:
    QSpinBox *m_widthBox = nullptr;
    QSpinBox *m_charHeightBox = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

#endif // TAVROEXPORTDIALOG_H
