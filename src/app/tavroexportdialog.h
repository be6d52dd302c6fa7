#ifndef TAVROEXPORTDIALOG_H
#define TAVROEXPORTDIALOG_H

#include "pagegeometry.h"
#include "paperlayout.h"

#include <QDialog>

QT_BEGIN_NAMESPACE
class QCheckBox;
class QComboBox;
class QGridLayout;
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

    // For pages on paper: a "paper" box below the two ("A4", "Letter", "Fit page"), starting
    // at `initial`, and a "Ruled lines" box, checked. On paper the width is the paper's, so
    // its box is off, and the character height is in points.
    void addPaperChoice(Paper initial);
    // Fit, with ruled lines, while there is no paper choice.
    Paper paper() const;
    bool ruledLines() const;

    QComboBox *paperBox() const { return m_paperBox; }
    QCheckBox *ruledLinesBox() const { return m_ruledLinesBox; }

    QSpinBox *widthBox() const { return m_widthBox; }
    QSpinBox *charHeightBox() const { return m_charHeightBox; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

private:
    void followPaper();

    QGridLayout *m_grid = nullptr;
    QComboBox *m_paperBox = nullptr;
    QCheckBox *m_ruledLinesBox = nullptr;
    QSpinBox *m_widthBox = nullptr;
    QSpinBox *m_charHeightBox = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

#endif // TAVROEXPORTDIALOG_H
