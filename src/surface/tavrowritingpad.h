#ifndef TAVROWRITINGPAD_H
#define TAVROWRITINGPAD_H

#include "strokecapture.h"
#include "tavrochar.h"

#include <QLine>
#include <QList>
#include <QWidget>

// A small surface to write a few glyphs on, for a query rather than a page: the pen goes to
// a StrokeCapture as on a page (the same thinning and commit delay, several glyphs in a row),
// and each glyph it finishes is kept in order. The glyphs written so far are shown in a row
// at the pad's height; the glyph being written is shown as red live ink.
class TavroWritingPad : public QWidget
{
    Q_OBJECT

public:
    explicit TavroWritingPad(QWidget *parent = nullptr);

    // The glyphs written since the last clear(), in order.
    const QList<TavroChar> &glyphs() const { return m_glyphs; }
    bool isEmpty() const { return m_glyphs.isEmpty(); }
    // Forgets the glyphs and the stroke being written.
    void clear();

    // The capture of the glyph being written; its commit delay may be set.
    StrokeCapture *strokeCapture() { return &m_capture; }

    QSize sizeHint() const override;

signals:
    // A glyph was added, or the pad was cleared.
    void glyphsChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void addGlyph(const QPolygon &points, const QBitArray &connections);
    int thinningDistance() const;
    // The height the kept glyphs are shown at.
    int rowHeight() const { return height() / 2; }

    StrokeCapture m_capture;
    QList<TavroChar> m_glyphs;
    // The pen's moves of the glyph being written, as they came, for the live ink.
    QList<QLine> m_liveInk;
};

#endif // TAVROWRITINGPAD_H
