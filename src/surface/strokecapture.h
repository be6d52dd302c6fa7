#ifndef STROKECAPTURE_H
#define STROKECAPTURE_H

#include <QBitArray>
#include <QObject>
#include <QPoint>
#include <QPolygon>
#include <QSize>
#include <QTimer>

// The capture of one glyph from pen positions, without a widget: it thins the positions of
// each stroke to the telling ones with their connection bits, waits the commit delay after a
// pen-up for a further stroke of the same glyph, and then hands the glyph over through
// glyphFinished(). In two-line mode a pen-down in the other half of the surface ends the wait
// at once. Positions are in the surface's own pixels.
//
// States: idle; drawing (the pen is down); waiting (a stroke has ended and the delay runs).
// A pen-down while waiting continues the glyph, except in the other half in two-line mode,
// where the waiting glyph is finished first and the pen-down starts a new one.
class StrokeCapture : public QObject
{
    Q_OBJECT

public:
    // Milliseconds the pen may stay up before the glyph is finished.
    static constexpr int DefaultCommitDelay = 500;

    explicit StrokeCapture(QObject *parent = nullptr);
    ~StrokeCapture() override;

    int commitDelay() const { return m_commitTimer.interval(); }
    // A wait already running starts over with the new delay.
    void setCommitDelay(int milliseconds);

    // A straight run of the pen stores one point whenever it has gone this far from the last
    // stored point, in city-block pixels; turns are always stored. 0 stores every move.
    int thinningDistance() const { return m_thinningDistance; }
    void setThinningDistance(int pixels) { m_thinningDistance = pixels; }

    // Two-line mode and the size of the surface whose halves it compares: top and bottom on
    // a surface taller than wide, else left and right.
    bool twoLineMode() const { return m_twoLineMode; }
    void setTwoLineMode(bool on) { m_twoLineMode = on; }
    QSize surfaceSize() const { return m_surfaceSize; }
    void setSurfaceSize(const QSize &size) { m_surfaceSize = size; }

    // The pen's events. A move or an up without a pen-down before it does nothing.
    void penDown(const QPoint &p);
    void penMove(const QPoint &p);
    void penUp(const QPoint &p);
    // Ends a stroke whose pen-up will never come, at the last pen position.
    void endStrokeWithoutPenUp();

    bool isPenDown() const { return m_penDown; }
    // A finished stroke waits for the delay to end.
    bool isWaiting() const { return m_commitTimer.isActive(); }
    // The glyph so far, one connection bit per point: clear where a stroke begins.
    QPolygon points() const { return m_points; }
    QBitArray connections() const { return m_connections; }

    // Finishes the waiting glyph at once, as the end of the delay does; does nothing while no
    // glyph waits (a stroke still drawn with the pen down is never finished this way).
    void commit();

signals:
    // A pen move from `from` to `to`, to be shown as live ink.
    void inkDrawn(const QPoint &from, const QPoint &to);
    void waitingChanged(bool waiting);
    // The glyph is complete. The capture is empty again when this is emitted, and
    // waitingChanged(false) follows it.
    void glyphFinished(const QPolygon &points, const QBitArray &connections);

private:
    void appendPoint(const QPoint &p, bool joinedToPrevious);
    void finishStroke(const QPoint &p);
    void finishGlyph();
    void setWaiting(bool waiting);
    bool isInOtherHalf(const QPoint &p) const;

    QTimer m_commitTimer;
    int m_thinningDistance = 0;
    bool m_twoLineMode = false;
    QSize m_surfaceSize;

    QPolygon m_points;
    QBitArray m_connections;
    bool m_penDown = false;
    bool m_waiting = false;
    // The latest pen position and the one before it, for the turn test.
    QPoint m_penPoint;
    QPoint m_prevPenPoint;
    QPoint m_lastPressPoint;
};

#endif // STROKECAPTURE_H
