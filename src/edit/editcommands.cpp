/*
 * Carries out and takes back the steps of a page's undo history. EditCommand fixes the frame:
 * redo() drops the selection and calls apply(), undo() calls revert() and restores the selection.
 * The subclasses supply those two and reach the page only through the base's helpers, which
 * forward to PageEditor. Indexes are fixed at construction, so a step fits only the page state it
 * was made for, and steps must be undone in reverse order. Characters taken out of the page wait
 * in the command until they go back.
 */
#include "editcommands.h"

#include "pageeditor.h"

#include <utility>

// The selection is recorded here, not in redo(), so a command must be built before the selection
// it acts on is changed.
EditCommand::EditCommand(PageEditor *editor, const QString &text)
    : m_editor(editor)
    , m_selectionBefore(editor->selection())
{
    setText(text);
}

void EditCommand::redo()
{
    // Dropped first, so that nothing that follows the change sees a selection of the old
    // characters.
    m_editor->restoreSelection(PageSelection());
    apply();
}

void EditCommand::undo()
{
    // The characters go back first, because the remembered selection counts positions in the page
    // as it was before the step.
    revert();
    // Also when there was none: a selection made since would not fit the characters now.
    m_editor->restoreSelection(m_selectionBefore);
    // Overrides the cursor that revert() placed; without a selection, revert()'s cursor stands.
    if (!m_selectionBefore.isEmpty()) {
        placeCursor(m_selectionBefore.cursor());
    }
}

TavroCharList EditCommand::replaceCharacters(int at, int count, const TavroCharList &run)
{
    return m_editor->replaceCharacters(at, count, run);
}

void EditCommand::insertCharacters(int at, const TavroCharList &run)
{
    m_editor->insertCharacters(at, run);
}

TavroCharList EditCommand::removeCharacters(int at, int count)
{
    return m_editor->removeCharacters(at, count);
}

TavroCharList EditCommand::takeAllCharacters()
{
    return m_editor->takeAllCharacters();
}

void EditCommand::restoreAllCharacters(TavroCharList characters)
{
    m_editor->restoreAllCharacters(std::move(characters));
}

void EditCommand::placeCursor(int cursor)
{
    m_editor->placeCursor(cursor);
}

// --- one character in ---------------------------------------------------------------------

InsertCharacterCommand::InsertCharacterCommand(PageEditor *editor, const QString &text, int at,
                                               const TavroChar &character)
    : EditCommand(editor, text)
    , m_at(at)
    , m_character(character)
{
}

// Put in at 3, the character leaves the cursor at 4; revert() takes index 3 out again and returns
// the cursor to 3.
void InsertCharacterCommand::apply()
{
    insertCharacters(m_at, TavroCharList(TavroCharList::Chunk { m_character }));
    placeCursor(m_at + 1);
}

void InsertCharacterCommand::revert()
{
    // The removed character is dropped, since m_character still holds it for the next redo.
    removeCharacters(m_at, 1);
    placeCursor(m_at);
}

GlyphCommand::GlyphCommand(PageEditor *editor, int at, const TavroChar &glyph)
    : InsertCharacterCommand(editor, stepText(), at, glyph)
{
}

SpaceCommand::SpaceCommand(PageEditor *editor, int at)
    : InsertCharacterCommand(editor, QStringLiteral("Space"), at, TavroChar(QStringLiteral(" ")))
{
}

LineBreakCommand::LineBreakCommand(PageEditor *editor, int at)
    : InsertCharacterCommand(editor, QStringLiteral("Line Break"), at,
                             TavroChar(QStringLiteral("\n")))
{
}

// --- a run out ----------------------------------------------------------------------------

RemoveRunCommand::RemoveRunCommand(PageEditor *editor, const QString &text, int from, int count)
    : EditCommand(editor, text)
    , m_from(from)
    , m_count(count)
{
}

void RemoveRunCommand::apply()
{
    // Filled anew on each redo, as revert() empties it.
    m_run = removeCharacters(m_from, m_count);
    placeCursor(m_from);
}

void RemoveRunCommand::revert()
{
    insertCharacters(m_from, m_run);
    // Must come before the clear, which would make the size 0. A run of 3 taken from 4 puts the
    // cursor back at 7.
    placeCursor(m_from + int(m_run.size()));
    m_run.clear();
}

// Takes out the character before the cursor: at cursor 5 that is index 4. The cursor must be at
// least 1, or the run would start at -1.
BackspaceCommand::BackspaceCommand(PageEditor *editor, int cursor)
    : RemoveRunCommand(editor, QStringLiteral("Backspace"), cursor - 1, 1)
{
}

// The run ends just before the cursor: from 10 with the cursor at 14 removes 10 to 13.
DeleteLineCommand::DeleteLineCommand(PageEditor *editor, int from, int cursor)
    : RemoveRunCommand(editor, QStringLiteral("Delete Line"), from, cursor - from)
{
}

// --- the whole page -----------------------------------------------------------------------

ClearPageCommand::ClearPageCommand(PageEditor *editor, int cursor)
    : EditCommand(editor, QStringLiteral("Clear Page"))
    , m_cursor(cursor)
{
}

void ClearPageCommand::apply()
{
    m_page = takeAllCharacters();
    placeCursor(0);
}

void ClearPageCommand::revert()
{
    // The exchange leaves m_page empty, so the command holds no characters while they are on the
    // page.
    restoreAllCharacters(std::exchange(m_page, TavroCharList()));
    placeCursor(m_cursor);
}

// --- a selection replaced -----------------------------------------------------------------

ReplaceSelectionCommand::ReplaceSelectionCommand(PageEditor *editor, const QString &text,
                                                 const PageSelection &selection,
                                                 QList<TavroChar> run)
    : EditCommand(editor, text)
    , m_from(selection.start())
    , m_selectedCount(selection.length())
    , m_runCount(int(run.size()))
    , m_run(std::move(run))
{
}

// The run moves into the page and the selected characters move out. m_run is empty afterwards,
// which is why its length is kept apart in m_runCount. With 3 characters selected from 5 and a run
// of 2, the cursor ends at 7, and undo replaces those 2 with the 3.
void ReplaceSelectionCommand::apply()
{
    m_selected = replaceCharacters(m_from, m_selectedCount, std::exchange(m_run, {}));
    placeCursor(m_from + m_runCount);
}

void ReplaceSelectionCommand::revert()
{
    m_run = replaceCharacters(m_from, m_runCount, std::exchange(m_selected, {}));
    // A selection is placed again, cursor and all, by EditCommand::undo().
    if (selectionBefore().isEmpty()) {
        // With nothing selected, the run had gone in at m_from, so the cursor returns there.
        placeCursor(m_from);
    }
}
