#include "pageprimitives.h"

#include "pagegeometry.h"
#include "pagepaint.h"
#include "pixelmath.h"
#include "tavrodocument.h"

#include <QPaintEngine>
#include <QPainter>

#include <limits>

namespace {

// A paint engine that draws nothing itself and passes lines and fills on to a sink. The page
// paint uses only aliased one-pixel lines and solid fills, so this is everything it draws.
class ForwardingEngine : public QPaintEngine
{
public:
    explicit ForwardingEngine(PagePrimitiveSink &sink)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_sink(sink)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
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
        const QRgb colour = m_pen.color().rgb();
        for (int i = 0; i < count; ++i) {
            m_sink.line(lines[i], colour);
        }
    }

    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLine line = lines[i].toLine();
            drawLines(&line, 1);
        }
    }

    void drawRects(const QRect *rects, int count) override
    {
        if (m_brush.style() == Qt::NoBrush) {
            return;
        }
        const QRgb colour = m_brush.color().rgb();
        for (int i = 0; i < count; ++i) {
            m_sink.fill(rects[i], colour);
        }
    }

    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRect rect = rects[i].toRect();
            drawRects(&rect, 1);
        }
    }

    // Smooth ink's traces; the page paint draws nothing else.
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (mode == PolylineMode && m_pen.style() != Qt::NoPen) {
            m_sink.trace(QPolygonF(QList<QPointF>(points, points + count)), m_pen.color().rgb(),
                         m_pen.widthF());
        }
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }

private:
    PagePrimitiveSink &m_sink;
    QPen m_pen;
    QBrush m_brush;
};

class ForwardingDevice : public QPaintDevice
{
public:
    ForwardingDevice(int width, int height, PagePrimitiveSink &sink)
        : m_width(width)
        , m_height(height)
        , m_engine(sink)
    {
    }

    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_width;
        case PdmHeight:
            return m_height;
        case PdmWidthMM:
            return m_width * 254 / 720;
        case PdmHeightMM:
            return int(qint64(m_height) * 254 / 720);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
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

private:
    int m_width;
    int m_height;
    mutable ForwardingEngine m_engine;
};

} // namespace

void drawPagePrimitives(const TavroDocument &document, const PageGeometry &geometry,
                        PagePrimitiveSink &sink, const PageOptions &options)
{
    ForwardingDevice device(geometry.width, clampToInt(geometry.height()), sink);
    QPainter painter(&device);
    paintPagePicture(&painter, document, 0, geometry.width, geometry.charHeight, geometry.spacing,
                     geometry.spacing, options);
}

void drawPagePrimitives(const TavroDocument &document, const PageGeometry &geometry,
                        const LineFlow::Position &from, qint64 lastLine, PagePrimitiveSink &sink,
                        const PageOptions &options)
{
    ForwardingDevice device(geometry.width, clampToInt(geometry.height()), sink);
    QPainter painter(&device);
    paintPageLines(&painter, document, from, lastLine, 0, geometry.width, geometry.charHeight,
                   geometry.spacing, geometry.spacing, options);
}
