// Long pages read in parts on several threads: the records of a run, a piece of the file and
// a slab of its bytes end in different places, and what is read must be what a reader going
// record by record reads, damage and all.

#include "pagebytes.h"
#include "pagecodec.h"
#include "pagefile.h"
#include "tavrodocument.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

QByteArray int32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray pointBytes(const QPolygon &points)
{
    QByteArray bytes = int32(quint32(points.size()));
    for (const QPoint &point : points) {
        bytes += int32(quint32(point.x())) + int32(quint32(point.y()));
    }
    return bytes;
}

// A glyph of 10 to 22 points; every 37th lies far out, so it is kept wide.
QPolygon pointsOf(int i)
{
    QPolygon points;
    const QPoint origin = i % 37 == 0 ? QPoint(70000, -50000) : QPoint(i % 200, i % 150);
    for (int p = 0; p < 10 + i % 13; ++p) {
        points.append(origin + QPoint((p * 7 + i) % 90, (p * 11 + i) % 80));
    }
    return points;
}

// Records as a writer makes them, and every 997th with its fields in another order (read
// the general way, not the quick one), some of them with two point arrays.
QByteArray longPage(int characters)
{
    QByteArray bytes = pageHeader;
    for (int i = 0; i < characters; ++i) {
        if (i % 6 == 5) {
            bytes += i % 61 == 60 ? QByteArray::fromHex("53540000000200"
                                                        "0a45")
                                  : QByteArray::fromHex("53540000000200"
                                                        "2045");
            continue;
        }
        const QPolygon points = pointsOf(i);
        const int bits = i % 3 == 0 ? 0 : points.size();
        const QByteArray connections
            = "C" + int32(quint32(bits)) + QByteArray((bits + 7) / 8, char(0x5b));
        if (i % 997 == 3) {
            bytes += "HC" + connections.mid(1) + "P" + pointBytes(pointsOf(i + 1)) + "H"
                + int32(quint32(20 + i % 50)) + "P" + pointBytes(points) + "E";
        } else {
            bytes += "HH" + int32(quint32(20 + i % 50)) + "P" + pointBytes(points) + connections
                + "E";
        }
    }
    return bytes;
}

// The page read one record at a time by the codec's own record reader.
QList<TavroChar> readRecordByRecord(const QByteArray &bytes)
{
    QList<TavroChar> characters;
    QByteArrayView rest = QByteArrayView(bytes).sliced(pageHeader.size());
    while (!rest.isEmpty()) {
        TavroChar character;
        const PageCodec::RecordRead read = PageCodec::decodeRecord(rest, character);
        if (read.outcome == PageCodec::RecordRead::NoRecord) {
            break;
        }
        characters.append(character);
        if (read.outcome == PageCodec::RecordRead::RanOut) {
            break;
        }
        rest = rest.sliced(read.consumed);
    }
    return characters;
}

template<typename Characters>
void compareCharacters(const Characters &read, const QList<TavroChar> &expected)
{
    QCOMPARE(read.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const TavroChar &a = read.at(i);
        const TavroChar &b = expected.at(i);
        if (a.kind() != b.kind() || a.referenceHeight() != b.referenceHeight()
            || a.points() != b.points() || a.connections() != b.connections()
            || a.text() != b.text() || a.text().isNull() != b.text().isNull()) {
            QFAIL(qPrintable(QStringLiteral("character %1 differs").arg(i)));
        }
    }
}

} // namespace

class tst_PageDecoder : public QObject
{
    Q_OBJECT

private slots:
    void longPagesReadAsRecordByRecord_data();
    void longPagesReadAsRecordByRecord();
};

void tst_PageDecoder::longPagesReadAsRecordByRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("damageOffset"); // -1: complete
    QTest::addColumn<QString>("reason");

    // About 4 MiB: several slabs, pieces and runs, the last ones the small runs of the
    // file's end.
    const QByteArray page = longPage(36000);
    QTest::newRow("complete") << page << qint64(-1) << QString();
    QTest::newRow("one run") << longPage(4000) << qint64(-1) << QString();
    QTest::newRow("a run and a record") << longPage(4097) << qint64(-1) << QString();

    // Damage far into the file, in a run read long after the first ones.
    const qsizetype middle = page.size() / 2;
    // A space's record: no glyph's numbers hold these bytes.
    const qsizetype start = page.indexOf(QByteArray::fromHex("535400000002002045"), middle);
    QByteArray noRecord = page;
    noRecord[start] = 'X';
    QTest::newRow("no record in the middle")
        << noRecord << qint64(start) << QStringLiteral("holds a byte (0x58) that starts no record");

    QByteArray oddText = page;
    oddText.replace(start + 2, 4, int32(3));
    QTest::newRow("odd text in the middle")
        << oddText << qint64(start + 2)
        << QStringLiteral("holds a text of an odd number of bytes (3)");

    QByteArray pastEnd = page;
    pastEnd.replace(start + 2, 4, int32(0x7ffffff0));
    QTest::newRow("count past the end in the middle")
        << pastEnd << qint64(start + 2)
        << QStringLiteral("holds a count (2147483632) that runs past its end");

    const QByteArray cut = page.left(page.size() - 5);
    QTest::newRow("cut off") << cut << qint64(cut.size()) << QStringLiteral("ends inside a record");
    // Inside a count, just past the first slab of the file's bytes.
    const qsizetype slabEnd
        = page.indexOf(QByteArray::fromHex("535400000002002045"), 1024 * 1024 - 4);
    const QByteArray cutEarly = page.left(slabEnd + 4);
    QTest::newRow("cut off past a slab's end")
        << cutEarly << qint64(cutEarly.size()) << QStringLiteral("ends inside a record");
}

void tst_PageDecoder::longPagesReadAsRecordByRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, damageOffset);
    QFETCH(QString, reason);
    const QList<TavroChar> expected = readRecordByRecord(bytes);
    const auto checkResult = [&](const PageReadResult &result) {
        if (damageOffset < 0) {
            QVERIFY(result.isComplete());
        } else {
            QCOMPARE(result.status, PageReadResult::Damaged);
            QCOMPARE(result.damageOffset, damageOffset);
            QCOMPARE(result.reason, reason);
        }
    };

    // Whole, as the clipboard's bytes are read.
    const PageCodec::Decoded whole = PageCodec::decode(bytes);
    compareCharacters(whole.characters, expected);
    checkResult(whole.result);

    // In pieces of an odd size, so records go on from one piece into the next.
    PageDecoder decoder;
    for (qsizetype fed = 0; !decoder.finished();) {
        const qsizetype piece = qMin(qsizetype(100003), bytes.size() - fed);
        decoder.feed(QByteArrayView(bytes).sliced(fed, piece), bytes.size() - fed - piece);
        fed += piece;
    }
    const PageCodec::DecodedPage pieces = decoder.takePage();
    compareCharacters(pieces.characters, expected);
    checkResult(pieces.result);

    // From a file, over a page loaded before.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("1.tavro"));
    QVERIFY(writeFile(path, bytes));
    TavroDocument document;
    QVERIFY(loadPageFile(document, path));
    PageReadResult result;
    QVERIFY(loadPageFile(document, path, &result));
    compareCharacters(document.characters(), expected);
    checkResult(result);
}

QTEST_GUILESS_MAIN(tst_PageDecoder)
#include "tst_pagedecoder.moc"
