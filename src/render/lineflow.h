#ifndef LINEFLOW_H
#define LINEFLOW_H

#include "tavrochar.h"
#include "tavrocharlist.h"

// Sets a page's characters into lines that wrap at a width, one character per next().
// Painting, hit testing and line counting all walk this one flow, so they always agree.
//
// For each character: measure its width w at height h; if x + w > W it starts a new line
// (also when x is already 0); it stands at x; the pen advances by w + s; a line break then
// moves the pen to the start of the next line. Pen positions are 64-bit, since page data
// may hold widths that would overflow an int.
class LineFlow
{
public:
    // Where a flow stands between two characters: a flow started from here places the
    // characters that follow exactly where this one places them.
    struct Position
    {
        int index = -1; // the character placed last; -1 before the first
        qint64 penX = 0;
        qint64 penLine = 0;
        TavroCharList::const_iterator at; // at that character
    };

    LineFlow(const TavroCharList &characters, int wrapWidth, int charHeight, int charSpacing);
    LineFlow(const TavroCharList &characters, int wrapWidth, int charHeight, int charSpacing,
             const Position &from);

    // Places the next character; false once every character is placed.
    bool next();

    int index() const { return m_index; }
    const TavroChar &character() const { return *m_at; }
    qint64 x() const { return m_x; }
    qint64 line() const { return m_line; }
    int width() const { return m_width; }

    // The pen position the previous character left, before this one was measured.
    qint64 penXBefore() const { return m_penXBefore; }
    qint64 penLineBefore() const { return m_penLineBefore; }

    // This character did not fit and starts a new line.
    bool wrapped() const { return m_wrapped; }
    // This character is a line break: the next one starts a new line.
    bool breaksLine() const { return m_breaksLine; }

    Position position() const { return { m_index, m_penX, m_penLine, m_at }; }

    // Lines used by the characters placed so far, including the line a final line break
    // opens; at least 1.
    qint64 lineCount() const { return m_penLine + 1; }

private:
    // Walks the characters chunk by chunk; m_at is the current one once next() has run.
    TavroCharList::const_iterator m_at;
    const TavroCharList::const_iterator m_end;
    const qint64 m_wrapWidth;
    const int m_charHeight;
    const qint64 m_charSpacing;

    int m_index = -1;
    qint64 m_penX = 0;
    qint64 m_penLine = 0;

    qint64 m_x = 0;
    qint64 m_line = 0;
    int m_width = 0;
    qint64 m_penXBefore = 0;
    qint64 m_penLineBefore = 0;
    bool m_wrapped = false;
    bool m_breaksLine = false;
};

QT_BEGIN_NAMESPACE
class QPainter;
QT_END_NAMESPACE

// Paints the page as TavroDocument::paintPage() does, but only from `from` (a position
// before every character of line first - 1, the flow's start for line 0) to the end of line
// lastLine + 1: what lines first .. lastLine show, and what the lines around them reach into
// them (a ruled line, the cursor line). Returns the cursor's left edge and baseline when the
// cursor lies within that range.
QPoint paintPageLines(QPainter *painter, const TavroCharList &characters,
                      const LineFlow::Position &from, qint64 lastLine, int cursor, int W, int h,
                      int s, int l);

#endif // LINEFLOW_H
