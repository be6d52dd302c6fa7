#ifndef TAVROWIDGET_H
#define TAVROWIDGET_H

#include "pageeditor.h"
#include "pagelayout.h"

#include <QBitArray>
#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QTimer>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QPainter;
class QScrollBar;
QT_END_NAMESPACE

class TavroDocument;

// The writing surface of one page. It thins the pen positions of a glyph, shows them as red
// live ink, and 500 ms after the pen is lifted (or at once when the pen comes down in the
// other half in two-line mode) commits them as one Stroke character at the cursor. It also
// carries the editing commands and the cursor; its PageEditor carries the commands out and
// keeps the page's history. Every widget edits the one shared document.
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

    // While set, pen-down and pen-move do nothing, and the next pen release places the
    // cursor, clears the mode and emits pointSelected().
    bool pointSelection() const { return m_pointSelection; }
    void setPointSelection(bool on) { m_pointSelection = on; }

    bool isReadOnly() const { return m_readOnly; }
    bool twoLineMode() const { return m_twoLineMode; }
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
    QRect writingGuide() const { return m_penDown ? m_guideBand : QRect(); }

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
    PageLayout &layout() { return m_layout; }

    // The glyph being written, in widget pixels, with one connection bit per point.
    QPolygon strokePoints() const { return m_strokePoints; }
    QBitArray strokeBits() const { return m_strokeBits; }
    // A finished stroke is waiting for the commit timer.
    bool hasPendingGlyph() const { return m_commitTimer.isActive(); }

    // Commits a glyph waiting for its timer at once, as if the timer had fired; does nothing
    // when none is waiting. The main window calls it before the page is left.
    void commitPendingGlyph();

    // Places the cursor where a tap at page coordinates (x, y) would, and repaints. The
    // page's coordinates are the widget's own while the view is not scrolled.
    void setCursorAt(int x, int y);

    // The page's edits and their history; every change of the page goes through it.
    PageEditor *editor() const { return m_editor; }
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
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private slots:
    void slotTimeOut();

private:
    TavroWidget(QWidget *parent, const char *name, TavroDocument *document, bool readOnly,
                PageEditor *editor);

    void appendPoint(const QPoint &p, bool joinedToPrevious);
    // The last point of a stroke: the pen-up point, then the wait for a further stroke.
    void finishStroke(const QPoint &p);
    // Ends a stroke whose pen-up will never arrive, at the last pen position.
    void finishStrokeWithoutRelease();
    bool isInOtherHalf(const QPoint &p) const;
    int thinningDistance() const;
    void drawLiveInk(const QPoint &from, const QPoint &to);
    // Shows the writing guide for a stroke starting at p, placed where the glyph started;
    // hideWritingGuide() takes it away at pen-up, without a paint of the page.
    void showWritingGuide(const QPoint &p);
    void hideWritingGuide();
    void paintWritingGuide(QPainter *painter) const;
    void moveVertically(int lineSteps);
    // PageUp and PageDown: the view and the cursor move by the lines the view holds.
    void movePage(int direction);

    // Fits the scroll bar, the flow width and the offset to the page and the widget's size;
    // with followCursor, then scrolls as little as needed to show the cursor's line.
    void updateScrolling(bool followCursor);
    qint64 linePitch() const { return qint64(m_charHeight) + m_lineSpacing; }

    // The page flowed afresh, the cursor and the two-line guide; stores cursorPos.
    void paintPageOn(QPainter *painter);
    // A white canvas of the widget's size, or false when none can be made.
    bool prepareCanvas();
    bool canvasFitsWidget() const;
    // An immediate full paint: wipes the live ink and refreshes cursorPos.
    void repaintPage();

    TavroDocument *m_document;
    // Not owned, unless it is the widget's child.
    PageEditor *const m_editor;
    int m_pageNumber = 0;
    int m_cursorIndex = 0;
    const bool m_readOnly;
    bool m_pointSelection = false;
    bool m_twoLineMode = false;
    int m_charHeight = 12;
    int m_charSpacing = 0;
    int m_lineSpacing = 0;
    QPoint m_penPoint;
    QPoint m_prevPenPoint;
    QPolygon m_strokePoints;
    QBitArray m_strokeBits;
    QTimer m_commitTimer;
    QPoint m_cursorPos;
    QPoint m_lastPressPos;

    // A pen-down was handled and its pen-up has not come yet.
    bool m_penDown = false;
    // 0: a third of the surface's height.
    int m_writingHeight = 0;
    bool m_writingGuideShown = false;
    // The writing guide of the glyph being written, in widget pixels; null when not shown.
    QRect m_guideBand;
    // The last full paint of an editable page, with the live ink drawn since.
    QPixmap m_canvas;
    // Where live ink was drawn since the last full paint; widget pixels.
    QRect m_inkRect;

    PageLayout m_layout;
    int m_scrollOffset = 0;
    // A child of the widget; hidden while the page fits.
    QScrollBar *m_scrollBar = nullptr;
};

#endif // TAVROWIDGET_H
