#include "pagecheck.h"

#include "pagefile.h"
#include "pagegeometry.h"
#include "pageimage.h"
#include "pagepng.h"
#include "recordstream.h"
#include "tavrodocument.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <iterator>
#include <limits>
#include <numeric>
#include <vector>

namespace {

const int HeaderSize = 15;

// The size of the pieces the store reads a page file in (see src/store/pagefile.cpp).
const int ReaderPiece = 256 * 1024;

// Wrap width, character height, character spacing and line spacing as the program sets
// them: main-window pages at sizes 16 and 48 (n, n / 4, n / 8), the export and memo
// preview at both ends of their range (h, h / 4, h / 4), and a page not yet laid out.
struct Layout
{
    int width;
    int charHeight;
    int charSpacing;
    int lineSpacing;
};

const Layout Layouts[] = {
    { 240, 16, 4, 2 },
    { 800, 48, 12, 6 },
    { ExportRange::MinimumWidth, ExportRange::MinimumCharHeight, ExportRange::MinimumCharHeight / 4,
      ExportRange::MinimumCharHeight / 4 },
    { ExportRange::MaximumWidth, ExportRange::MaximumCharHeight, ExportRange::MaximumCharHeight / 4,
      ExportRange::MaximumCharHeight / 4 },
    { 0, 12, 3, 1 },
};

// The export image of a page is as tall as its lines; only pages that give a small one are
// exported here, so that a long page does not turn into a large picture.
const qint64 ExportRowLimit = 2000;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool sameCharacter(const TavroChar &a, const TavroChar &b)
{
    return a.kind() == b.kind() && a.referenceHeight() == b.referenceHeight()
        && a.points() == b.points() && a.connections() == b.connections() && a.text() == b.text()
        && a.text().isNull() == b.text().isNull();
}

QString checkTaps(const TavroDocument &document, const Layout &layout)
{
    const int lastIndex = qMax(document.count() - 1, 0);
    const int intMax = std::numeric_limits<int>::max();
    const int intMin = std::numeric_limits<int>::min();
    const QPoint taps[] = {
        { 0, 0 },
        { -5, -5 },
        { layout.width / 2, layout.charHeight },
        { layout.width + 10, 10 * layout.charHeight },
        { intMax, intMax },
        { intMin, intMin },
    };
    for (const QPoint &tap : taps) {
        const int index = document.hitTest(tap.x(), tap.y(), layout.width, layout.charHeight,
                                           layout.charSpacing, layout.lineSpacing);
        if (index < 0 || index > lastIndex) {
            return QStringLiteral("tap (%1, %2) at width %3 gave index %4 of %5 characters")
                .arg(tap.x())
                .arg(tap.y())
                .arg(layout.width)
                .arg(index)
                .arg(document.count());
        }
    }
    return QString();
}

void paint(const TavroDocument &document, const Layout &layout)
{
    QImage image(128, 96, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const int cursor : { 0, document.count() - 1 }) {
        document.paintPage(&painter, cursor, layout.width, layout.charHeight, layout.charSpacing,
                           layout.lineSpacing);
    }
}

// The PNG writer paints and compresses strips of its own; what it writes must decode to
// the very picture.
QString exportSmallPage(const TavroDocument &document)
{
    const int width = ExportRange::MinimumWidth;
    const int charHeight = ExportRange::MinimumCharHeight;
    if (pageGeometry(document, width, charHeight).height() > ExportRowLimit) {
        return QString();
    }
    const QImage picture = renderPageImage(document, width, charHeight);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    PngWriteOptions oneThread;
    oneThread.threads = 1;
    if (writePagePng(document, width, charHeight, png, oneThread) != PagePngStatus::Written) {
        return QStringLiteral("the PNG writer refused a picture renderPageImage() made");
    }
    if (QImage::fromData(png.data(), "PNG").convertToFormat(picture.format()) != picture) {
        return QStringLiteral("the PNG writer's file does not decode to the picture");
    }
    return QString();
}

// The page as the record operator reads it, one record at a time from a stream, with the
// loop loadPageFile() is specified by; loadPageFile() reads in large pieces of its own and must
// agree.
QList<TavroChar> streamRead(const QByteArray &bytes)
{
    QList<TavroChar> characters;
    static const QByteArray header = QByteArray::fromHex("0000000a0054004100560052004f00");
    if (!bytes.startsWith(header)) {
        return characters;
    }
    QDataStream stream(bytes.mid(HeaderSize));
    stream.setVersion(QDataStream::Qt_2_1);
    while (!stream.atEnd()) {
        TavroChar character;
        stream >> character;
        if (stream.status() == QDataStream::ReadCorruptData) {
            break;
        }
        characters.append(character);
        if (stream.status() != QDataStream::Ok) {
            break;
        }
    }
    return characters;
}

QString compareCharacters(const QList<TavroChar> &expected, const QList<TavroChar> &actual,
                          qsizetype offset, const char *what)
{
    if (actual.size() - offset != expected.size()) {
        return QStringLiteral("%1: %2 characters, not %3")
            .arg(QLatin1String(what))
            .arg(actual.size() - offset)
            .arg(expected.size());
    }
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (!sameCharacter(expected.at(i), actual.at(offset + i))) {
            return QStringLiteral("%1: character %2 differs").arg(QLatin1String(what)).arg(i);
        }
    }
    return QString();
}

// The same records behind enough filler that the reader's first piece ends `shift` bytes
// into them, so that values straddle the boundary between two pieces.
QString checkAcrossPieces(const QByteArray &bytes, const TavroDocument &loaded, int shift,
                          const QString &scratchPath)
{
    // The filler is one long text record, 'S' 'T' <count> <count bytes> 'E', which costs a
    // single copy to read; a seven-byte stroke record of height 0 in front keeps its count
    // even.
    const QByteArray strokeFiller("HH\0\0\0\0E", 7);
    const int room = ReaderPiece - HeaderSize - shift;
    const int oddByte = (room - 7) % 2;
    const int textBytes = room - 7 - oddByte * int(strokeFiller.size());
    QByteArray shifted = bytes.left(HeaderSize);
    shifted.reserve(ReaderPiece + bytes.size());
    if (oddByte != 0) {
        shifted += strokeFiller;
    }
    shifted += "ST";
    char count[4];
    qToBigEndian(quint32(textBytes), count);
    shifted += QByteArray(count, 4);
    shifted += QByteArray(textBytes, 'f');
    shifted += 'E';
    shifted += bytes.mid(HeaderSize);
    const qsizetype fillerCount = 1 + oddByte;

    TavroDocument document;
    if (!writeFile(scratchPath, shifted) || !loadPageFile(document, scratchPath)) {
        return QStringLiteral("the page behind filler did not load");
    }
    const QString fault = compareCharacters(
        loaded.characters().toList(), document.characters().toList(), fillerCount, "behind filler");
    if (!fault.isEmpty()) {
        return fault;
    }
    // savePageFile() writes in pieces too; its bytes must be the record operator's.
    if (!savePageFile(document, scratchPath) || readFile(scratchPath) != pageFileBytes(document)) {
        return QStringLiteral("savePageFile() of the page behind filler wrote other bytes");
    }
    return QString();
}

QString checkRoundTrip(const TavroDocument &loaded, const QString &scratchPath)
{
    const QByteArray written = pageFileBytes(loaded);
    if (!savePageFile(loaded, scratchPath) || readFile(scratchPath) != written) {
        return QStringLiteral("savePageFile() wrote other bytes than the record operator");
    }
    TavroDocument reloaded;
    if (!writeFile(scratchPath, written) || !loadPageFile(reloaded, scratchPath)) {
        return QStringLiteral("the written page did not load again");
    }
    int next = 0;
    for (const TavroChar &c : loaded.characters()) {
        if (c.kind() != TavroChar::Stroke && c.kind() != TavroChar::Text) {
            continue;
        }
        if (next >= reloaded.count() || !sameCharacter(c, reloaded.at(next))) {
            return QStringLiteral("character %1 changed when written and read again").arg(next);
        }
        ++next;
    }
    if (next != reloaded.count()) {
        return QStringLiteral("reading the written page gave %1 characters, not %2")
            .arg(reloaded.count())
            .arg(next);
    }
    if (pageFileBytes(reloaded) != written) {
        return QStringLiteral("writing the page a second time gave other bytes");
    }
    return QString();
}

} // namespace

QByteArray pageFileBytes(const TavroDocument &document)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_2_1);
    stream << QStringLiteral("TAVRO") << qint8(0);
    for (const TavroChar &c : document.characters()) {
        stream << c;
    }
    return bytes;
}

QString checkPageFile(const QByteArray &bytes, const QString &scratchPath)
{
    if (!writeFile(scratchPath, bytes)) {
        return QStringLiteral("cannot write %1").arg(scratchPath);
    }
    TavroDocument document;
    const bool isPageFile = loadPageFile(document, scratchPath);
    if (!isPageFile) {
        // Not a page file: loadPageFile() leaves the empty page, which must still flow and paint.
        if (document.count() != 1 || !document.at(0).isEndMarker()) {
            return QStringLiteral("a file that is not a page file did not reset the document");
        }
    } else {
        if (document.count() > qMax(bytes.size() - HeaderSize, 0)) {
            return QStringLiteral("%1 characters from %2 bytes of records")
                .arg(document.count())
                .arg(bytes.size() - HeaderSize);
        }
        const QString fault = compareCharacters(streamRead(bytes), document.characters().toList(),
                                                0, "record operator");
        if (!fault.isEmpty()) {
            return fault;
        }
    }

    // Besides the fixed layouts, one that the bytes choose: any width the window may have
    // and any character height of the export's range, the same each time for one input.
    const uint sum = std::accumulate(bytes.begin(), bytes.end(), 0u,
                                     [](uint total, char b) { return total * 31 + uchar(b); });
    const int height = ExportRange::MinimumCharHeight
        + int(sum % (ExportRange::MaximumCharHeight - ExportRange::MinimumCharHeight + 1));
    const Layout chosen = { int(sum / 37 % 1201), height, height / 4,
                            int(sum / 1201 % 2) == 0 ? height / 4 : height / 8 };

    std::vector<Layout> layouts(std::begin(Layouts), std::end(Layouts));
    layouts.push_back(chosen);
    for (const Layout &layout : layouts) {
        document.lineCount(layout.width, layout.charHeight, layout.charSpacing);
        const QString tapFault = checkTaps(document, layout);
        if (!tapFault.isEmpty()) {
            return tapFault;
        }
        paint(document, layout);
    }
    const QString exportFault = exportSmallPage(document);
    if (!exportFault.isEmpty()) {
        return exportFault;
    }
    const QString fault = checkRoundTrip(document, scratchPath);
    if (!fault.isEmpty()) {
        return fault;
    }
    // A page behind 256 KiB of filler costs far more than the checks above; one input in
    // four, chosen by its bytes, takes that path.
    if (isPageFile && sum % 4 == 0) {
        return checkAcrossPieces(bytes, document, int(sum / 4 % 64), scratchPath);
    }
    return QString();
}
