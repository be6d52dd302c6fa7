#ifndef EDITCOMMANDS_H
#define EDITCOMMANDS_H

#include "tavrochar.h"

#include <QList>
#include <QUndoCommand>

class PageEditor;

// One class per kind of step in a page's history. A step holds the index it changed, the
// characters it put in or took out (values that share their point arrays with the page's),
// and the cursor before and after it; never a pointer into the document, which is loaded
// afresh whenever its page comes back on screen.
class EditCommand : public QUndoCommand
{
public:
    EditCommand(PageEditor *editor, const QString &text);

protected:
    void insertCharacters(int at, const QList<TavroChar> &run);
    QList<TavroChar> removeCharacters(int at, int count);
    QList<TavroChar> takeAllCharacters();
    void restoreAllCharacters(QList<TavroChar> characters);
    void placeCursor(int cursor);

private:
    PageEditor *const m_editor;
};

// One character put in at the cursor, which then stands behind it.
class InsertCharacterCommand : public EditCommand
{
public:
    InsertCharacterCommand(PageEditor *editor, const QString &text, int at,
                           const TavroChar &character);

    void redo() override;
    void undo() override;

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

    void redo() override;
    void undo() override;

private:
    const int m_from;
    const int m_count;
    // Held only while the run is out of the document.
    QList<TavroChar> m_run;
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

// The whole page taken out at once. The list itself is kept, shared and never copied, so
// clearing a page of any size costs the same; it is held only while the page is cleared.
class ClearPageCommand : public EditCommand
{
public:
    ClearPageCommand(PageEditor *editor, int cursor);

    void redo() override;
    void undo() override;

private:
    const int m_cursor;
    QList<TavroChar> m_page;
};

#endif // EDITCOMMANDS_H
