/*
 * Connects the edit actions and their keys to whichever page the currentPage callback returns at
 * that moment. Two inputs decide what is enabled: the state of the page's editor, read afresh in
 * update(), and a cached flag that says whether the clipboard can be pasted. Clipboard changes and
 * selection changes on the page shown call update() from here; a page switch or a change of the
 * read-only state has to call it from outside.
 */
#include "tavroclipboardactions.h"

#include "clipboardcharacters.h"
#include "pageeditor.h"
#include "selectionmimedata.h"
#include "tavrowidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>

#include <memory>

namespace {

QClipboard *clipboard()
{
    return QApplication::clipboard();
}

} // namespace

// The callback is stored but not called here, so it need not have a page to return yet. Everything
// starts disabled until the first update().
TavroClipboardActions::TavroClipboardActions(QMainWindow *window,
                                             std::function<TavroWidget *()> currentPage)
    : QObject(window)
    , m_currentPage(std::move(currentPage))
    , m_window(window)
{
    const auto makeAction
        = [window](const QString &text, const char *name, QKeySequence::StandardKey keys) {
              auto *action = new QAction(text, window);
              action->setObjectName(QString::fromLatin1(name));
              action->setShortcuts(keys);
              action->setEnabled(false);
              // The window carries the keys too, so they work whether or not the menu was opened.
              window->addAction(action);
              return action;
          };
    m_cutAction = makeAction(QStringLiteral("Cut"), "cutAction", QKeySequence::Cut);
    m_copyAction = makeAction(QStringLiteral("Copy"), "copyAction", QKeySequence::Copy);
    m_pasteAction = makeAction(QStringLiteral("Paste"), "pasteAction", QKeySequence::Paste);
    m_deleteAction = makeAction(QStringLiteral("Delete"), "deleteAction", QKeySequence::Delete);
    m_selectAllAction
        = makeAction(QStringLiteral("Select All"), "selectAllAction", QKeySequence::SelectAll);
    // Shares its keys with the Paste action. Qt treats two enabled shortcuts on the same keys as
    // ambiguous and triggers neither action, so at most one of the two may be enabled.
    m_refusedPaste = new QShortcut(QKeySequence::Paste, window);
    m_refusedPaste->setEnabled(false);

    connect(m_cutAction, &QAction::triggered, this, &TavroClipboardActions::cut);
    connect(m_copyAction, &QAction::triggered, this, &TavroClipboardActions::copy);
    connect(m_pasteAction, &QAction::triggered, this, &TavroClipboardActions::paste);
    connect(m_refusedPaste, &QShortcut::activated, this, &TavroClipboardActions::paste);
    connect(m_deleteAction, &QAction::triggered, this, [this] {
        if (TavroWidget *page = m_currentPage()) {
            page->deleteSelection();
        }
    });
    connect(m_selectAllAction, &QAction::triggered, this, [this] {
        if (TavroWidget *page = m_currentPage()) {
            page->selectAll();
        }
    });
    connect(clipboard(), &QClipboard::dataChanged, this, [this] {
        m_clipboardHasCharacters = ClipboardCharacters::canPaste(clipboard()->mimeData());
        update();
    });
    // The signal reports only later changes, so the clipboard's present content is read once here.
    m_clipboardHasCharacters = ClipboardCharacters::canPaste(clipboard()->mimeData());
}

void TavroClipboardActions::addToMenu(QMenu *menu)
{
    menu->addSeparator();
    menu->addAction(m_cutAction);
    menu->addAction(m_copyAction);
    menu->addAction(m_pasteAction);
    menu->addAction(m_deleteAction);
    menu->addSeparator();
    menu->addAction(m_selectAllAction);
}

void TavroClipboardActions::addEditor(PageEditor *editor)
{
    // A selection change on a page in the background is ignored, as it must not alter entries that
    // describe the page shown.
    connect(editor, &PageEditor::selectionChanged, this, [this, editor] {
        const TavroWidget *const page = m_currentPage();
        if (page && page->editor() == editor) {
            update();
        }
    });
}

// For example, a read-only page with a selection, while the clipboard holds characters, leaves
// only Copy and Select All enabled.
void TavroClipboardActions::update()
{
    const TavroWidget *const page = m_currentPage();
    const PageEditor *const editor = page ? page->editor() : nullptr;
    const bool selected = editor && editor->hasSelection();
    const bool editable = editor && !editor->isReadOnly();
    const bool pasteable = m_clipboardHasCharacters;
    m_cutAction->setEnabled(selected && editable);
    m_copyAction->setEnabled(selected);
    // While the action is disabled its shortcut does not take the key, which then goes to the
    // focused widget.
    m_deleteAction->setEnabled(selected && editable);
    m_pasteAction->setEnabled(editable && pasteable);
    // The exact opposite of the line above on an editable page; on a read-only page, or with none,
    // both are off.
    m_refusedPaste->setEnabled(editable && !pasteable);
    m_selectAllAction->setEnabled(editor != nullptr);
}

void TavroClipboardActions::cut()
{
    TavroWidget *const page = m_currentPage();
    // With no page or a null result, the clipboard keeps what it held.
    if (std::unique_ptr<SelectionMimeData> data = page ? page->cutSelection() : nullptr) {
        // QClipboard takes ownership of the data, hence release().
        clipboard()->setMimeData(data.release());
    }
}

void TavroClipboardActions::copy()
{
    TavroWidget *const page = m_currentPage();
    if (std::unique_ptr<SelectionMimeData> data = page ? page->copySelection() : nullptr) {
        clipboard()->setMimeData(data.release());
    }
}

void TavroClipboardActions::paste()
{
    TavroWidget *const page = m_currentPage();
    // The shortcuts are already off in this state, but paste() is public and can be called
    // directly.
    if (!page || page->editor()->isReadOnly()) {
        return;
    }
    // Read again from the clipboard; the cached flag only steers what is enabled.
    const ClipboardCharacters::Reading reading
        = ClipboardCharacters::paste(clipboard()->mimeData());
    QString problem = reading.problem;
    // With a problem "P" and damage "D" the status bar reads "Nothing pasted: P: the data D". A
    // valid reading without characters brings no problem text of its own, so it gets one here.
    if (!reading.damage.isEmpty()) {
        problem += QStringLiteral(": the data ") + reading.damage;
    } else if (reading.isValid() && reading.characters.isEmpty()) {
        problem = QStringLiteral("the clipboard holds no characters");
    }
    if (!problem.isEmpty()) {
        // Without a timeout, the message stays until it is cleared or replaced.
        m_window->statusBar()->showMessage(QStringLiteral("Nothing pasted: ") + problem);
        return;
    }
    page->paste(reading.characters);
}
