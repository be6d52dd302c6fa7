/*
 * Captures what a QPainter draws on a device that has only a size, as an ordered list of coloured
 * runs that can be counted or replayed on another painter. The engine follows pen and brush
 * through updateState, then turns lines and rectangles into runs; pixmaps and polygons are
 * dropped. A run holds either lines or one filled rectangle, and an empty line list marks the
 * rectangle. Runs accumulate, since begin() clears nothing.
 */
#include "segmentrecorder.h"

#include <QPaintEngine>
#include <QPainter>

#include <limits>

namespace {

class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    const PaintedSegments &segments() const { return m_segments; }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        // Only the parts flagged dirty are valid in this state, so the last pen and brush are kept
        // for later draw calls.
        if (state.state() & QPaintEngine::DirtyPen) {
            m_pen = state.pen();
        }
        if (state.state() & QPaintEngine::DirtyBrush) {
            m_brush = state.brush();
        }
    }

    void drawLines(const QLine *lines, int count) override
    {
        if (m_pen.style() == Qt::NoPen) {
            return;
        }
        QList<PaintedSegments::Run> &runs = m_segments.runs;
        // Lines join the last run only if it holds lines of the same colour. Red line, red line,
        // rectangle, red line gives three runs, which keeps the paint order.
        if (runs.isEmpty() || runs.constLast().lines.isEmpty()
            || runs.constLast().color != m_pen.color()) {
            runs.append({ m_pen.color(), {}, {} });
        }
        runs.last().lines.append(QList<QLine>(lines, lines + count));
    }

    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            // Endpoints round to whole pixels, so x = 10.6 is stored as 11.
            const QLine line = lines[i].toLine();
            drawLines(&line, 1);
        }
    }

    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            m_segments.runs.append({ m_brush.color(), {}, rects[i] });
        }
    }

    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRect rect = rects[i].toRect();
            drawRects(&rect, 1);
        }
    }

    // The page paint draws nothing else.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }

private:
    PaintedSegments m_segments;
    QPen m_pen;
    QBrush m_brush;
};

} // namespace

qsizetype PaintedSegments::lineCount() const
{
    qsizetype count = 0;
    for (const Run &run : runs) {
        count += run.lines.size();
    }
    return count;
}

void PaintedSegments::replay(QPainter &painter) const
{
    for (const Run &run : runs) {
        if (run.lines.isEmpty()) {
            painter.fillRect(run.fill, run.color);
        } else {
            // Runs keep no pen width or style, so every line replays solid and 1 wide.
            painter.setPen(QPen(run.color, 1));
            painter.drawLines(run.lines.constData(), int(run.lines.size()));
        }
    }
}

SegmentRecorder::SegmentRecorder(const QSize &size)
    : m_size(size)
    , m_engine(std::make_unique<RecordingEngine>())
{
}

SegmentRecorder::~SegmentRecorder() = default;

QPaintEngine *SegmentRecorder::paintEngine() const
{
    return m_engine.get();
}

const PaintedSegments &SegmentRecorder::segments() const
{
    // The cast holds because the constructor only ever stores a RecordingEngine.
    return static_cast<const RecordingEngine *>(m_engine.get())->segments();
}

int SegmentRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // Pixels to millimetres at 96 dpi, 25.4 mm to the inch. Multiplying first keeps integer
        // precision: 100 pixels give 25400 / 960 = 26.
        return m_size.width() * 254 / 960;
    case PdmHeightMM:
        return m_size.height() * 254 / 960;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmNumColors:
        return std::numeric_limits<int>::max();
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    default:
        return QPaintDevice::metric(metric);
    }
}
