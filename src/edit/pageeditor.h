#ifndef PAGEEDITOR_H
#define PAGEEDITOR_H

#include "pageselection.h"
#include "tavrochar.h"
#include "tavrocharlist.h"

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
    //
    // While there is a selection, a glyph, space or line break replaces it and backspace
    // removes it, each as one step, whatever the cursor given; delete-line and clearing the
    // page drop it and edit as without one. Undoing any step brings back the selection the
    // page had before it.
    void insertGlyph(int cursor, const TavroChar &glyph);
    void insertSpace(int cursor);
    void insertLineBreak(int cursor);
    void backspace(int cursor);
    // Removes back to the previous line break and keeps it, unless the cursor stands right
    // behind it: then the break alone goes. Wrapped lines do not count as line ends.
    void deleteLine(int cursor);
    void clearPage(int cursor);

    // The selection: a run of this page's characters between two cursor positions (each in
    // 0 .. count - 1, so the end marker is never in it). Setting one places the cursor at its
    // cursor end (cursorPlaced); positions outside the page are refused. A selection whose
    // ends meet is none. Every edit drops it; so does pageReloaded().
    PageSelection selection() const { return m_selection; }
    bool hasSelection() const { return !m_selection.isEmpty(); }
    void setSelection(int anchor, int cursor);
    // Moves the cursor end of the selection to `to`; without a selection, starts one at
    // `cursor`, where the cursor stood before the move (a Shift+arrow, a drag).
    void extendSelection(int cursor, int to);
    void selectAll();
    // The word that holds character `index`, or ends right before it: the glyphs between
    // spaces, line breaks and the page's ends. Drops the selection when there is none.
    void selectWord(int index);
    void dropSelection();
    // The selected characters, sharing their arrays with the page's; none without a selection.
    QList<TavroChar> selectedCharacters() const;

    // One step each while there is a selection, nothing without one.
    void deleteSelection();
    // Removes the selected characters and returns them, sharing the page's chunks.
    TavroCharList cutSelection();
    // Puts the run in at `cursor`, or in place of the selection, as one step, and leaves the
    // cursor behind it. An empty run does nothing.
    void paste(int cursor, const QList<TavroChar> &run);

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
    // The selection changed: set, moved, dropped (anchor == cursor), or brought back by an
    // undo. The characters start() .. end() - 1 are selected.
    void selectionChanged(int anchor, int cursor);

private:
    // The commands change the document through these, so every change is reported.
    friend class EditCommand;
    void insertCharacters(int at, const TavroCharList &run);
    TavroCharList removeCharacters(int at, int count);
    // Removes count characters at `at`, puts the run in their place and returns them.
    TavroCharList replaceCharacters(int at, int count, const TavroCharList &run);
    // Sets the selection without placing the cursor; the commands place it themselves.
    void restoreSelection(const PageSelection &selection);
    TavroCharList takeAllCharacters();
    void restoreAllCharacters(TavroCharList characters);
    void placeCursor(int cursor);

    bool acceptsCursor(int cursor) const;
    // The selection replaced by the run as one step named `text`.
    void replaceSelection(const QString &text, QList<TavroChar> run);
    // Runs the command's first redo and keeps it as the newest step.
    void push(QUndoCommand *command);

    TavroDocument *const m_document;
    QUndoStack m_history;
    // The document's count when the last step ended, -1 before the first; see
    // pageReloaded().
    int m_expectedCount = -1;
    bool m_glyphWaiting = false;
    bool m_readOnly = false;
    PageSelection m_selection;
};

#endif // PAGEEDITOR_H
