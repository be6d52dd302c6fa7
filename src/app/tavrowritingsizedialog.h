#ifndef TAVROWRITINGSIZEDIALOG_H
#define TAVROWRITINGSIZEDIALOG_H

#include <QDialog>

QT_BEGIN_NAMESPACE
class QCheckBox;
class QRadioButton;
class QSpinBox;
QT_END_NAMESPACE

// The choice of the writing size: "A third of the page" or a fixed height in pixels, and
// whether the band of that height shows while the pen is down.
class TavroWritingSizeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TavroWritingSizeDialog(QWidget *parent);

    // 0 for a third of the page, else the fixed height.
    int writingHeight() const;
    void setWritingHeight(int height);

    bool isGuideShown() const;
    void setGuideShown(bool on);

    QRadioButton *thirdButton() const { return m_third; }
    QRadioButton *fixedButton() const { return m_fixed; }
    QSpinBox *heightBox() const { return m_height; }
    QCheckBox *guideBox() const { return m_guide; }

private:
    QRadioButton *m_third = nullptr;
    QRadioButton *m_fixed = nullptr;
    QSpinBox *m_height = nullptr;
    QCheckBox *m_guide = nullptr;
};

#endif // TAVROWRITINGSIZEDIALOG_H
