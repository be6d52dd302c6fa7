#ifndef PAGELAYOUT_H
#define PAGELAYOUT_H

#include "pageoptions.h"

#include <QPoint>

#include <limits>
#include <vector>

QT_BEGIN_NAMESPACE
class QColor;
class QPainter;
QT_END_NAMESPACE

class TavroDocument;
class WrapRule;

// The line flow of one document at one wrap width, character height and character spacing,
// kept between paints: each character's advance width and the index of the first character
// of every line. A view owns one; before each use it catches up with the document through
// the document's revisions, redoing widths only for the characters an edit touched and lines
// only from the line before the edit until the old lines fit again, so an edit costs about a
// line, whatever the length of the page. Painting walks only the lines in the painter's
// rows; the hit test and the cursor position look their line up in the index.
//
// paint(), hitTest() and lineCount() give exactly what TavroDocument's paintPage(), hitTest()
// and lineCount() give, which walk the flow from the first character on every call.
class PageLayout
{
public:
    // The document must outlive the layout; it may change in any way between two calls.
    explicit PageLayout(const TavroDocument *document);

    // The flow parameters, pixels. A change of the height measures every character again, a
    // change of the width or spacing only sets the lines again.
    void setFlow(int wrapWidth, int charHeight, int charSpacing);
    int wrapWidth() const { return m_wrapWidth; }
    int charHeight() const { return m_charHeight; }
    int charSpacing() const { return m_charSpacing; }

    // "Wrap Whole Words" sets the lines again; "Smooth Ink" changes only how glyphs are drawn.
    void setOptions(const PageOptions &options);
    const PageOptions &options() const { return m_options; }

    int lineCount();
    // The line character `index` stands on; 0 for an index outside the document.
    int lineOf(int index);

    // As TavroDocument::paintPage(), with the page shifted up by `scrollOffset` rows: page row
    // y lands on painter row y - scrollOffset. The result is in page coordinates.
    QPoint paint(QPainter *painter, int cursor, int lineSpacing, int scrollOffset = 0);
    // The selection's highlight: a light fill over the cells of the characters from .. to - 1
    // (each its advance and the spacing after it, across its line's pitch), for rows shifted
    // as paint() shifts them. Painted before paint(), it lies behind the characters and ruled
    // lines; no pixel outside the cells changes. Walks only the lines in the painter's rows.
    void paintSelection(QPainter *painter, int from, int to, int lineSpacing, int scrollOffset = 0);
    static QColor selectionColor();
    // The same fill over the same cells in another colour (the matches of a find).
    void paintHighlight(QPainter *painter, int from, int to, const QColor &color, int lineSpacing,
                        int scrollOffset = 0);
    // What paint() returns, without painting.
    QPoint cursorPosition(int cursor, int lineSpacing);
    // As TavroDocument::hitTest(), (px, py) in page coordinates.
    int hitTest(int px, int py, int lineSpacing);

    // Whether the flow at another wrap width needs more than maxLines lines, at this height
    // and spacing. Walks at most the characters of the first maxLines + 1 lines, and sets
    // no lines where none are set yet, so a view can choose its wrap width first.
    bool exceedsLines(int wrapWidth, qint64 maxLines);

    // Lines first .. last, both included; empty when first > last.
    struct LineRange
    {
        static constexpr int ToTheEnd = std::numeric_limits<int>::max();
        int first = ToTheEnd;
        int last = -1;
        bool isEmpty() const { return first > last; }
    };
    // The lines, in today's numbering, whose characters or places may differ from what they
    // were at the last call: an edit's lines up to where the flow went on as before, or
    // every line from the edit's on (last = ToTheEnd) when later lines moved up or down. A
    // new flow (new parameters, a page loaded) changes every line. The view repaints what
    // this gives.
    LineRange takeChangedLines();

    // Bytes held by the caches.
    qint64 memoryBytes() const;

private:
    // Brings widths and lines up to the document's revision.
    void update();
    // Brings the widths up to it, and the lines too while they are set.
    void updateWidths();
    void rebuildWidths();
    void flowAllLines();
    void noteChangedLines(int first, int last);
    // Sets lines again from the line that holds character `from` - 1, the first `from`
    // characters being unchanged; the lines of the old layout from character `tailStart` on
    // stand `shift` characters further back than before.
    void reflow(int from, int tailStart, int shift);
    // The first character of the line after `line`, or the count for the last line.
    int lineEnd(int line) const;
    // Left edge of character `index` on its line `line`.
    qint64 xOf(int index, int line) const;
    // Whether character i starts a new line with the pen at penX, by the flow's one rule.
    bool startsLine(const WrapRule &rule, qint64 penX, int i) const;
    WrapRule wrapRule(int wrapWidth) const;

    const TavroDocument *m_document;
    int m_wrapWidth = 0;
    int m_charHeight = 0;
    int m_charSpacing = 0;
    PageOptions m_options;
    // The document's revision the caches describe; false until they describe any.
    quint64 m_revision = 0;
    bool m_valid = false;
    bool m_widthsValid = false;

    // Advance width of every character at m_charHeight, pixels.
    std::vector<int> m_widths;
    // m_lineStarts[k]: the first character whose line is k or later, so the characters of
    // line k are m_lineStarts[k] .. lineEnd(k) - 1 (none for an empty line). One entry per
    // line; the first is 0.
    std::vector<int> m_lineStarts;

    LineRange m_changedLines;
};

#endif // PAGELAYOUT_H
