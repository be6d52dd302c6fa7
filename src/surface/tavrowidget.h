#ifndef TAVROWIDGET_H
#define TAVROWIDGET_H

#include "pageeditor.h"
#include "pagelayout.h"
#include "strokecapture.h"

#include <QBitArray>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QPainter;
class QScrollBar;
QT_END_NAMESPACE

class SelectionMimeData;
class TavroDocument;

// The writing surface of one page. It hands the pen positions to its StrokeCapture, shows
// them as red live ink, and commits each glyph the capture finishes (500 ms after the pen is
// lifted, or at once when the pen comes down in the other half in two-line mode) as one
// Stroke character at the cursor. It also carries the editing commands and the cursor; its
// PageEditor carries the commands out and keeps the page's history. Every widget edits the
// one shared document.
//
// An editable view paints onto a kept canvas. After an edit or a cursor move it paints again
// only the rows whose pixels can differ (the lines the edit changed, the cursor's lines
// before and after, the live ink) and shows just those; every other paint flows the whole
// view. Either way the pixels are those of a full paint.
//
// The editor's selection shows as a highlight behind its characters. Shift with a cursor key
// extends it, any other cursor move drops it, and so does Escape; in point-selection mode a
// drag selects from where the pen went down to where it came up, and a double tap selects
// the word under the pen. It stays while the view scrolls.
//
// A page taller than the widget scrolls: the widget shows the page's rows from scrollOffset()
// on, with a scroll bar at its right edge while the page does not fit, and after every change
// of the document, the cursor, the dimensions or the size it scrolls as little as needed to
// show the cursor's whole line. Page coordinates are the flow's; pen positions, live ink and
// the two-line halves stay in the widget's own, so writing does not depend on the scrolling.
class TavroWidget : public QWidget
{
    Q_OBJECT

public:
    TavroWidget(QWidget *parent, const char *name, TavroDocument *document, bool readOnly);
    // A page of a page set, whose editor (and history) the set keeps; editor must outlive
    // the widget.
    TavroWidget(QWidget *parent, TavroDocument *document, PageEditor *editor);
    ~TavroWidget() override;

    // The page this widget stands for; names its page file. The widget itself never reads it;
    // the page set keeps it up to date.
    int pageNumber() const { return m_pageNumber; }
    void setPageNumber(int number) { m_pageNumber = number; }

    // While set, the pen writes nothing: the next pen release places the cursor, or selects
    // what a drag went over, clears the mode and emits pointSelected(). A second tap right
    // after that release selects the word under the pen. While a glyph waits for its timer,
    // the pen only places the cursor, where the glyph then lands.
    bool pointSelection() const { return m_pointSelection; }
    void setPointSelection(bool on) { m_pointSelection = on; }

    bool isReadOnly() const { return m_readOnly; }
    bool twoLineMode() const { return m_capture.twoLineMode(); }
    int charHeight() const { return m_charHeight; }
    int charSpacing() const { return m_charSpacing; }
    int lineSpacing() const { return m_lineSpacing; }

    // The reference height a glyph gets when it is committed: fixed, or with 0 (the default)
    // a third of the surface's height at that moment. The glyphs written keep theirs.
    void setWritingHeight(int pixels) { m_writingHeight = qMax(0, pixels); }
    int writingHeight() const { return m_writingHeight > 0 ? m_writingHeight : height() / 3; }
    // While the pen is down, when shown (off unless set): the band of the reference height
    // around where the glyph started, which shows how tall to write; drawn over the page,
    // never part of it.
    void setWritingGuideShown(bool on) { m_writingGuideShown = on; }
    bool isWritingGuideShown() const { return m_writingGuideShown; }
    QRect writingGuide() const { return m_capture.isPenDown() ? m_guideBand : QRect(); }

    int cursorIndex() const { return m_cursorIndex; }
    // The cursor's left edge and baseline as the last paint found them, in page coordinates.
    QPoint cursorPos() const { return m_cursorPos; }

    // The page row shown at the widget's top row; 0 while the page fits.
    int scrollOffset() const { return m_scrollOffset; }
    // Shows the page from row `offset` on, as far as the page reaches, and repaints.
    void setScrollOffset(int offset);
    // The width the page wraps at: the widget's, less the scroll bar while it is shown.
    int surfaceWidth() const;
    QScrollBar *scrollBar() const { return m_scrollBar; }
    // The flow as the widget paints it; its memory is the cache of this view.
    PageLayout &pageLayout() { return m_layout; }
    // How the page is set and drawn ("Wrap Whole Words", "Smooth Ink"); a change flows the
    // page again and repaints it, the cursor staying on its character.
    const PageOptions &pageOptions() const { return m_layout.options(); }
    void setPageOptions(const PageOptions &options);

    // The capture of the glyph being written; its settings (the commit delay among them)
    // may be changed. The widget feeds it the pen and commits what it finishes.
    StrokeCapture *strokeCapture() { return &m_capture; }
    // The glyph being written, in widget pixels, with one connection bit per point.
    QPolygon strokePoints() const { return m_capture.points(); }
    QBitArray strokeBits() const { return m_capture.connections(); }
    // A finished stroke is waiting for the commit timer.
    bool hasPendingGlyph() const { return m_capture.isWaiting(); }

    // Commits a glyph waiting for its timer at once, as if the timer had fired; does nothing
    // when none is waiting. The main window calls it before the page is left.
    void commitPendingGlyph();

    // Places the cursor where a tap at page coordinates (x, y) would, and repaints. The
    // page's coordinates are the widget's own while the view is not scrolled.
    void setCursorAt(int x, int y);

    // Runs of characters shown with a light fill behind the ink, such as the matches of a
    // find; none unless set. Setting them repaints the page where it is scrolled to.
    struct Highlight
    {
        int from = 0; // the first character
        int to = 0; // the character after the last
        QColor color;
        bool operator==(const Highlight &other) const
        {
            return from == other.from && to == other.to && color == other.color;
        }
    };
    const QList<Highlight> &highlights() const { return m_highlights; }
    void setHighlights(const QList<Highlight> &highlights);
    // Repaints what changed and scrolls as little as needed to show the cursor's line, after
    // the cursor was placed from outside (a selection set through the editor).
    void revealCursor();

    // The page's edits and their history; every change of the page goes through it.
    PageEditor *editor() const { return m_editor; }
    // The selection, for the window's entries; each commits a glyph waiting for its timer
    // first, as every command does, and repaints. Copy and cut give the clipboard's data of
    // the selection as this view shows it (null without a selection, or for a cut on a page
    // that cannot change); paste puts the run in at the cursor or over the selection and
    // scrolls to show the cursor behind it.
    void selectAll();
    void deleteSelection();
    std::unique_ptr<SelectionMimeData> copySelection();
    std::unique_ptr<SelectionMimeData> cutSelection();
    void paste(const QList<TavroChar> &run);

    // Take back and replay the page's last step, with the cursor where its change was;
    // a glyph waiting for its timer is committed first.
    void undo();
    void redo();

public slots:
    void slotSpace();
    void slotBS();
    void slotDeleteLine();
    void slotEnter();
    void setTwoLineMode(bool on);
    void setDimensions(int charHeight, int charSpacing, int lineSpacing);

signals:
    void pointSelected();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private slots:
    // The commit timer's slot: commits the glyph waiting in the capture at once.
    void slotTimeOut();

private:
    TavroWidget(QWidget *parent, const char *name, TavroDocument *document, bool readOnly,
                PageEditor *editor);

    // What the kept canvas shows a full paint of; a change of any of it repaints the view.
    struct CanvasView
    {
        QSize size;
        int surfaceWidth = 0;
        int scrollOffset = 0;
        int charHeight = 0;
        int charSpacing = 0;
        int lineSpacing = 0;
        bool twoLineMode = false;
        bool operator==(const CanvasView &other) const;
    };

    // A glyph the capture finished becomes a character at the cursor.
    void insertGlyph(const QPolygon &points, const QBitArray &connections);
    int thinningDistance() const;
    void drawLiveInk(const QPoint &from, const QPoint &to);
    // Shows the writing guide for a stroke starting at p, placed where the glyph started;
    // hideWritingGuide() takes it away at pen-up, without a paint of the page.
    void showWritingGuide(const QPoint &p);
    void hideWritingGuide();
    void paintWritingGuide(QPainter *painter) const;
    // The cursor moves to `index`; with extend, the selection's cursor end goes with it,
    // otherwise the selection is dropped.
    void moveCursorTo(int index, bool extend);
    // As moveCursorTo() to where a tap at page coordinates (x, y) would place the cursor.
    void moveCursorToPoint(int x, int y, bool extend);
    void moveVertically(int lineSteps, bool extend);
    // PageUp and PageDown: the view and the cursor move by the lines the view holds.
    void movePage(int direction, bool extend);
    // The first index of the cursor's line, and the index behind its last character.
    int lineStartOfCursor();
    int lineEndOfCursor();
    // The character index a tap at this widget position gives.
    int indexAtWidgetPoint(const QPoint &position);

    // Fits the scroll bar, the flow width and the offset to the page and the widget's size;
    // with followCursor, then scrolls as little as needed to show the cursor's line.
    void updateScrolling(bool followCursor);
    qint64 linePitch() const { return qint64(m_charHeight) + m_lineSpacing; }

    // The page flowed afresh, the cursor and the two-line guide; stores cursorPos. Only the
    // lines that meet the painter's clip are walked.
    void paintPageOn(QPainter *painter);
    // A white canvas of the widget's size, or false when none can be made.
    bool prepareCanvas();
    bool canvasFitsWidget() const;
    // An immediate paint of what changed: wipes the live ink and refreshes cursorPos.
    void repaintPage();
    // Paints the changed rows into the canvas and shows them; false when the canvas holds no
    // full paint of the view as it now is, so only a full paint will do.
    bool repaintChangedRows();
    CanvasView currentView() const;
    // The widget left of the scroll bar.
    QRect surfaceRect() const { return QRect(0, 0, surfaceWidth(), height()); }
    // The lines the cursor and the character before it stand on, in its colour.
    PageLayout::LineRange cursorLines();
    // The lines the selection's highlight lies on.
    PageLayout::LineRange selectionLines();
    // The widget rows that painting these lines can change, left of the scroll bar.
    QRect rowsOf(const PageLayout::LineRange &lines) const;

    TavroDocument *m_document;
    // Not owned, unless it is the widget's child.
    PageEditor *const m_editor;
    StrokeCapture m_capture;
    int m_pageNumber = 0;
    int m_cursorIndex = 0;
    const bool m_readOnly;
    bool m_pointSelection = false;
    // The point-selection pen as it goes: where it went down, in page coordinates, and the
    // selection's anchor once it has been dragged far enough to select.
    std::optional<QPoint> m_pointPress;
    std::optional<int> m_dragAnchor;
    // The last release ended a point-selection tap, so a double click selects a word; the
    // release after that double click is the word's, not a stroke's.
    bool m_pointTapped = false;
    bool m_wordRelease = false;
    int m_charHeight = 12;
    int m_charSpacing = 0;
    int m_lineSpacing = 0;
    QPoint m_cursorPos;

    // 0: a third of the surface's height.
    int m_writingHeight = 0;
    bool m_writingGuideShown = false;
    // The writing guide of the glyph being written, in widget pixels; null when not shown.
    QRect m_guideBand;
    // The last full paint of an editable page, with the changed rows and the live ink
    // painted since.
    QPixmap m_canvas;
    // The view the canvas was last painted whole for, none while it holds no full paint, and
    // the cursor's lines as the canvas shows them.
    std::optional<CanvasView> m_canvasView;
    PageLayout::LineRange m_canvasCursorLines;
    // The selection the canvas shows, and the lines its highlight lies on there.
    PageSelection m_canvasSelection;
    PageLayout::LineRange m_canvasSelectionLines;
    // Where live ink was drawn since the last paint of the page there; widget pixels.
    QRect m_inkRect;
    // The rows repaintChangedRows() has just painted into the canvas, while it shows them.
    QRegion m_freshRows;

    PageLayout m_layout;
    QList<Highlight> m_highlights;
    int m_scrollOffset = 0;
    // A child of the widget; hidden while the page fits.
    QScrollBar *m_scrollBar = nullptr;
};

#endif // TAVROWIDGET_H
