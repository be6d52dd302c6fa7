/*
 * Makes the two help actions in the constructor, places them in a menu when addMenu() is called,
 * and answers each with a modal box built afresh every time.
 */
#include "tavrohelpmenu.h"

#include "tavroshortcutsdialog.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

TavroHelpMenu::TavroHelpMenu(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    m_shortcuts = new QAction(QStringLiteral("Keyboard Shortcuts"), window);
    m_shortcuts->setObjectName(QStringLiteral("shortcutsAction"));
    m_shortcuts->setShortcut(QKeySequence(Qt::Key_F1));
    // The window carries the key, so it works whether or not the menu was opened.
    window->addAction(m_shortcuts);
    connect(m_shortcuts, &QAction::triggered, this, &TavroHelpMenu::showShortcuts);

    m_about = new QAction(QStringLiteral("About Tavro"), window);
    m_about->setObjectName(QStringLiteral("aboutAction"));
    // On macOS Qt moves an entry with this role into the application menu, so it does not show
    // under Help there.
    m_about->setMenuRole(QAction::AboutRole);
    connect(m_about, &QAction::triggered, this, &TavroHelpMenu::showAbout);
}

void TavroHelpMenu::addMenu(QMenuBar *menuBar)
{
    // QMenuBar::addMenu() takes no ownership of a menu passed to it; the window, as parent,
    // deletes it.
    auto *helpMenu = new QMenu(QStringLiteral("&Help"), m_window);
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpMenu->addAction(m_shortcuts);
    helpMenu->addSeparator();
    helpMenu->addAction(m_about);
    menuBar->addMenu(helpMenu);
}

QString TavroHelpMenu::aboutText()
{
    // One arg() call fills both places in a single pass, so a "%2" within the version text would
    // stay as it is.
    return QStringLiteral("Tavro %1\n\nA handwriting word processor: each glyph you write "
                          "becomes one character of the page.\n\nLicence: %2")
        .arg(QLatin1String(TAVRO_VERSION), QLatin1String(TAVRO_LICENCE));
}

void TavroHelpMenu::showShortcuts()
{
    TavroShortcutsDialog dialog(m_window);
    dialog.exec();
}

void TavroHelpMenu::showAbout()
{
    // exec() returns only after the box is closed, so it can live on the stack despite having a
    // parent.
    QMessageBox box(QMessageBox::Information, QStringLiteral("About Tavro"), aboutText(),
                    QMessageBox::Ok, m_window);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.exec();
}
