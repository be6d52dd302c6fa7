#ifndef TAVRODOCUMENT_H
#define TAVRODOCUMENT_H

#include "pagereadresult.h"
#include "tavrochar.h"
#include "tavrocharlist.h"

#include <QList>
#include <QPoint>

#include <array>
#include <optional>

QT_BEGIN_NAMESPACE
class QPainter;
QT_END_NAMESPACE

// The characters of the page being edited, in order. Every document the program makes ends
// with the end marker, a Text character with the empty text, so the cursor has a place
// behind the last real character. Copies share the characters, chunk by chunk, until one of
// them changes.
// What stayed the same between two revisions of a document: its first unchangedPrefix and
// its last unchangedSuffix characters. Everything between them may differ in any way.
struct TavroDocumentChange
{
    int unchangedPrefix = 0;
    int unchangedSuffix = 0;
};

class TavroDocument
{
public:
    TavroDocument();
    // A copy starts a history of its own: no revision of the original is one of its own.
    TavroDocument(const TavroDocument &other);
    TavroDocument &operator=(const TavroDocument &other);
    // A copy for a reader on another thread while this document goes on being edited: it
    // shares the characters but keeps an index of them of its own, so the next edit here
    // copies no index while the reader still holds the copy.
    TavroDocument snapshot() const;

    // Leaves only the end marker.
    void reset();

    int count() const { return int(m_chars.size()); }
    // i must lie in 0 .. count() - 1. A search of the chunk index, so no walk from the start.
    const TavroChar &at(int i) const { return m_chars.at(i); }
    // Shared chunk by chunk with every copy of the document; see TavroCharList.
    const TavroCharList &characters() const { return m_chars; }

    // Inserts a copy of c before index i; refuses i outside 0 .. count() - 1, so nothing can
    // be placed behind the last character.
    bool insertAt(int i, const TavroChar &c);
    // Removes the character at i, the last one included; refuses i outside 0 .. count() - 1.
    bool removeAt(int i);
    // Runs of characters, for edits that take several at once, with the same bounds as
    // insertAt() and removeAt(). removeRun() returns what it removed, nothing when it refuses.
    bool insertRun(int i, const QList<TavroChar> &run);
    // A run kept as chunks goes in sharing them (see TavroCharList::insert()).
    bool insertRun(int i, const TavroCharList &run);
    // Shares the removed characters' whole chunks rather than copying them.
    TavroCharList removeRun(int i, int n);
    // Hands over every character and leaves only the end marker; copies nothing when the
    // characters are one chunk, and otherwise moves those no copy of the document shares.
    QList<TavroChar> takeCharacters();
    // The same as chunks, which are handed over as they are: nothing is copied or moved.
    TavroCharList takeCharacterList();
    // Takes these characters as the whole document, without copying them when they fit one
    // chunk (else moved into chunks); appends the end marker when they lack it.
    void setCharacters(QList<TavroChar> characters);
    // The same from chunks, which are taken over as they are.
    void setCharacters(TavroCharList characters);
    // Takes these characters as the whole document exactly as they are, for a page read
    // from a file, which may lack the end marker; ensureEndMarker() adds it.
    void setCharactersAsRead(QList<TavroChar> characters);
    void setCharactersAsRead(TavroCharList characters);
    // Appends the end marker when the last character is not one (a page file may lack it).
    bool ensureEndMarker();

    // The line flow at wrap width W, character height h, character spacing s and line
    // spacing l (pixels). paintPage() returns the cursor's left edge and baseline.
    QPoint paintPage(QPainter *painter, int cursor, int W, int h, int s, int l) const;
    int hitTest(int px, int py, int W, int h, int s, int l) const;
    int lineCount(int W, int h, int s) const;

    static TavroChar endMarker() { return TavroChar(QString(QLatin1String(""))); }

    // Every change of the characters gives the document a new revision, unique among all
    // documents of the program, so a cache kept beside the document can tell whether it is
    // still current and, through changeSince(), what it has to redo.
    quint64 revision() const { return m_revision; }
    // What stayed between `revision` and now; nothing when that revision is not one of this
    // document's recent ones (too old, or taken before a reset, load or assignment).
    std::optional<TavroDocumentChange> changeSince(quint64 revision) const;

private:
    // A change of the characters between the given prefix and suffix.
    void noteEdit(int unchangedPrefix, int unchangedSuffix);
    // A change nothing can be said about: every older revision is forgotten.
    void noteWholesaleChange();

    struct Edit
    {
        quint64 revision = 0; // the revision this edit (or these merged edits) led to
        TavroDocumentChange change;
    };
    // Enough for the edits a view sees between two paints; older edits merge, which only
    // widens the range a cache redoes.
    static constexpr int EditLogSize = 16;

    TavroCharList m_chars;
    quint64 m_revision = 0;
    // The revision before the oldest logged edit; nothing older can be told.
    quint64 m_logStart = 0;
    std::array<Edit, EditLogSize> m_edits;
    int m_editCount = 0;
};

#endif // TAVRODOCUMENT_H
