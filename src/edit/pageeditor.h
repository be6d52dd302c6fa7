#ifndef PAGEEDITOR_H
#define PAGEEDITOR_H

#include "tavrochar.h"

#include <QList>
#include <QObject>
#include <QUndoStack>

class TavroDocument;

// The edits of one page and their history. Every change of the page's characters goes
// through here as one undoable step; each step places the cursor where the writing surface
// should show it, after the edit, its undo and its redo alike.
//
// All pages edit the one shared document, which holds only the page on screen and is
// reloaded from the page file whenever another page comes on screen. So the history holds
// indices and character values, never pointers into the document, and only the editor of
// the page on screen may be asked to edit or undo.
class PageEditor : public QObject
{
    Q_OBJECT

public:
    // Steps kept per page; the oldest go beyond it. Far more than a day of writing at a
    // glyph a second, and at a few hundred bytes a step still a bounded amount of memory.
    static constexpr int HistoryLimit = 100000;

    explicit PageEditor(TavroDocument *document, QObject *parent = nullptr);
    ~PageEditor() override;

    // The edits, at the character index `cursor`, which must lie in 0 .. count - 1 (an edit
    // with any other cursor does nothing). An edit that would change nothing (backspace or
    // delete-line at the start, clearing an empty page) leaves no step.
    void insertGlyph(int cursor, const TavroChar &glyph);
    void insertSpace(int cursor);
    void insertLineBreak(int cursor);
    void backspace(int cursor);
    // Removes back to the previous line break and keeps it, unless the cursor stands right
    // behind it: then the break alone goes. Wrapped lines do not count as line ends.
    void deleteLine(int cursor);
    void clearPage(int cursor);

    // Whether the surface holds a finished stroke that becomes a glyph step at the cursor
    // when its timer fires. It is committed before an undo or redo, so it is the step undo
    // would take back, and as a new change it leaves nothing to redo.
    void setGlyphWaiting(bool waiting);
    bool isGlyphWaiting() const { return m_glyphWaiting; }

    // Undo and redo the last step, if there is one.
    void undo();
    void redo();

    // The history, for the window's Undo and Redo entries and their texts ("Glyph",
    // "Clear Page"). The window undoes through the page's surface, which commits a pending
    // glyph first, as before every other command.
    QUndoStack *history() { return &m_history; }
    // The name the history gives a glyph's step ("Glyph").
    static QString glyphStepText();

    // While set, every edit, undo and redo does nothing: the page's file could not be read,
    // so the page must not come to hold anything that would have to be saved.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }

    // After the page was loaded anew from its file: forgets every step when the page does
    // not hold as many characters as when its last step ended (a file that kept less than
    // the page held, or that changed meanwhile), since the steps' indices would not fit it.
    void pageReloaded();

signals:
    // The characters from fromIndex on may have changed: after every edit, undo and redo,
    // for whatever keeps derived data or must save the page (an undo is a change too).
    void contentChanged(int fromIndex);
    // Where the cursor now stands, after every edit, undo and redo.
    void cursorPlaced(int cursor);
    void glyphWaitingChanged(bool waiting);

private:
    // The commands change the document through these, so every change is reported.
    friend class EditCommand;
    void insertCharacters(int at, const QList<TavroChar> &run);
    QList<TavroChar> removeCharacters(int at, int count);
    QList<TavroChar> takeAllCharacters();
    void restoreAllCharacters(QList<TavroChar> characters);
    void placeCursor(int cursor);

    bool acceptsCursor(int cursor) const;
    // Runs the command's first redo and keeps it as the newest step.
    void push(QUndoCommand *command);

    TavroDocument *const m_document;
    QUndoStack m_history;
    // The document's count when the last step ended, -1 before the first; see
    // pageReloaded().
    int m_expectedCount = -1;
    bool m_glyphWaiting = false;
    bool m_readOnly = false;
};

#endif // PAGEEDITOR_H
