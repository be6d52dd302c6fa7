// Writes the clipboard fuzzer's seed corpus into the folder given as the only argument:
// runs as a copy puts them out (glyphs, spaces, line breaks, an empty run), each record kind
// alone, and damaged payloads: truncations, counts past the end, odd and repeated fields.

#include "charactercodec.h"
#include "tavrochar.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdio>

namespace {

QByteArray be32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

TavroChar glyph(int i)
{
    TavroChar c(40 + i % 3 * 20);
    QBitArray bits(3, true);
    bits.clearBit(0);
    c.setStroke(QPolygon({ QPoint(i, 0), QPoint(i + 10 + i % 7, 20), QPoint(i + 3, 35 + i % 4) }),
                bits);
    return c;
}

// Words of glyphs, as a user writes them.
QList<TavroChar> writtenRun(int count)
{
    QList<TavroChar> run;
    for (int i = 0; i < count; ++i) {
        run << (i % 11 == 10     ? TavroChar(QStringLiteral("\n"))
                    : i % 5 == 4 ? TavroChar(QStringLiteral(" "))
                                 : glyph(i));
    }
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2 || !QDir().mkpath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: make_clipboard_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "make_clipboard_seeds: cannot write %s\n", name);
            ok = false;
        }
    };

    const QByteArray written = CharacterCodec::encode(writtenRun(40));
    const QByteArray header = CharacterCodec::encode({});
    write("written-run", written);
    write("empty-run", header);
    write("glyph", CharacterCodec::encode({ glyph(1) }));
    write("space", CharacterCodec::encode({ TavroChar(QStringLiteral(" ")) }));
    write("line-break", CharacterCodec::encode({ TavroChar(QStringLiteral("\n")) }));
    write("bare-glyph", CharacterCodec::encode({ TavroChar(0) }));
    write("null-text", header + QByteArray::fromHex("5354ffffffff45"));
    write("other-text", header + QByteArray::fromHex("5354000000040041004245"));

    // Damage of each kind the decoder refuses.
    write("end-marker", written + QByteArray::fromHex("53540000000045"));
    write("unknown-kind", written + 'X');
    write("odd-string-count", header + QByteArray::fromHex("53540000000300410045"));
    write("points-past-end", header + QByteArray("HHd\0\0\0P", 7) + be32(0x7fffffff));
    write("bits-past-end", header + QByteArray("HC", 2) + be32(0xfffffff0));
    write("fields-reordered",
          header + QByteArray("HP", 2) + be32(0) + 'H' + be32(100) + 'C' + be32(0) + 'E');
    write("two-text-fields", header + QByteArray::fromHex("535400000002004154000000020042") + 'E');
    write("no-header", written.mid(header.size()));
    for (int cut = 1; cut < 48; cut += 3) {
        const QByteArray name = "cut-" + QByteArray::number(cut);
        write(name.constData(), written.left(header.size() + cut));
    }
    return ok ? 0 : 1;
}
