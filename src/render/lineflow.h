#ifndef LINEFLOW_H
#define LINEFLOW_H

#include "tavrochar.h"
#include "tavrocharlist.h"

// Where a line of the flow may wrap. Off, any character that does not fit starts a new line.
// With whole words, a space (or line break) that does not fit stays at the end of its line
// so that no wrapped line starts with one, and a word (a run of characters other than
// spaces, line breaks and the end marker) that does not fit where it begins moves whole to
// the next line; a word longer than a line still breaks inside, character by character.
//
// The flow, the view's layout cache and every export decide through this one rule.
class WrapRule
{
public:
    WrapRule(qint64 wrapWidth, qint64 charSpacing, bool wholeWords)
        : m_wrapWidth(wrapWidth)
        , m_charSpacing(charSpacing)
        , m_wholeWords(wholeWords)
    {
    }

    bool wholeWords() const { return m_wholeWords; }
    qint64 charSpacing() const { return m_charSpacing; }

    static bool isWordCharacter(const TavroChar &c)
    {
        return !(c.kind() == TavroChar::Text
                 && (c.text() == QLatin1String(" ") || c.isLineBreak() || c.isEndMarker()));
    }
    static bool isHanging(const TavroChar &c)
    {
        return c.kind() == TavroChar::Text && (c.text() == QLatin1String(" ") || c.isLineBreak());
    }

    // Whether character `index` (of `count`), `width` wide, starts a new line with the pen at
    // penX. charAt(i) gives character i and widthAt(i) its width; they are asked for the
    // characters ahead only when a word begins that may not fit.
    template<typename CharAt, typename WidthAt>
    bool startsLine(qint64 penX, int index, int count, int width, const CharAt &charAt,
                    const WidthAt &widthAt) const
    {
        const bool overflows = penX + width > m_wrapWidth;
        if (!m_wholeWords) {
            return overflows;
        }
        const TavroChar &c = charAt(index);
        if (isHanging(c)) {
            return false;
        }
        if (overflows) {
            return true;
        }
        if (penX <= 0 || !isWordCharacter(c) || !beginsWord(index, charAt)) {
            return false;
        }
        // The word fits when its last character does.
        qint64 end = penX + width;
        for (int i = index + 1; i < count && isWordCharacter(charAt(i)); ++i) {
            end += m_charSpacing + widthAt(i);
            if (end > m_wrapWidth) {
                return true;
            }
        }
        return false;
    }

private:
    template<typename CharAt>
    static bool beginsWord(int index, const CharAt &charAt)
    {
        return index == 0 || !isWordCharacter(charAt(index - 1));
    }

    qint64 m_wrapWidth;
    qint64 m_charSpacing;
    bool m_wholeWords;
};

// Sets a page's characters into lines that wrap at a width, one character per next().
// Painting, hit testing and line counting all walk this one flow, so they always agree.
//
// For each character: measure its width w at height h; if x + w > W it starts a new line
// (also when x is already 0); it stands at x; the pen advances by w + s; a line break then
// moves the pen to the start of the next line. Pen positions are 64-bit, since page data
// may hold widths that would overflow an int. With whole words, WrapRule decides instead.
class LineFlow
{
public:
    // Where a flow stands between two characters: a flow started from here places the
    // characters that follow exactly where this one places them, whole words or not (the
    // rule looks back at most to the character placed last, which `at` points at).
    struct Position
    {
        int index = -1; // the character placed last; -1 before the first
        qint64 penX = 0;
        qint64 penLine = 0;
        TavroCharList::const_iterator at; // at that character
    };

    LineFlow(const TavroCharList &characters, int wrapWidth, int charHeight, int charSpacing,
             bool wholeWords = false);
    // Goes on from `from`, a position of a flow of the same characters, width and rule.
    LineFlow(const TavroCharList &characters, int wrapWidth, int charHeight, int charSpacing,
             bool wholeWords, const Position &from);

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
    const TavroCharList &m_characters;
    // Walks the characters chunk by chunk; m_at is the current one once next() has run.
    TavroCharList::const_iterator m_at;
    const TavroCharList::const_iterator m_end;
    const TavroChar *m_previous = nullptr; // the character before m_at, once there is one
    const int m_charHeight;
    const WrapRule m_rule;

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

#endif // LINEFLOW_H
