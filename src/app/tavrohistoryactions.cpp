#include "tavrohistoryactions.h"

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

TavroHistoryActions::TavroHistoryActions(QWidget *window,
                                         std::function<TavroWidget *()> currentPage)
    : QObject(window)
    , m_currentPage(std::move(currentPage))
    , m_window(window)
    , m_histories(new QUndoGroup(this))
{
    const auto makeAction = [window](const QString &verb, const char *name, const char *iconName,
                                     const QList<QKeySequence> &keys) {
        auto *action = new QAction(verb, window);
        action->setObjectName(QString::fromLatin1(name));
        action->setIcon(Resource::loadIcon(QString::fromLatin1(iconName)));
        action->setShortcuts(keys);
        action->setEnabled(false);
        // The window carries the keys too, so they work whether or not the menu was opened.
        window->addAction(action);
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
    connect(m_undoAction, &QAction::triggered, this, [this] { m_currentPage()->undo(); });
    connect(m_redoAction, &QAction::triggered, this, [this] { m_currentPage()->redo(); });

    // The active history reports every change of what it could undo or redo.
    connect(m_histories, &QUndoGroup::canUndoChanged, this, &TavroHistoryActions::update);
    connect(m_histories, &QUndoGroup::canRedoChanged, this, &TavroHistoryActions::update);
    connect(m_histories, &QUndoGroup::undoTextChanged, this, &TavroHistoryActions::update);
    connect(m_histories, &QUndoGroup::redoTextChanged, this, &TavroHistoryActions::update);
}

QMenu *TavroHistoryActions::addMenu(QMenuBar *menuBar)
{
    auto *editMenu = new QMenu(QStringLiteral("&Edit"), m_window);
    editMenu->addAction(m_undoAction);
    editMenu->addAction(m_redoAction);
    menuBar->addMenu(editMenu);
    return editMenu;
}

void TavroHistoryActions::addButtons(QToolBar *toolBar)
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

void TavroHistoryActions::addHistory(PageEditor *editor)
{
    connect(editor, &PageEditor::glyphWaitingChanged, this, [this, editor] {
        const TavroWidget *const page = m_currentPage();
        if (page && page->editor() == editor) {
            update();
        }
    });
}

void TavroHistoryActions::follow(PageEditor *editor)
{
    // The group holds the history followed and no other: holding every page's, it would
    // look through all of them for each one added.
    QUndoStack *const history = editor->history();
    for (QUndoStack *other : m_histories->stacks()) {
        if (other != history) {
            m_histories->removeStack(other);
        }
    }
    m_histories->addStack(history);
    m_histories->setActiveStack(history);
    update();
}

// A glyph waiting for its timer is committed before Undo and Redo act, as before every other
// command: it is the step Undo takes back, and as a new change it leaves nothing to redo.
void TavroHistoryActions::update()
{
    const TavroWidget *const page = m_currentPage();
    const PageEditor *const editor = page ? page->editor() : nullptr;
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
