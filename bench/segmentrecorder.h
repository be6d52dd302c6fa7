#ifndef SEGMENTRECORDER_H
#define SEGMENTRECORDER_H

#include <QColor>
#include <QLine>
#include <QList>
#include <QPaintDevice>
#include <QRect>

#include <memory>

QT_BEGIN_NAMESPACE
class QPainter;
QT_END_NAMESPACE

// What a paint drew, as plain geometry: runs of one-pixel lines of one colour and filled
// rectangles, in drawing order. Replaying it paints the same pixels with the fewest painter
// calls, which is the least any paint of those lines can cost.
struct PaintedSegments
{
    struct Run
    {
        QColor color;
        QList<QLine> lines; // empty for a fill
        QRect fill;
    };
    QList<Run> runs;

    qsizetype lineCount() const;
    void replay(QPainter &painter) const;
};

// A paint device of a given size that records the lines and fills painted on it.
class SegmentRecorder : public QPaintDevice
{
public:
    explicit SegmentRecorder(const QSize &size);
    ~SegmentRecorder() override;

    QPaintEngine *paintEngine() const override;
    const PaintedSegments &segments() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_size;
    std::unique_ptr<QPaintEngine> m_engine;
};

#endif // SEGMENTRECORDER_H
