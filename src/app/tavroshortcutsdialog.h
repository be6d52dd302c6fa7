#ifndef TAVROSHORTCUTSDIALOG_H
#define TAVROSHORTCUTSDIALOG_H

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

QT_BEGIN_NAMESPACE
class QTableWidget;
QT_END_NAMESPACE

// Every key of the window in one table: the keys of its actions, as they are set, and the
// keys the page itself takes.
class TavroShortcutsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TavroShortcutsDialog(QWidget *window);

    // Each key with what it does, in the table's order: the actions of window by their
    // menus' order, then the page's keys.
    static QList<QPair<QString, QString>> keysOf(const QWidget *window);

    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table = nullptr;
};

#endif // TAVROSHORTCUTSDIALOG_H
