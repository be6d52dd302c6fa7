#include "editcommands.h"

#include "pageeditor.h"

#include <utility>

EditCommand::EditCommand(PageEditor *editor, const QString &text)
    : m_editor(editor)
{
    setText(text);
}

void EditCommand::insertCharacters(int at, const QList<TavroChar> &run)
{
    m_editor->insertCharacters(at, run);
}

QList<TavroChar> EditCommand::removeCharacters(int at, int count)
{
    return m_editor->removeCharacters(at, count);
}

QList<TavroChar> EditCommand::takeAllCharacters()
{
    return m_editor->takeAllCharacters();
}

void EditCommand::restoreAllCharacters(QList<TavroChar> characters)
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

void InsertCharacterCommand::redo()
{
    insertCharacters(m_at, { m_character });
    placeCursor(m_at + 1);
}

void InsertCharacterCommand::undo()
{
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

void RemoveRunCommand::redo()
{
    m_run = removeCharacters(m_from, m_count);
    placeCursor(m_from);
}

void RemoveRunCommand::undo()
{
    insertCharacters(m_from, m_run);
    placeCursor(m_from + int(m_run.size()));
    m_run.clear();
}

BackspaceCommand::BackspaceCommand(PageEditor *editor, int cursor)
    : RemoveRunCommand(editor, QStringLiteral("Backspace"), cursor - 1, 1)
{
}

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

void ClearPageCommand::redo()
{
    m_page = takeAllCharacters();
    placeCursor(0);
}

void ClearPageCommand::undo()
{
    restoreAllCharacters(std::exchange(m_page, QList<TavroChar>()));
    placeCursor(m_cursor);
}
