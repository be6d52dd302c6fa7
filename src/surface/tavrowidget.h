#ifndef TAVROWIDGET_H
#define TAVROWIDGET_H

#include <QBitArray>
#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QRegion>
#include <QTimer>
#include <QWidget>

class TavroDocument;

// The writing surface of one page. It thins the pen positions of a glyph, shows them as red
// live ink, and 500 ms after the pen is lifted (or at once when the pen comes down in the
// other half in two-line mode) commits them as one Stroke character at the cursor. It also
// carries the editing commands and the cursor. Every widget edits the one shared document.
class TavroWidget : public QWidget
{
    Q_OBJECT

public:
    TavroWidget(QWidget *parent, const char *name, TavroDocument *document, bool readOnly);
    ~TavroWidget() override;

    // The page this widget stands for; names its page file. The widget itself never reads it.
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

    int cursorIndex() const { return m_cursorIndex; }
    // The cursor's left edge and baseline as the last paint found them.
    QPoint cursorPos() const { return m_cursorPos; }

    // The glyph being written, in widget pixels, with one connection bit per point.
    QPolygon strokePoints() const { return m_strokePoints; }
    QBitArray strokeBits() const { return m_strokeBits; }
    // A finished stroke is waiting for the commit timer.
    bool hasPendingGlyph() const { return m_commitTimer.isActive(); }

    // Commits a glyph waiting for its timer at once, as if the timer had fired; does nothing
    // when none is waiting. The main window calls it before the page is left.
    void commitPendingGlyph();

    // Places the cursor where a tap at (x, y) would, and repaints.
    void setCursorAt(int x, int y);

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

private slots:
    void slotTimeOut();

private:
    TavroDocument *m_document;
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
};

#endif // TAVROWIDGET_H
