#ifndef PNGSTRIPWRITER_H
#define PNGSTRIPWRITER_H

#include <QRgb>
#include <QtGlobal>

#include <functional>
#include <vector>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// A PNG's picture and how its pixels are stored: palette indices at the lowest bit depth
// that holds the palette, or 8-bit RGB when there is no palette.
struct PngFormat
{
    int width = 0;
    qint64 height = 0;
    std::vector<QRgb> palette; // empty for RGB

    bool isPalette() const { return !palette.empty(); }
    int bitDepth() const;
    // Bytes of one scanline, its filter byte included.
    qsizetype scanlineBytes() const;
};

// The picture's rows in strips of rowsPerStrip (the last one may be shorter).
struct PngStripLayout
{
    qint64 height = 0;
    qint64 rowsPerStrip = 1;

    int count() const { return int((height + rowsPerStrip - 1) / rowsPerStrip); }
    qint64 top(int strip) const { return strip * rowsPerStrip; }
    int rows(int strip) const { return int(qMin(rowsPerStrip, height - top(strip))); }
};

// Writes a PNG whose scanlines are made strip by strip on several threads: each strip is
// deflated on its own (zlib's run-length matching at level 6, a raw deflate stream ended by
// a sync flush, the last by the stream's end) and goes into an IDAT chunk of its own, the
// first behind the zlib header and the last before the Adler-32 of all scanlines, combined
// from the strips' own. The strips go to the device in order as soon as each is done, so
// only a queue of them (at most 32 MiB) is ever held, compressed, besides each thread's
// rows of a run of strips.
class PngStripWriter
{
public:
    // A strip's scanlines, filter bytes included, which stay valid until the same worker is
    // asked for its next strip; no data when they could not be made, which fails the write.
    struct Scanlines
    {
        const uchar *data = nullptr;
        qsizetype size = 0;
    };
    // Makes the scanlines of `strip` on `worker`'s own buffers (0 .. workers() - 1); called
    // for several strips at once, never twice at once for the same worker. Each worker is
    // handed runs of batch() strips (fewer at the end), one after the other, so a source may
    // make all of a run's rows at once.
    using StripSource = std::function<Scanlines(int worker, int strip)>;

    PngStripWriter(const PngFormat &format, const PngStripLayout &layout, int threads,
                   int largestBatch = 1);

    // The threads that make strips, so that a source can set up buffers for each first, and
    // the strips of one run.
    int workers() const { return m_workers; }
    int batch() const { return m_batch; }

    // False when the device failed or zlib did.
    bool write(QIODevice &device, const StripSource &source) const;

private:
    PngFormat m_format;
    PngStripLayout m_layout;
    int m_workers;
    int m_batch;
};

#endif // PNGSTRIPWRITER_H
