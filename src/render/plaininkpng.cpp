#include "plaininkpng.h"

#include "glyphtraces.h"
#include "pageprimitives.h"
#include "pagestrips.h"
#include "pngstripwriter.h"
#include "scanlinecanvas.h"
#include "tavrodocument.h"

#include <QThread>

#include <algorithm>
#include <memory>

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb RuledLineColour = qRgb(192, 192, 192);
const QRgb CursorColour = qRgb(255, 0, 0);
const QRgb InkColour = qRgb(0, 0, 0);
// Strips a worker draws at once, at most: a band of 8 x 64 rows of 1000 4-bit pixels stays
// within a core's cache.
const int StripsDrawnAtOnce = 8;

// Whether the character draws anything in ink, and so uses InkColour.
bool drawsInk(const TavroChar &character)
{
    const PackedGlyph glyph = character.glyph();
    if (character.kind() != TavroChar::Stroke || glyph.pointCount() < 2) {
        return false;
    }
    // A set bit i >= 1 joins point i to the one before it.
    const qsizetype bits = qMin(glyph.bitCount(), glyph.pointCount());
    for (qsizetype i = 1; i < bits; ++i) {
        if (glyph.testBit(i)) {
            return true;
        }
    }
    return false;
}

bool drawsSymbol(const TavroChar &character)
{
    return character.kind() == TavroChar::Text
        && (character.isLineBreak() || character.isEndMarker());
}

// The picture's palette: white, then its colours in the order its paint first uses them.
// The ruled line of line 0 comes first, then the cursor before character 0, then every
// character in order: without drawing anything, the first glyph that draws ink and the first
// line break or end marker tell the order of the last two.
std::vector<QRgb> pictureColours(const TavroDocument &document)
{
    std::vector<QRgb> colours { White, RuledLineColour };
    const TavroCharList &characters = document.characters();
    if (characters.size() == 0) {
        return colours;
    }
    colours.push_back(CursorColour);
    bool ink = false;
    bool symbol = false;
    for (auto at = characters.begin(); at != characters.end() && !(ink && symbol); ++at) {
        if (!ink && drawsInk(*at)) {
            ink = true;
            colours.push_back(InkColour);
        } else if (!symbol && drawsSymbol(*at)) {
            symbol = true;
            colours.push_back(SymbolColour);
        }
    }
    return colours;
}

// Draws what reaches into the canvas's rows onto it, each colour as its palette index.
class CanvasSink : public PagePrimitiveSink
{
public:
    CanvasSink(ScanlineCanvas &canvas, const std::vector<QRgb> &palette)
        : m_canvas(canvas)
        , m_palette(palette)
        , m_top(canvas.top())
        , m_bottom(canvas.top() + canvas.rows() - 1)
    {
    }

    void line(const QLine &line, QRgb colour) override
    {
        // A line never sets a pixel outside the rows between its ends.
        if (reaches(qMin(line.y1(), line.y2()), qMax(line.y1(), line.y2()))) {
            m_canvas.drawLine(line, indexOf(colour));
        }
    }

    void fill(const QRect &rect, QRgb colour) override
    {
        if (reaches(rect.top(), rect.bottom())) {
            m_canvas.fillRect(rect, indexOf(colour));
        }
    }

    // One-pixel ink draws no traces.
    void trace(const QPointF *, int, QRgb, qreal) override { }

private:
    bool reaches(qint64 top, qint64 bottom) const { return bottom >= m_top && top <= m_bottom; }

    // Lines of one colour come in long runs: a glyph's, a ruled line's.
    uint indexOf(QRgb colour)
    {
        if (colour != m_colour || !m_hasColour) {
            const auto found = std::find(m_palette.begin(), m_palette.end(), colour);
            // The palette holds every colour the paint uses.
            m_index = found == m_palette.end() ? 0 : uint(found - m_palette.begin());
            m_colour = colour;
            m_hasColour = true;
        }
        return m_index;
    }

    ScanlineCanvas &m_canvas;
    const std::vector<QRgb> &m_palette;
    const qint64 m_top;
    const qint64 m_bottom;
    QRgb m_colour = 0;
    uint m_index = 0;
    bool m_hasColour = false;
};

} // namespace

PagePngStatus writePlainInkPagePng(const TavroDocument &document, int width, int charHeight,
                                   QIODevice &device, const PngWriteOptions &options)
{
    PageOptions pageOptions = options.page;
    pageOptions.smoothInk = false;
    const PageStrips strips(document, width, charHeight, pageOptions);
    if (!strips.fitOnePng()) {
        return PagePngStatus::TooLarge;
    }
    const PageGeometry &geometry = strips.geometry();
    const PngStripLayout &layout = strips.layout();

    PngFormat format;
    format.width = width;
    format.height = geometry.height();
    format.palette = pictureColours(document);
    // A worker draws a run of strips at once, flowing their lines in one go, then hands
    // them out one by one.
    const int threads = options.threads > 0 ? options.threads : QThread::idealThreadCount();
    const PngStripWriter writer(format, layout, threads, StripsDrawnAtOnce);
    const int batch = writer.batch();
    // A band is clipped as a picture of its rows would be; only the cursor line crosses
    // between strips, straight down, so each strip's rows are those a picture of just that
    // strip shows. The canvases are made here, before any thread starts, and first touched
    // by the workers that clear them.
    std::vector<ScanlineCanvas> canvases;
    canvases.reserve(size_t(writer.workers()));
    for (int i = 0; i < writer.workers(); ++i) {
        canvases.emplace_back(width, int(layout.rowsPerStrip * batch), format.bitDepth());
    }
    std::vector<int> firstStripDrawn(size_t(writer.workers()), -1);
    const bool written = writer.write(device, [&](int worker, int strip) {
        ScanlineCanvas &canvas = canvases[size_t(worker)];
        int &first = firstStripDrawn[size_t(worker)];
        if (first < 0 || strip < first || strip >= first + batch) {
            first = strip;
            const int last = qMin(layout.count(), strip + batch) - 1;
            canvas.clear(layout.top(strip));
            CanvasSink sink(canvas, format.palette);
            drawPagePrimitives(document, geometry, strips.start(strip), strips.lastLine(last), sink,
                               pageOptions);
        }
        const qsizetype offset = (strip - first) * layout.rowsPerStrip * canvas.scanlineBytes();
        return PngStripWriter::Scanlines { canvas.scanlines() + offset,
                                           layout.rows(strip) * canvas.scanlineBytes() };
    });
    return written ? PagePngStatus::Written : PagePngStatus::WriteFailed;
}
