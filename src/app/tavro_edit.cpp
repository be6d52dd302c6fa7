// Undo and Redo: the "Edit" menu and its tool buttons act on the history of the page on
// the current tab; every page keeps its own for as long as its tab exists.

#include "tavro.h"

#include "pageeditor.h"
#include "resource.h"
#include "tavrowidget.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>

namespace {

// "Undo Glyph", or "Undo" alone when there is nothing to undo.
QString entryText(const QString &verb, const QString &step)
{
    return step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
}

} // namespace

void Tavro::addEditMenu(QMenuBar *menuBar)
{
    m_histories = new QUndoGroup(this);

    const auto makeAction = [this](const QString &verb, const char *name, const char *iconName,
                                   const QList<QKeySequence> &keys) {
        auto *action = new QAction(verb, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setIcon(Resource::loadIcon(QString::fromLatin1(iconName)));
        action->setShortcuts(keys);
        action->setEnabled(false);
        // The window carries the keys too, so they work whether or not the menu was opened.
        addAction(action);
        return action;
    };
    // The keys the README gives, on every platform: the platform's own lists differ (X11
    // has no Ctrl+Y for Redo), and some desktops add Alt+Backspace, which stays the page's
    // Backspace whatever the modifiers.
    m_undoAction = makeAction(QStringLiteral("Undo"), "undoAction", "tavro/undo",
                              { QKeySequence(Qt::CTRL | Qt::Key_Z) });
    m_redoAction = makeAction(
        QStringLiteral("Redo"), "redoAction", "tavro/redo",
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    connect(m_undoAction, &QAction::triggered, this, [this] { m_currentPage->undo(); });
    connect(m_redoAction, &QAction::triggered, this, [this] { m_currentPage->redo(); });

    // The active history reports every change of what it could undo or redo.
    connect(m_histories, &QUndoGroup::canUndoChanged, this, &Tavro::updateHistoryActions);
    connect(m_histories, &QUndoGroup::canRedoChanged, this, &Tavro::updateHistoryActions);
    connect(m_histories, &QUndoGroup::undoTextChanged, this, &Tavro::updateHistoryActions);
    connect(m_histories, &QUndoGroup::redoTextChanged, this, &Tavro::updateHistoryActions);

    auto *editMenu = new QMenu(QStringLiteral("Edit"), this);
    editMenu->addAction(m_undoAction);
    editMenu->addAction(m_redoAction);
    menuBar->addMenu(editMenu);
}

void Tavro::addHistoryButtons(QToolBar *toolBar)
{
    toolBar->addSeparator();
    for (QAction *action : { m_undoAction, m_redoAction }) {
        auto *button = new QToolButton(toolBar);
        button->setObjectName(action == m_undoAction ? QStringLiteral("tavro/undo")
                                                     : QStringLiteral("tavro/redo"));
        // The button shows the action's icon, state and text (as its tool tip).
        button->setDefaultAction(action);
        // The keyboard stays with the page, as with the other buttons.
        button->setFocusPolicy(Qt::NoFocus);
        toolBar->addWidget(button);
    }
}

void Tavro::addHistory(TavroWidget *page)
{
    m_histories->addStack(page->editor()->history());
    connect(page->editor(), &PageEditor::glyphWaitingChanged, this, [this, page] {
        if (page == m_currentPage) {
            updateHistoryActions();
        }
    });
}

void Tavro::followCurrentHistory()
{
    PageEditor *const editor = m_currentPage->editor();
    // The page was loaded from its file again when it became current.
    editor->pageReloaded();
    m_histories->setActiveStack(editor->history());
    updateHistoryActions();
}

// A glyph waiting for its timer is committed before Undo and Redo act, as before every other
// command: it is the step Undo takes back, and as a new change it leaves nothing to redo.
void Tavro::updateHistoryActions()
{
    const PageEditor *const editor = m_currentPage ? m_currentPage->editor() : nullptr;
    // A page that cannot be changed has nothing to take back or make again.
    const bool editable = editor && !editor->isReadOnly();
    const bool glyphWaiting = editable && editor->isGlyphWaiting();
    m_undoAction->setEnabled(editable && (glyphWaiting || m_histories->canUndo()));
    m_undoAction->setText(
        entryText(QStringLiteral("Undo"),
                  glyphWaiting ? PageEditor::glyphStepText() : m_histories->undoText()));
    m_redoAction->setEnabled(editable && !glyphWaiting && m_histories->canRedo());
    m_redoAction->setText(
        entryText(QStringLiteral("Redo"), glyphWaiting ? QString() : m_histories->redoText()));
}
