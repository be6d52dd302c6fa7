#ifndef TAVROKEYBOARDRETURN_H
#define TAVROKEYBOARDRETURN_H

#include <QObject>

#include <functional>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// Gives the keyboard back to the page whenever a menu or a dialog of the window closes. On
// a desktop, Escape in a menu leaves the menu bar holding the keyboard with its entry
// marked, so the next Space or Return opens the menu again instead of writing on the page;
// a closed dialog may leave the focus with a tool bar. Both look like a dead page.
class TavroKeyboardReturn : public QObject
{
    Q_OBJECT

public:
    // Watches the popups and dialogs of window; page gives the page shown (null while
    // there is none).
    TavroKeyboardReturn(QWidget *window, std::function<QWidget *()> page);

    // Gives the page the keyboard now, unless a menu or a dialog is still open.
    void returnKeyboard();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<QWidget *()> m_page;
};

#endif // TAVROKEYBOARDRETURN_H
