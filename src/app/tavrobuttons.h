#ifndef TAVROBUTTONS_H
#define TAVROBUTTONS_H

#include <QString>

QT_BEGIN_NAMESPACE
class QToolBar;
class QToolButton;
QT_END_NAMESPACE

class TavroWidget;

// The writing buttons of the button tool bar: point, two-line mode, space, backspace,
// delete-line and line break. Every page's surface carries out what they do.
class TavroButtons
{
public:
    // Adds the buttons to toolBar, which owns them.
    explicit TavroButtons(QToolBar *toolBar);

    QToolButton *pointButton() const { return m_point; }
    QToolButton *twoLineButton() const { return m_twoLine; }

    // The buttons act on page, whenever it is the page shown.
    void connectPage(TavroWidget *page) const;

private:
    QToolButton *add(const QString &iconName, const QString &toolTip);

    QToolBar *m_toolBar;
    QToolButton *m_point = nullptr;
    QToolButton *m_twoLine = nullptr;
    QToolButton *m_space = nullptr;
    QToolButton *m_backspace = nullptr;
    QToolButton *m_deleteLine = nullptr;
    QToolButton *m_enter = nullptr;
};

#endif // TAVROBUTTONS_H
