/*
 * Pins down the page file format from both sides: the bytes that savePageFile and the stream
 * operator write, and what loadPageFile makes of good, odd, cut and random bytes. Expected data
 * comes from a 56-byte worked example, or from its 15-byte header followed by hand-made records,
 * written into a temporary folder that is fresh for each run of a test slot. Three load results
 * are told apart: an unreadable path fails and leaves the document alone, a bad header fails and
 * resets it, and a good header succeeds with whatever records could be read. The later tests cover
 * failed saves and the independence of loaded point arrays.
 */
#include "pagebytes.h"
#include "pagefile.h"
#include "recordstream.h"
#include "tavrodocument.h"
#include "testbuilders.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Layout by offset: header 0 to 14 (string byte count 10, five UTF-16 units, one version byte),
// stroke record 15 to 48, end marker record 49 to 55. Within the stroke, the height field ends at
// 21, the points at 42 and the bits at 48, followed by the closing 45. Other tests cut this array
// at 15 and 49, so a change in length here breaks their offsets too.
QByteArray workedExample()
{
    return QByteArray::fromHex("0000000a0054004100560052004f00"
                               "48"
                               "4800000064"
                               "5000000002"
                               "0000000a00000014"
                               "0000001e00000028"
                               "430000000202"
                               "45"
                               "53540000000045");
}

// The 15 bytes before the first record.
QByteArray header()
{
    return workedExample().left(15);
}

// Must describe the same stroke as the first record of workedExample(): height 100 is hex 64, and
// the points are hex 0a,14 and 1e,28. The bit byte 02 has bit 0 clear and bit 1 set, so only the
// second point is marked as connected.
TavroChar workedGlyph()
{
    return strokeGlyph(100, QPolygon({ QPoint(10, 20), QPoint(30, 40) }));
}

// Gives the bytes of a single record, with neither header nor end marker. QDataStream's encoding
// of Qt types depends on the version set, so the expected hex strings hold only for the version
// chosen here.
QByteArray recordOf(const TavroChar &c)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_2_1);
    stream << c;
    return bytes;
}

// Null and empty strings compare equal in Qt, so isNull() is compared separately; the format keeps
// them apart as length ffffffff and length 0. Reference height counts only for strokes, so a
// difference there does not fail a text character.
bool sameCharacter(const TavroChar &a, const TavroChar &b)
{
    return a.kind() == b.kind() && a.points() == b.points() && a.connections() == b.connections()
        && a.text() == b.text() && a.text().isNull() == b.text().isNull()
        && (a.kind() != TavroChar::Stroke || a.referenceHeight() == b.referenceHeight());
}

} // namespace

// Lets QTest columns and QFETCH carry a TavroChar. The macro has to stand at global scope, outside
// the unnamed namespace, and before the first use of the type in a column.
Q_DECLARE_METATYPE(TavroChar)

class tst_PageFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees files left by another.
    void init();

    void workedExampleBytes();
    void workedExampleMatchesTheFixture();
    void newDocumentIsTwentyTwoBytes();
    // Qt Test pairs a slot with the one of the same name plus _data: the table is filled first,
    // then the test runs once per row. Renaming only one of the two breaks the pair.
    void recordBytes_data();
    void recordBytes();
    void unknownKindIsNotWritten();
    void roundTrip();
    void tolerantReader_data();
    void tolerantReader();
    void badHeaderResets_data();
    void badHeaderResets();
    void unreadablePathLeavesDocumentUnchanged();
    void damagedFiles_data();
    void damagedFiles();
    void everyTruncationLoads();
    void randomBytesLoad();
    void saveFailureKeepsThePreviousFile();
    void saveIntoUnwritableFolderFails();
    void loadedGlyphsKeepPointsOfTheirOwn();

private:
    QString writeFile(const QByteArray &bytes);

    // Owns the folder on disk: replacing or destroying the object removes the folder with all
    // files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_PageFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Reuses one file name, and opening with WriteOnly truncates, so repeated calls within a test
// leave just the latest bytes. QVERIFY cannot be used here because it returns without a value,
// hence qFatal. The file is closed on return, so the whole content is there when the caller loads
// the path.
QString tst_PageFile::writeFile(const QByteArray &bytes)
{
    const QString path = m_dir->filePath(QStringLiteral("page.tavro"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

void tst_PageFile::workedExampleBytes()
{
    TavroDocument document;
    // A new document already holds the end marker, so inserting at 0 puts the glyph before it and
    // the file gets two records: 15 + 34 + 7 = 56 bytes.
    document.insertAt(0, workedGlyph());
    const QString path = m_dir->filePath(QStringLiteral("0.tavro"));
    QVERIFY(savePageFile(document, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), 56);
    QCOMPARE(bytes.toHex(), workedExample().toHex());
}

// Compares the stored file with workedExample() before loading it, so the constant in this source
// and the file on disk cannot drift apart unnoticed. With TAVRO_TEST_DATA unset the path starts at
// the root folder, and the open check names it in the failure.
void tst_PageFile::workedExampleMatchesTheFixture()
{
    // A page file as it lies on disk; the reader must keep accepting it.
    QFile fixture(qEnvironmentVariable("TAVRO_TEST_DATA")
                  + QStringLiteral("/worked-example.tavro"));
    QVERIFY2(fixture.open(QIODevice::ReadOnly), qPrintable(fixture.fileName()));
    QCOMPARE(fixture.readAll().toHex(), workedExample().toHex());

    TavroDocument document;
    QVERIFY(loadPageFile(document, fixture.fileName()));
    QCOMPARE(document.count(), 2);
    QVERIFY(sameCharacter(document.at(0), workedGlyph()));
    QCOMPARE(document.at(1).kind(), int(TavroChar::Text));
    QVERIFY(document.at(1).text().isEmpty());
    // The end marker is an empty text with length 0. A null text would be stored with length
    // ffffffff and is a different character.
    QVERIFY(!document.at(1).text().isNull());
}

void tst_PageFile::newDocumentIsTwentyTwoBytes()
{
    const QString path = m_dir->filePath(QStringLiteral("empty.tavro"));
    QVERIFY(savePageFile(TavroDocument(), path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // 15 header bytes plus the 7 bytes of the end marker record make the 22 of the name.
    QCOMPARE(file.readAll().toHex(), (workedExample().left(15) + endMarkerRecord).toHex());
}

void tst_PageFile::recordBytes_data()
{
    QTest::addColumn<TavroChar>("character");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("space") << TavroChar(QStringLiteral(" "))
                           << QByteArray::fromHex("5354000000020020"
                                                  "45");
    QTest::newRow("line break") << TavroChar(QStringLiteral("\n"))
                                << QByteArray::fromHex("535400000002000a45");
    QTest::newRow("end marker") << TavroDocument::endMarker() << endMarkerRecord;
    QTest::newRow("null text") << TavroChar(QString()) << QByteArray::fromHex("5354ffffffff45");

    QPolygon nine;
    // Nine points need nine bits, which takes the bit field into a second byte. The negated y
    // values also check that coordinates are stored as signed 32-bit numbers: -1 becomes ffffffff.
    for (int i = 0; i < 9; ++i) {
        nine << QPoint(i, -i);
    }
    QByteArray nineBytes = QByteArray::fromHex("48"
                                               "48ffffffff"
                                               "5000000009");
    for (int i = 0; i < 9; ++i) {
        nineBytes += be32(quint32(i)) + be32(quint32(-i));
    }
    // Bits are packed from the lowest upwards: fe is bits 1 to 7 and 01 is bit 8. Bit 0 stays
    // clear because the first point has no point before it to join.
    nineBytes += QByteArray::fromHex("4300000009fe01"
                                     "45");
    QTest::newRow("nine joined points") << strokeGlyph(-1, nine) << nineBytes;

    QTest::newRow("stroke without points") << TavroChar(7)
                                           << QByteArray::fromHex("48"
                                                                  "4800000007"
                                                                  "5000000000"
                                                                  "4300000000"
                                                                  "45");
}

void tst_PageFile::recordBytes()
{
    QFETCH(TavroChar, character);
    QFETCH(QByteArray, bytes);
    QCOMPARE(recordOf(character).toHex(), bytes.toHex());
}

void tst_PageFile::unknownKindIsNotWritten()
{
    // A kind that is neither stroke nor text must write nothing at all. Even a lone marker byte
    // would be read back as a record.
    TavroChar unknown;
    unknown.setKind(5);
    QVERIFY(recordOf(unknown).isEmpty());
}

void tst_PageFile::roundTrip()
{
    TavroDocument document;
    // Three bits for a single point: the two counts are stored separately, and a mismatch has to
    // survive the trip unchanged.
    QBitArray oddBits(3);
    oddBits.setBit(2);
    TavroChar oddGlyph(0);
    // The extremes of a 32-bit int. The smallest is written as a subtraction because 2147483648
    // does not fit in an int as a literal.
    oddGlyph.setStroke(QPolygon({ QPoint(-2147483647 - 1, 2147483647) }), oddBits);
    const QList<TavroChar> characters = {
        workedGlyph(),
        TavroChar(QStringLiteral(" ")),
        TavroChar(QStringLiteral("\n")),
        TavroChar(QString()),
        TavroChar(QString::fromUtf8("\xc3\xa9\xf0\x9f\x96\x8b")), // text from another writer
        oddGlyph,
        TavroChar(-5),
    };
    for (int i = 0; i < characters.size(); ++i) {
        QVERIFY(document.insertAt(i, characters.at(i)));
    }
    const QString path = m_dir->filePath(QStringLiteral("round.tavro"));
    QVERIFY(savePageFile(document, path));

    TavroDocument loaded;
    QVERIFY(loadPageFile(loaded, path));
    // The extra one is the end marker, which the document holds from the start and which each
    // insertion at i pushes further back.
    QCOMPARE(loaded.count(), characters.size() + 1);
    for (int i = 0; i < characters.size(); ++i) {
        QVERIFY2(sameCharacter(loaded.at(i), characters.at(i)), qPrintable(QString::number(i)));
    }
    QVERIFY(sameCharacter(loaded.at(characters.size()), TavroDocument::endMarker()));

    // Saving what was loaded gives the same bytes again.
    const QString again = m_dir->filePath(QStringLiteral("again.tavro"));
    // The loaded document already ends in the marker read from the file, so equal bytes also show
    // that saving does not add a second one.
    QVERIFY(savePageFile(loaded, again));
    QFile a(path), b(again);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), b.readAll());
}

void tst_PageFile::tolerantReader_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QList<TavroChar>>("expected");

    const QByteArray points = QByteArray::fromHex("5000000001"
                                                  "0000000100000002");
    const QByteArray otherPoints = QByteArray::fromHex("5000000001"
                                                       "0000000300000004");
    const QByteArray bits = QByteArray::fromHex("430000000100");
    const QByteArray height = QByteArray::fromHex("4800000009");
    // The character that several rows should produce: height 9, the point (1, 2) and one clear
    // bit, matching the byte strings above field for field.
    const TavroChar onePoint = [] {
        TavroChar c(9);
        c.setStroke(QPolygon({ QPoint(1, 2) }), QBitArray(1));
        return c;
    }();

    QTest::newRow("fields in the order C, P, H")
        << (QByteArray("H") + bits + points + height + "E" + endMarkerRecord)
        << QList<TavroChar> { onePoint, TavroDocument::endMarker() };

    TavroChar laterPoints = onePoint;
    laterPoints.setStroke(QPolygon({ QPoint(3, 4) }), QBitArray(1));
    QTest::newRow("two P fields, the later wins")
        << (QByteArray("H") + height + points + otherPoints + bits + "E")
        << QList<TavroChar> { laterPoints };

    // A byte that is no stroke field closes the record just as E does, and it is consumed. Were T
    // left for the next record, it would end the page and the end marker would be lost.
    QTest::newRow("stroke ending in T")
        << (QByteArray("H") + height + points + bits + "T" + endMarkerRecord)
        << QList<TavroChar> { onePoint, TavroDocument::endMarker() };

    // A byte that starts no record ends the page: what follows is not taken for characters.
    QTest::newRow("stray zero byte ends the page")
        << (QByteArray("H") + height + points + bits + "E" + QByteArray(1, '\0') + endMarkerRecord)
        << QList<TavroChar> { onePoint };

    // Absent fields leave their defaults: height 0 and no bits, even though there is a point.
    TavroChar withoutHeight(0);
    withoutHeight.setStroke(QPolygon({ QPoint(1, 2) }), QBitArray());
    QTest::newRow("stroke without H and C fields")
        << (QByteArray("H") + points + "E") << QList<TavroChar> { withoutHeight };

    QTest::newRow("text without T field is null")
        << QByteArray("SE") << QList<TavroChar> { TavroChar(QString()) };

    // The H here only closes the text. If it were also taken as the start of a stroke, the list
    // would hold an additional character.
    QTest::newRow("text ending in H starts no stroke")
        << (QByteArray("ST") + be32(2) + QByteArray::fromHex("0020") + "H" + endMarkerRecord)
        << QList<TavroChar> { TavroChar(QStringLiteral(" ")), TavroDocument::endMarker() };

    QTest::newRow("two T fields") << (QByteArray("ST") + be32(0) + "T" + be32(2)
                                      + QByteArray::fromHex("000a") + "E")
                                  << QList<TavroChar> { TavroChar(QStringLiteral("\n")) };

    // Three bytes hold one whole UTF-16 unit, 0020, and a spare 41. The spare byte must still be
    // skipped, or the reader would miss the E and the record after it.
    QTest::newRow("odd string count drops its last byte")
        << (QByteArray("ST") + be32(3) + QByteArray::fromHex("002041") + "E" + endMarkerRecord)
        << QList<TavroChar> { TavroChar(QStringLiteral(" ")), TavroDocument::endMarker() };

    QTest::newRow("end marker missing")
        << (QByteArray("H") + height + points + bits + "E") << QList<TavroChar> { onePoint };
}

void tst_PageFile::tolerantReader()
{
    QFETCH(QByteArray, records);
    QFETCH(QList<TavroChar>, expected);

    TavroDocument document;
    QVERIFY(loadPageFile(document, writeFile(header() + records)));
    QCOMPARE(document.count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(sameCharacter(document.at(i), expected.at(i)), qPrintable(QString::number(i)));
    }
}

// Each row breaks the header in one way: too short, wrong text, wrong version byte, or a string
// count that does not fit. The 14-byte row lacks just the version byte. The last row begins with
// the correct five letters and adds a sixth, so a comparison of the prefix alone would wrongly
// accept it.
void tst_PageFile::badHeaderResets_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("zero-length file") << QByteArray();
    QTest::newRow("header cut short") << header().left(14);
    QTest::newRow("lower-case magic") << (be32(10) + QByteArray::fromHex("0074006100760072006f")
                                          + QByteArray(1, '\0') + endMarkerRecord);
    QTest::newRow("version 1") << (header().left(14) + QByteArray(1, '\1') + endMarkerRecord);
    QTest::newRow("null magic") << (be32(0xffffffff) + QByteArray(1, '\0') + endMarkerRecord);
    QTest::newRow("empty magic") << (be32(0) + QByteArray(1, '\0') + endMarkerRecord);
    QTest::newRow("huge magic count") << (be32(0x7fffffff) + QByteArray(20, 'T'));
    QTest::newRow("longer magic") << (be32(12) + QByteArray::fromHex("0054004100560052004f0053")
                                      + QByteArray(1, '\0'));
}

void tst_PageFile::badHeaderResets()
{
    QFETCH(QByteArray, bytes);

    TavroDocument document;
    // Gives the document content of its own first, so that a count of 1 afterwards proves a reset
    // and not merely that nothing happened.
    document.insertAt(0, workedGlyph());
    QVERIFY(!loadPageFile(document, writeFile(bytes)));
    QCOMPARE(document.count(), 1);
    QVERIFY(sameCharacter(document.at(0), TavroDocument::endMarker()));
}

// Counterpart to the bad header case: when no page can be read from the path, the old content must
// stay. /dev/zero never ends, so the loader must refuse it instead of reading to the end.
void tst_PageFile::unreadablePathLeavesDocumentUnchanged()
{
    TavroDocument document;
    document.insertAt(0, workedGlyph());
    QVERIFY(!loadPageFile(document, m_dir->filePath(QStringLiteral("missing.tavro"))));
    QVERIFY(!loadPageFile(document, m_dir->path())); // a directory
    QVERIFY(!loadPageFile(document, QStringLiteral("/dev/zero"))); // endless bytes
    QCOMPARE(document.count(), 2);
    QVERIFY(sameCharacter(document.at(0), workedGlyph()));
}

// The header is good in every row, so loading succeeds and the damage shows only in what is kept.
// A field that is cut off counts as absent, while the fields before it stay. In the first point
// row, 16 bytes would fill two points, yet none is kept because the count promises more.
void tst_PageFile::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("referenceHeight");
    QTest::addColumn<int>("pointCount");

    const QByteArray height = QByteArray::fromHex("4800000009");
    QTest::newRow("header only") << QByteArray() << 0 << 0 << 0;
    QTest::newRow("point count past the end")
        << (QByteArray("H") + height + "P" + be32(0x7fffffff) + QByteArray(16, '\1')) << 1 << 9
        << 0;
    QTest::newRow("point count 0xffffffff")
        << (QByteArray("H") + height + "P" + be32(0xffffffff)) << 1 << 9 << 0;
    QTest::newRow("bit count past the end")
        << (QByteArray("H") + height + "C" + be32(0xffffffff) + QByteArray(3, '\1')) << 1 << 9 << 0;
    QTest::newRow("string count past the end")
        << (QByteArray("ST") + be32(0x7ffffffe) + QByteArray(6, 'x')) << 1 << 0 << 0;
    QTest::newRow("height cut off") << QByteArray::fromHex("48480000") << 1 << 0 << 0;
    QTest::newRow("kind marker only") << QByteArray("H") << 1 << 0 << 0;
    QTest::newRow("lone unknown bytes") << QByteArray("\x01\x02\x03", 3) << 0 << 0 << 0;
    // 80 bits need 10 bytes and only 2 follow, so the bits are dropped, but the height and the
    // point read before them remain.
    QTest::newRow("points kept, bits cut off")
        << (QByteArray("H") + height + "P" + be32(1) + be32(5) + be32(6) + "C" + be32(80)
            + QByteArray(2, '\xff'))
        << 1 << 9 << 1;
}

void tst_PageFile::damagedFiles()
{
    QFETCH(QByteArray, records);
    QFETCH(int, count);
    QFETCH(int, referenceHeight);
    QFETCH(int, pointCount);

    TavroDocument document;
    QVERIFY(loadPageFile(document, writeFile(header() + records)));
    QCOMPARE(document.count(), count);
    // The header-only and unknown-byte rows give an empty document without even an end marker, so
    // there is no character 0 to look at. For the text row the height column is not checked.
    if (count > 0) {
        const TavroChar &c = document.at(0);
        if (c.kind() == TavroChar::Stroke) {
            QCOMPARE(c.referenceHeight(), referenceHeight);
        }
        QCOMPARE(c.points().size(), pointCount);
        QVERIFY(c.connections().isEmpty());
    }
}

void tst_PageFile::everyTruncationLoads()
{
    // Three records: the worked glyph, a space and the end marker. A cut anywhere keeps the
    // records before it and the fields read before the cut.
    const QByteArray full
        = workedExample().left(49) + recordOf(TavroChar(QStringLiteral(" "))) + endMarkerRecord;
    // The full file is 49 + 9 + 7 = 65 bytes. Starting at 15 keeps the header whole, since a
    // shorter cut would be a bad header.
    for (int size = 15; size < full.size(); ++size) {
        TavroDocument document;
        QVERIFY(loadPageFile(document, writeFile(full.left(size))));
        // A record counts from its first byte: size 16 already gives one character, 49 still one,
        // 50 two and 59 three.
        const int expected = size == 15 ? 0 : size <= 49 ? 1 : size <= 58 ? 2 : 3;
        QCOMPARE(document.count(), expected);
        if (expected > 0) {
            const TavroChar &first = document.at(0);
            QCOMPARE(first.kind(), int(TavroChar::Stroke));
            // Fields are kept whole or not at all. At size 41 the last coordinate lacks one byte
            // and both points are gone; at 42 both are there.
            QCOMPARE(first.referenceHeight(), size >= 21 ? 100 : 0);
            QCOMPARE(first.points().size(), size >= 42 ? 2 : 0);
            QCOMPARE(first.connections().size(), size >= 48 ? 2 : 0);
        }
    }
}

void tst_PageFile::randomBytesLoad()
{
    // Whatever follows a good header loads to some document, and the document saves again.
    QRandomGenerator random(20261220);
    for (int round = 0; round < 300; ++round) {
        QByteArray noise(int(random.bounded(1, 200)), Qt::Uninitialized);
        for (char &b : noise) {
            // Mostly markers and small values, so that records and fields actually occur.
            static const char alphabet[] = "HPCTSE\0\1\2\xff";
            // About one byte in three is drawn from all 256 values, the others from the alphabet.
            // The subtraction leaves out the literal's closing zero; the zero inside the alphabet
            // is a real entry.
            b = random.bounded(3) == 0 ? char(random.bounded(256))
                                       : alphabet[random.bounded(int(sizeof(alphabet)) - 1)];
        }
        TavroDocument document;
        QVERIFY(loadPageFile(document, writeFile(header() + noise)));
        // Each character needs at least its marker byte, so a page can never hold more characters
        // than there are bytes after the header.
        QVERIFY(document.count() <= noise.size());
        QVERIFY(savePageFile(document, m_dir->filePath(QStringLiteral("resaved.tavro"))));
    }
}

void tst_PageFile::saveFailureKeepsThePreviousFile()
{
    // A full disk, in a child process limited to a small file size: the save must report
    // the failure and the page file on disk must stay the earlier version.
    const QString path = m_dir->filePath(QStringLiteral("0.tavro"));
    TavroDocument small;
    small.insertAt(0, workedGlyph());
    QVERIFY(savePageFile(small, path));

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // By default this signal would kill the child on the first write past the limit. Ignored,
        // the write fails with an error that savePageFile can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = { 4096, 4096 };
        setrlimit(RLIMIT_FSIZE, &limit);
        TavroDocument big;
        // Each of these two-point records takes 34 bytes, so the page comes to about 68,000 bytes,
        // far over the limit of 4096.
        for (int i = 0; i < 2000; ++i) {
            big.insertAt(0, strokeGlyph(30, QPolygon({ QPoint(i, 0), QPoint(i, 30) })));
        }
        // Leaves at once, so the child neither carries on with the remaining tests nor flushes
        // output buffers inherited from the parent. Code 3 means the save reported failure, which
        // is what the parent expects; 0 means it claimed success.
        _exit(savePageFile(big, path) ? 0 : 3);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 3);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toHex(), workedExample().toHex());
    // No partly written file may stay beside the page.
    const QStringList left = QDir(m_dir->path()).entryList(QDir::Files);
    QCOMPARE(left, QStringList { QStringLiteral("0.tavro") });
}

namespace {

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives an empty array, which then fails the comparison with the
    // worked example.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void tst_PageFile::saveIntoUnwritableFolderFails()
{
    // A plain file where the folder should be, or further up the path: this holds for
    // root, whom no permission stops.
    const QString blocker = writeFile(QByteArray("not a folder"));
    QVERIFY(!savePageFile(TavroDocument(), blocker + QStringLiteral("/0.tavro")));
    QVERIFY(
        !savePageFile(TavroDocument(), blocker + QStringLiteral("/Applications/tavro/0.tavro")));
    QCOMPARE(QFileInfo(blocker).size(), qint64(12));

    const QString folder = m_dir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/0.tavro");
    TavroDocument page;
    page.insertAt(0, workedGlyph());
    QVERIFY(savePageFile(page, path));

    // A write the system refuses part-way, also for root: a file-size limit below the size
    // of the new page. Without the signal ignored, the limit would end this process.
    TavroDocument larger;
    // 100 records of 34 bytes with header and end marker make 3422 bytes, well over the 1024 set
    // below.
    for (int i = 0; i < 100; ++i) {
        larger.insertAt(0, workedGlyph());
    }
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    // Lowers only the soft limit. The hard one stays, so the process may raise the soft limit back
    // without privileges.
    limit.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool savedOverLimit = savePageFile(larger, path);
    // Limit and signal handler are restored before the result is checked, because a failing
    // QVERIFY returns at once and would leave later tests under the limit.
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY(!savedOverLimit);
    QCOMPARE(readFile(path).toHex(), workedExample().toHex());

    // A folder without write permission, where permissions bind.
    if (geteuid() != 0) {
        // Only the folder loses its write permission; the page file keeps its own. A save that
        // wrote straight into the existing file would therefore succeed and fail this test.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const bool saved = savePageFile(TavroDocument(), path);
        // Put back before the check for the same reason, and so that the temporary folder can be
        // removed.
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!saved);
        QCOMPARE(readFile(path).toHex(), workedExample().toHex());
    }
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would also
    // show up.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "0.tavro" });
}

// A loaded page keeps its glyphs' points in a few large blocks; every glyph must still behave
// as if it had an array of its own.
void tst_PageFile::loadedGlyphsKeepPointsOfTheirOwn()
{
    TavroDocument written;
    QList<QPolygon> expected;
    for (int i = 0; i < 3000; ++i) {
        // Sizes from none to more than fit in a block's small share, so some stand alone.
        QPolygon points;
        // Sizes run from 0 to 22 points, for example 1 for glyph 10, 8 for glyph 11 and 17 for
        // glyph 2999; glyph 1500 alone has 9012. The coordinates depend on both i and p, so points
        // taken from a neighbouring glyph would be noticed.
        for (int p = 0; p < (i * 7) % 23 + (i == 1500 ? 9000 : 0); ++p) {
            points.append(QPoint(i, p - i));
        }
        expected.append(points);
        // Inserts just before the end marker, so the glyph's index in the document equals its
        // index in expected.
        written.insertAt(written.count() - 1, strokeGlyph(30, points));
    }
    const QString path = m_dir->filePath(QStringLiteral("page.tavro"));
    QVERIFY(savePageFile(written, path));

    auto loaded = std::make_unique<TavroDocument>();
    QVERIFY(loadPageFile(*loaded, path));
    QCOMPARE(loaded->count(), written.count());

    // Changing a copy of one glyph's points leaves its neighbours and the glyph alone.
    QPolygon changed = loaded->at(10).points();
    // Needs at least one point, which glyph 10 has. Writing an element and then appending covers
    // both a change in place and growth beyond the loaded size.
    changed[0] = QPoint(-1, -1);
    changed.append(QPoint(5, 5));
    QCOMPARE(loaded->at(10).points(), expected.at(10));
    QCOMPARE(loaded->at(11).points(), expected.at(11));

    // Points taken out of the page outlive the page and every other glyph.
    const QPolygon kept = loaded->at(2999).points();
    const QPolygon alone = loaded->at(1500).points();
    // Destroys the whole document while kept and alone still refer to their points. One comes from
    // a small glyph and one from the oversized glyph, so both kinds of storage are tested.
    loaded.reset();
    QCOMPARE(kept, expected.at(2999));
    QCOMPARE(alone, expected.at(1500));
    QPolygon grown = kept;
    grown.append(QPoint(1, 2));
    grown.prepend(QPoint(3, 4));
    // After the prepend the original points start at index 1, and the middle part must equal them
    // exactly.
    QCOMPARE(grown.mid(1, kept.size()), expected.at(2999));

    // A glyph edited in place is saved with its new points and the rest as they were.
    TavroDocument again;
    QVERIFY(loadPageFile(again, path));
    TavroChar edited = again.at(7);
    edited.setStroke(changed, edited.connections());
    QVERIFY(again.removeAt(7));
    QVERIFY(again.insertAt(7, edited));
    QVERIFY(savePageFile(again, path));
    TavroDocument reread;
    QVERIFY(loadPageFile(reread, path));
    QCOMPARE(reread.at(7).points(), changed);
    // The neighbours on both sides are read back as well, since glyph 7 went from three points to
    // two and a wrong offset would show there first.
    QCOMPARE(reread.at(6).points(), expected.at(6));
    QCOMPARE(reread.at(8).points(), expected.at(8));
}

// Runs the slots without creating an application object, which none of these tests needs.
QTEST_APPLESS_MAIN(tst_PageFile)
#include "tst_pagefile.moc"
