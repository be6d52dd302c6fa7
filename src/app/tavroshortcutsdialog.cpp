/*
 * Builds a read-only table of keys and what they do, filled once when the dialog is constructed.
 * keysOf gathers the rows in three passes: the menus of the menu bar, walked recursively by
 * collect, then the window's own actions, then a fixed list of the page's keys. The first two
 * passes share a set of seen actions, so an action listed from a menu is not listed again from the
 * window.
 */
#include "tavroshortcutsdialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The text a menu shows without its mnemonic marks ("&Menu" is "Menu", "&&" is "&").
QString plainText(const QAction *action)
{
    QString text = action->text();
    // Doubled marks are parked as U+FFFF, a code point that is no character, so that removing the
    // single marks does not take them too: "&Save && Close" ends as "Save & Close".
    text.replace(QLatin1String("&&"), QChar(0xFFFF));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xFFFF), QLatin1Char('&'));
    return text;
}

QString keysText(const QList<QKeySequence> &keys)
{
    QStringList texts;
    for (const QKeySequence &key : keys) {
        // NativeText spells the keys as the platform does, and several shortcuts of one action
        // share a row, separated by commas.
        texts << key.toString(QKeySequence::NativeText);
    }
    return texts.join(QStringLiteral(", "));
}

// The actions of menu and its submenus, in order; a size entry is named with its menu
// ("Size 16").
void collect(const QMenu *menu, const QString &prefix, QList<QPair<QString, QString>> &keys,
             QSet<const QAction *> &seen)
{
    for (const QAction *action : menu->actions()) {
        if (const QMenu *submenu = action->menu()) {
            // An entry that opens a submenu gets no row of its own. Its text replaces the prefix
            // and is not added to it, so an entry two levels down carries the name of its nearest
            // menu alone.
            collect(submenu, plainText(action) + QLatin1Char(' '), keys, seen);
        } else if (!action->isSeparator() && !action->shortcuts().isEmpty()) {
            keys.append({ keysText(action->shortcuts()), prefix + plainText(action) });
            seen.insert(action);
        }
    }
}

} // namespace

TavroShortcutsDialog::TavroShortcutsDialog(QWidget *window)
    : QDialog(window)
{
    setObjectName(QStringLiteral("shortcutsDialog"));
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    // The rows are gathered before the table is made, because their number sets its size.
    const QList<QPair<QString, QString>> keys = keysOf(window);
    m_table = new QTableWidget(int(keys.size()), 2, this);
    m_table->setHorizontalHeaderLabels({ QStringLiteral("Key"), QStringLiteral("Does") });
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < keys.size(); ++row) {
        // The table takes ownership of its items.
        m_table->setItem(row, 0, new QTableWidgetItem(keys.at(row).first));
        m_table->setItem(row, 1, new QTableWidgetItem(keys.at(row).second));
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it as rejected, not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(480, 560);
}

QList<QPair<QString, QString>> TavroShortcutsDialog::keysOf(const QWidget *window)
{
    QList<QPair<QString, QString>> keys;
    QSet<const QAction *> seen;
    // Without a menu bar the list starts with the window's own actions.
    if (const QMenuBar *menuBar = window->findChild<QMenuBar *>()) {
        for (const QAction *top : menuBar->actions()) {
            if (top->menu()) {
                collect(top->menu(), QString(), keys, seen);
            }
        }
    }
    // Keys the window carries outside its menus.
    for (const QAction *action : window->actions()) {
        if (!seen.contains(action) && !action->shortcuts().isEmpty()) {
            keys.append({ keysText(action->shortcuts()), plainText(action) });
            seen.insert(action);
        }
    }
    // Takes a bare key as well as one joined with a modifier, since both convert to
    // QKeyCombination.
    const auto key = [](QKeyCombination combination) {
        return QKeySequence(combination).toString(QKeySequence::NativeText);
    };
    // These rows are not read from any action, so they must be kept in step by hand with what the
    // page does with the keys.
    keys.append({ key(Qt::Key_Space), QStringLiteral("Space") });
    keys.append({ key(Qt::Key_Backspace), QStringLiteral("Backspace") });
    keys.append({ key(Qt::Key_Return), QStringLiteral("Line break") });
    keys.append({ key(Qt::Key_Left) + QStringLiteral(", ") + key(Qt::Key_Right),
                  QStringLiteral("Cursor one character back, forward") });
    keys.append({ key(Qt::Key_Up) + QStringLiteral(", ") + key(Qt::Key_Down),
                  QStringLiteral("Cursor one line up, down") });
    keys.append({ key(Qt::Key_PageUp) + QStringLiteral(", ") + key(Qt::Key_PageDown),
                  QStringLiteral("Cursor one screen up, down") });
    keys.append({ key(Qt::CTRL | Qt::Key_Home) + QStringLiteral(", ") + key(Qt::CTRL | Qt::Key_End),
                  QStringLiteral("Cursor to the start, the end of the page") });
    return keys;
}
