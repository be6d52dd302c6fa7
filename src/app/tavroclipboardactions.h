#ifndef TAVROCLIPBOARDACTIONS_H
#define TAVROCLIPBOARDACTIONS_H

#include <QObject>

#include <functional>

QT_BEGIN_NAMESPACE
class QAction;
class QMainWindow;
class QMenu;
class QShortcut;
QT_END_NAMESPACE

class PageEditor;
class TavroWidget;

// Cut, Copy, Paste, Delete and Select All: the "Edit" menu's entries for the selection of the
// page shown, with the platform's standard keys. Cut, Copy and Delete are enabled while the
// page has a selection, Paste while the clipboard holds Tavro's characters; a paste that
// finds none, or finds them damaged, pastes nothing and says why in the status bar.
class TavroClipboardActions : public QObject
{
    Q_OBJECT

public:
    // The actions belong to window, which also carries their keys; currentPage gives the
    // page shown (null while there is none).
    TavroClipboardActions(QMainWindow *window, std::function<TavroWidget *()> currentPage);

    QAction *cutAction() const { return m_cutAction; }
    QAction *copyAction() const { return m_copyAction; }
    QAction *pasteAction() const { return m_pasteAction; }
    QAction *deleteAction() const { return m_deleteAction; }
    QAction *selectAllAction() const { return m_selectAllAction; }

    void addToMenu(QMenu *menu);
    // A new page's selection is followed while the page is shown.
    void addEditor(PageEditor *editor);
    // The entries follow the page shown, its selection and the clipboard.
    void update();

    void cut();
    void copy();
    // Puts the clipboard's characters in at the cursor of the page shown, or reports in the
    // status bar what the clipboard held instead.
    void paste();

private:
    std::function<TavroWidget *()> m_currentPage;
    QMainWindow *m_window;
    QAction *m_cutAction = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_pasteAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_selectAllAction = nullptr;
    // The Paste keys while Paste is disabled on a page that could take a paste: they say
    // what the clipboard holds, rather than doing nothing without a word.
    QShortcut *m_refusedPaste = nullptr;
    // Whether the clipboard holds Tavro's characters, as it last said; asked only when it
    // changes, since asking another program's clipboard can take a round trip to it.
    bool m_clipboardHasCharacters = false;
};

#endif // TAVROCLIPBOARDACTIONS_H
