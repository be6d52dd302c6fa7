#ifndef EDITCOMMANDS_H
#define EDITCOMMANDS_H

#include "pageselection.h"
#include "tavrochar.h"
#include "tavrocharlist.h"

#include <QList>
#include <QUndoCommand>

class PageEditor;

// One class per kind of step in a page's history. A step holds the index it changed, the
// characters it put in or took out (chunks shared with the page's, never copied whole),
// and the cursor before and after it; never a pointer into the document, which is loaded
// afresh whenever its page comes back on screen.
//
// Every step also remembers the selection the page had when it was taken: doing the step
// drops the selection, undoing it brings the selection back with the cursor at its end.
class EditCommand : public QUndoCommand
{
public:
    EditCommand(PageEditor *editor, const QString &text);

    void redo() final;
    void undo() final;

protected:
    // The change itself, and its undo; each places the cursor.
    virtual void apply() = 0;
    virtual void revert() = 0;

    const PageSelection &selectionBefore() const { return m_selectionBefore; }

    void insertCharacters(int at, const TavroCharList &run);
    TavroCharList replaceCharacters(int at, int count, const TavroCharList &run);
    TavroCharList removeCharacters(int at, int count);
    TavroCharList takeAllCharacters();
    void restoreAllCharacters(TavroCharList characters);
    void placeCursor(int cursor);

private:
    PageEditor *const m_editor;
    const PageSelection m_selectionBefore;
};

// One character put in at the cursor, which then stands behind it.
class InsertCharacterCommand : public EditCommand
{
public:
    InsertCharacterCommand(PageEditor *editor, const QString &text, int at,
                           const TavroChar &character);

protected:
    void apply() override;
    void revert() override;

private:
    const int m_at;
    const TavroChar m_character;
};

class GlyphCommand : public InsertCharacterCommand
{
public:
    GlyphCommand(PageEditor *editor, int at, const TavroChar &glyph);

    static QString stepText() { return QStringLiteral("Glyph"); }
};

class SpaceCommand : public InsertCharacterCommand
{
public:
    SpaceCommand(PageEditor *editor, int at);
};

class LineBreakCommand : public InsertCharacterCommand
{
public:
    LineBreakCommand(PageEditor *editor, int at);
};

// A run of characters taken out before the cursor, which then stands where the run began.
// Undo puts the run back and the cursor behind it.
class RemoveRunCommand : public EditCommand
{
public:
    RemoveRunCommand(PageEditor *editor, const QString &text, int from, int count);

protected:
    void apply() override;
    void revert() override;

private:
    const int m_from;
    const int m_count;
    // Held only while the run is out of the document.
    TavroCharList m_run;
};

class BackspaceCommand : public RemoveRunCommand
{
public:
    BackspaceCommand(PageEditor *editor, int cursor);
};

class DeleteLineCommand : public RemoveRunCommand
{
public:
    DeleteLineCommand(PageEditor *editor, int from, int cursor);
};

// The whole page taken out at once. Its chunks are kept as they were, neither copied nor
// moved, so clearing a page of any size and undoing it costs the same; they are held only
// while the page is cleared.
class ClearPageCommand : public EditCommand
{
public:
    ClearPageCommand(PageEditor *editor, int cursor);

protected:
    void apply() override;
    void revert() override;

private:
    const int m_cursor;
    TavroCharList m_page;
};

// The selected characters replaced by a run: none to delete or cut them, one for a space,
// line break or glyph written over them, the clipboard's for a paste. With an empty
// selection the run goes in at its cursor. The cursor then stands behind the run; undo puts
// the selected characters back and selects them again. Only the side that is out of the
// document is held: the selection while the step is done, the run while it is undone.
class ReplaceSelectionCommand : public EditCommand
{
public:
    ReplaceSelectionCommand(PageEditor *editor, const QString &text, const PageSelection &selection,
                            QList<TavroChar> run);

protected:
    void apply() override;
    void revert() override;

private:
    const int m_from;
    const int m_selectedCount;
    const int m_runCount;
    TavroCharList m_run;
    TavroCharList m_selected;
};

#endif // EDITCOMMANDS_H
