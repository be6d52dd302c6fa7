#include "strokecapture.h"

#include <cstdlib>
#include <utility>

namespace {

// Along one axis: the pen starts, stops or reverses. A step of zero never turns, and any
// step after a zero step does.
bool axisTurns(int newStep, int oldStep)
{
    return (newStep < 0 && oldStep >= 0) || (newStep > 0 && oldStep <= 0);
}

} // namespace

StrokeCapture::StrokeCapture(QObject *parent)
    : QObject(parent)
{
    // Precise, so that a pause just short of the delay never finishes the glyph.
    m_commitTimer.setTimerType(Qt::PreciseTimer);
    m_commitTimer.setSingleShot(true);
    m_commitTimer.setInterval(DefaultCommitDelay);
    connect(&m_commitTimer, &QTimer::timeout, this, &StrokeCapture::finishGlyph);
}

StrokeCapture::~StrokeCapture() = default;

void StrokeCapture::setCommitDelay(int milliseconds)
{
    m_commitTimer.setInterval(qMax(0, milliseconds));
}

void StrokeCapture::penDown(const QPoint &p)
{
    if (m_twoLineMode && isInOtherHalf(p)) {
        commit();
    }
    m_lastPressPoint = p;
    // A further stroke of the same glyph: the wait ends without finishing it.
    if (m_commitTimer.isActive()) {
        m_commitTimer.stop();
        setWaiting(false);
    }
    m_penPoint = p;
    m_prevPenPoint = p;
    appendPoint(p, false);
    m_penDown = true;
}

// Stores the turning points of the path, plus one point whenever a straight run has gone
// the thinning distance from the last stored point; every move is live ink.
void StrokeCapture::penMove(const QPoint &p)
{
    if (!m_penDown) {
        return;
    }
    const QPoint newStep = p - m_penPoint;
    const QPoint oldStep = m_penPoint - m_prevPenPoint;
    const bool turns = axisTurns(newStep.x(), oldStep.x()) || axisTurns(newStep.y(), oldStep.y());
    // A pen-down always stored a point, so there is a last one.
    const QPoint last = m_points.constLast();
    const qint64 distance = std::abs(qint64(p.x()) - last.x()) + std::abs(qint64(p.y()) - last.y());
    if (turns || distance >= m_thinningDistance) {
        appendPoint(p, true);
    }
    const QPoint from = m_penPoint;
    m_prevPenPoint = m_penPoint;
    m_penPoint = p;
    emit inkDrawn(from, p);
}

void StrokeCapture::penUp(const QPoint &p)
{
    // Only a stroke still open gets a pen-up point, not one already ended without it.
    if (m_penDown) {
        finishStroke(p);
    }
}

void StrokeCapture::endStrokeWithoutPenUp()
{
    if (m_penDown) {
        finishStroke(m_penPoint);
    }
}

void StrokeCapture::commit()
{
    if (m_commitTimer.isActive()) {
        m_commitTimer.stop();
        finishGlyph();
    }
}

void StrokeCapture::appendPoint(const QPoint &p, bool joinedToPrevious)
{
    const qsizetype i = m_points.size();
    m_points.append(p);
    m_connections.resize(i + 1);
    m_connections.setBit(i, joinedToPrevious);
}

void StrokeCapture::finishStroke(const QPoint &p)
{
    appendPoint(p, true);
    m_penDown = false;
    m_commitTimer.start();
    setWaiting(true);
}

void StrokeCapture::finishGlyph()
{
    const QPolygon points = std::exchange(m_points, QPolygon());
    const QBitArray connections = std::exchange(m_connections, QBitArray());
    emit glyphFinished(points, connections);
    setWaiting(false);
}

void StrokeCapture::setWaiting(bool waiting)
{
    if (waiting != m_waiting) {
        m_waiting = waiting;
        emit waitingChanged(waiting);
    }
}

// The midline belongs to both halves, so a pen-down on it always counts as the other half.
bool StrokeCapture::isInOtherHalf(const QPoint &p) const
{
    if (!m_commitTimer.isActive()) {
        return false;
    }
    if (m_surfaceSize.width() < m_surfaceSize.height()) {
        const int mid = m_surfaceSize.height() / 2;
        return (qint64(m_lastPressPoint.y()) - mid) * (qint64(p.y()) - mid) <= 0;
    }
    const int mid = m_surfaceSize.width() / 2;
    return (qint64(m_lastPressPoint.x()) - mid) * (qint64(p.x()) - mid) <= 0;
}
