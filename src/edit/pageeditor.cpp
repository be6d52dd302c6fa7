/*
 * Turns edit requests on a page into commands on an undo stack and keeps the selection beside
 * them. A request is checked against the selection, or the cursor against the document's count,
 * then wrapped in a command for push(), where QUndoStack runs its first redo at once. The commands
 * come back through the functions at the end, which change the document and emit contentChanged.
 * Selection changes are not steps of their own. After a reload of the document, pageReloaded()
 * must run before the next undo, as it decides whether the steps still fit.
 */
#include "pageeditor.h"

#include "editcommands.h"
#include "tavrodocument.h"

#include <memory>
#include <utility>

PageEditor::PageEditor(TavroDocument *document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{
    // Set before the first push, because QUndoStack takes a limit only while it is empty.
    m_history.setUndoLimit(HistoryLimit);
    // Every push, undo and redo of a step ends here, whoever ran it.
    connect(&m_history, &QUndoStack::indexChanged, this,
            [this] { m_expectedCount = m_document->count(); });
}

PageEditor::~PageEditor() = default;

void PageEditor::insertGlyph(int cursor, const TavroChar &glyph)
{
    if (hasSelection()) {
        replaceSelection(GlyphCommand::stepText(), { glyph });
    } else if (acceptsCursor(cursor)) {
        push(new GlyphCommand(this, cursor, glyph));
    }
}

void PageEditor::insertSpace(int cursor)
{
    if (hasSelection()) {
        replaceSelection(QStringLiteral("Space"), { TavroChar(QStringLiteral(" ")) });
    } else if (acceptsCursor(cursor)) {
        push(new SpaceCommand(this, cursor));
    }
}

void PageEditor::insertLineBreak(int cursor)
{
    if (hasSelection()) {
        replaceSelection(QStringLiteral("Line Break"), { TavroChar(QStringLiteral("\n")) });
    } else if (acceptsCursor(cursor)) {
        push(new LineBreakCommand(this, cursor));
    }
}

void PageEditor::backspace(int cursor)
{
    if (hasSelection()) {
        deleteSelection();
    } else if (acceptsCursor(cursor) && cursor > 0) {
        push(new BackspaceCommand(this, cursor));
    }
}

void PageEditor::deleteLine(int cursor)
{
    if (!acceptsCursor(cursor) || cursor == 0) {
        return;
    }
    // With "ab", a break and "cd", cursor 5 walks back to 3 and takes "cd"; cursor 3 stands right
    // behind the break at 2, so only 2 .. 3 goes.
    int from = cursor;
    if (m_document->at(from - 1).isLineBreak()) {
        --from;
    } else {
        while (from > 0 && !m_document->at(from - 1).isLineBreak()) {
            --from;
        }
    }
    push(new DeleteLineCommand(this, from, cursor));
}

void PageEditor::clearPage(int cursor)
{
    // A page without content still holds its end marker, hence a count of 1 and not 0.
    const bool empty = m_document->count() == 1 && m_document->at(0).isEndMarker();
    if (acceptsCursor(cursor) && !empty) {
        push(new ClearPageCommand(this, cursor));
    }
}

// --- the selection ------------------------------------------------------------------------

namespace {

// Spaces, line breaks and the end marker part words; everything else is part of one.
bool partsWords(const TavroChar &character)
{
    return character.kind() == TavroChar::Text
        && (character.text() == QLatin1String(" ") || character.isLineBreak()
            || character.isEndMarker());
}

} // namespace

void PageEditor::setSelection(int anchor, int cursor)
{
    if (!acceptsCursor(anchor) || !acceptsCursor(cursor)) {
        return;
    }
    // The selection is stored before the cursor is announced, so a slot on cursorPlaced already
    // reads the new one.
    restoreSelection(PageSelection(anchor, cursor));
    emit cursorPlaced(cursor);
}

void PageEditor::extendSelection(int cursor, int to)
{
    // The anchor stays put while the cursor end may cross it: anchor 2 and cursor 5, extended to
    // 1, leaves character 1 selected.
    setSelection(hasSelection() ? m_selection.anchor() : cursor, to);
}

void PageEditor::selectAll()
{
    // The end is exclusive, so the end marker's own index selects all before it; on an empty page
    // both ends are 0, which is no selection.
    setSelection(0, m_document->count() - 1);
}

void PageEditor::selectWord(int index)
{
    if (!acceptsCursor(index)) {
        return;
    }
    const auto inWord = [this](int i) {
        return i >= 0 && i < m_document->count() && !partsWords(m_document->at(i));
    };
    // A position right behind a word belongs to it: in "ab cd", index 2 is the space, so 1 is
    // tried and 0 .. 2 gets selected. Index 0 becomes -1, which inWord() rejects.
    if (!inWord(index)) {
        --index;
    }
    if (!inWord(index)) {
        dropSelection();
        return;
    }
    int start = index;
    while (inWord(start - 1)) {
        --start;
    }
    // One past the word's last character. The end marker stops this scan, which keeps the end at
    // an index that setSelection() accepts.
    int end = index + 1;
    while (inWord(end)) {
        ++end;
    }
    setSelection(start, end);
}

void PageEditor::dropSelection()
{
    restoreSelection(PageSelection());
}

QList<TavroChar> PageEditor::selectedCharacters() const
{
    if (!hasSelection() || m_selection.end() >= m_document->count()) {
        return {};
    }
    return m_document->characters().mid(m_selection.start(), m_selection.length());
}

void PageEditor::deleteSelection()
{
    if (hasSelection()) {
        replaceSelection(QStringLiteral("Delete"), {});
    }
}

TavroCharList PageEditor::cutSelection()
{
    // Read-only is tested here as well as in push(); otherwise the caller would get characters as
    // cut that are still on the page.
    if (!hasSelection() || m_readOnly || m_selection.end() >= m_document->count()) {
        return {};
    }
    // Must be taken before replaceSelection(), which runs the removal at once and leaves these
    // indices pointing at other characters.
    TavroCharList cut = m_document->characters().section(m_selection.start(), m_selection.length());
    replaceSelection(QStringLiteral("Cut"), {});
    return cut;
}

void PageEditor::paste(int cursor, const QList<TavroChar> &run)
{
    // Without this, an empty run would delete the selection as a "Paste" step.
    if (run.isEmpty()) {
        return;
    }
    if (hasSelection()) {
        replaceSelection(QStringLiteral("Paste"), run);
    } else if (acceptsCursor(cursor)) {
        // A selection of length 0 at the cursor makes the replacement a plain insertion.
        push(new ReplaceSelectionCommand(this, QStringLiteral("Paste"),
                                         PageSelection(cursor, cursor), run));
    }
}

void PageEditor::replaceSelection(const QString &text, QList<TavroChar> run)
{
    if (m_selection.end() >= m_document->count()) {
        // A selection of characters the page no longer has; nothing to replace.
        dropSelection();
        return;
    }
    push(new ReplaceSelectionCommand(this, text, m_selection, std::move(run)));
}

void PageEditor::restoreSelection(const PageSelection &selection)
{
    // All empty selections become the default one, so going from ends of 4, 4 to 7, 7 signals
    // nothing. A drop is therefore reported as 0, 0, not as the cursor's position.
    const PageSelection next = selection.isEmpty() ? PageSelection() : selection;
    if (next != m_selection) {
        m_selection = next;
        emit selectionChanged(next.anchor(), next.cursor());
    }
}

// --- the rest -----------------------------------------------------------------------------

void PageEditor::setGlyphWaiting(bool waiting)
{
    if (waiting != m_glyphWaiting) {
        m_glyphWaiting = waiting;
        emit glyphWaitingChanged(waiting);
    }
}

void PageEditor::undo()
{
    // Undo and redo do not pass through push(), so they need their own read-only test.
    if (!m_readOnly) {
        m_history.undo();
    }
}

void PageEditor::redo()
{
    if (!m_readOnly) {
        m_history.redo();
    }
}

QString PageEditor::glyphStepText()
{
    return GlyphCommand::stepText();
}

void PageEditor::pageReloaded()
{
    dropSelection();
    // Only the counts are compared; -1 means that no step has set one yet.
    if (m_expectedCount >= 0 && m_document->count() != m_expectedCount) {
        m_history.clear();
        // Has to follow clear(), whose indexChanged signal makes the constructor's lambda store
        // the current count here.
        m_expectedCount = -1;
    }
}

bool PageEditor::acceptsCursor(int cursor) const
{
    // The end marker's index is the last one accepted, so text can be added before the marker but
    // not behind it.
    return cursor >= 0 && cursor < m_document->count();
}

void PageEditor::push(QUndoCommand *command)
{
    if (m_readOnly) {
        // push() owns the command from the call on; a refused one is deleted here without its redo
        // ever having run.
        const std::unique_ptr<QUndoCommand> dropped(command);
        return;
    }
    // The stack owns the command from here on, also when it drops it at the limit.
    m_history.push(command);
}

// --- the changes the commands make --------------------------------------------------------

void PageEditor::insertCharacters(int at, const TavroCharList &run)
{
    if (m_document->insertRun(at, run)) {
        emit contentChanged(at);
    }
}

TavroCharList PageEditor::removeCharacters(int at, int count)
{
    TavroCharList removed = m_document->removeRun(at, count);
    if (!removed.isEmpty()) {
        emit contentChanged(at);
    }
    return removed;
}

TavroCharList PageEditor::replaceCharacters(int at, int count, const TavroCharList &run)
{
    // Removal comes first, so `at` still marks the gap when the run goes in. Listeners hear of
    // both with one signal, never of the state between.
    TavroCharList removed = m_document->removeRun(at, count);
    const bool inserted = !run.isEmpty() && m_document->insertRun(at, run);
    if (!removed.isEmpty() || inserted) {
        emit contentChanged(at);
    }
    return removed;
}

TavroCharList PageEditor::takeAllCharacters()
{
    TavroCharList taken = m_document->takeCharacterList();
    emit contentChanged(0);
    return taken;
}

void PageEditor::restoreAllCharacters(TavroCharList characters)
{
    m_document->setCharacters(std::move(characters));
    emit contentChanged(0);
}

// A remembered cursor of 12 on a page of 5 characters lands on 4, the last index.
void PageEditor::placeCursor(int cursor)
{
    // A document that changed under the history may be shorter than the step remembers.
    emit cursorPlaced(qBound(0, cursor, m_document->count() - 1));
}
