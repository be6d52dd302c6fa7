#ifndef TAVROHELPMENU_H
#define TAVROHELPMENU_H

#include <QObject>

QT_BEGIN_NAMESPACE
class QAction;
class QMenuBar;
class QWidget;
QT_END_NAMESPACE

// The "Help" menu: "Keyboard Shortcuts" (F1), every key of the window in one table, and
// "About Tavro", the version and the licence.
class TavroHelpMenu : public QObject
{
    Q_OBJECT

public:
    // The actions belong to window, which also carries their keys.
    explicit TavroHelpMenu(QWidget *window);

    void addMenu(QMenuBar *menuBar);

    QAction *shortcutsAction() const { return m_shortcuts; }
    QAction *aboutAction() const { return m_about; }

    // The words of the About box.
    static QString aboutText();

    void showShortcuts();
    void showAbout();

private:
    QWidget *m_window;
    QAction *m_shortcuts = nullptr;
    QAction *m_about = nullptr;
};

#endif // TAVROHELPMENU_H
