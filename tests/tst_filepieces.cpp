// A stretch of a file read in pieces on several threads: every byte where it belongs, pieces
// past the file's end short or empty, failures in the system's words, and nothing written
// once the stretch is finished.

#include "filepieces.h"
#include "taskqueue.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Bytes that tell their own offset, so a piece put in the wrong place shows.
QByteArray numberedBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        // The i / 251 term keeps the pattern from repeating every 256 bytes, which would hide a
        // swap of pieces whose sizes are multiples of 256: offset 0 holds 0, offset 4096 holds 16
        // and offset 65536 holds 5.
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}

// Owns a descriptor for one scope, so a check that fails and returns early still closes it. A
// failed open leaves -1, which the destructor skips; callers check fd() first.
class OpenFile
{
public:
    explicit OpenFile(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~OpenFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int fd() const { return m_fd; }

private:
    const int m_fd;
};

// Fills the buffers beforehand, so that a byte nobody should have written can be recognised
// afterwards.
const char Untouched = '\x5a';

} // namespace

class tst_FilePieces : public QObject
{
    Q_OBJECT

private slots:
    void piecesLandWhereTheyBelong_data();
    void piecesLandWhereTheyBelong();
    void finishedPiecesAreNeverRead();
    void failedReadGivesTheSystemsWords();
};

void tst_FilePieces::piecesLandWhereTheyBelong_data()
{
    QTest::addColumn<qsizetype>("fileSize");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<qsizetype>("pieceBytes");
    QTest::addColumn<bool>("helped");

    // The casts are needed: QTest insists that each value has exactly its column's type.
    QTest::newRow("whole pieces, helped")
        << qsizetype(1 << 20) << qint64(0) << qsizetype(1 << 20) << qsizetype(128 * 1024) << true;
    // Five pieces: four of 65536 bytes and a last one of 37863.
    QTest::newRow("a short last piece, from an offset")
        << qsizetype(1 << 20) << qint64(1001) << qsizetype(300007) << qsizetype(65536) << true;
    QTest::newRow("all on the taking thread")
        << qsizetype(500000) << qint64(3) << qsizetype(400000) << qsizetype(4096) << false;
    // The file ends inside the third piece: it comes short, and those after it empty.
    QTest::newRow("past the file's end")
        << qsizetype(300000) << qint64(100000) << qsizetype(400000) << qsizetype(65536) << true;
    // No pieces at all, so the loop over them is skipped and just the guard byte is checked.
    QTest::newRow("nothing to read")
        << qsizetype(10) << qint64(0) << qsizetype(0) << qsizetype(65536) << true;
}

void tst_FilePieces::piecesLandWhereTheyBelong()
{
    QFETCH(qsizetype, fileSize);
    QFETCH(qint64, offset);
    QFETCH(qsizetype, length);
    QFETCH(qsizetype, pieceBytes);
    QFETCH(bool, helped);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bytes"));
    const QByteArray bytes = numberedBytes(fileSize);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    // Closing flushes QFile's buffer, so the descriptor opened next sees all the bytes.
    out.close();
    const OpenFile file(path);
    QVERIFY(file.fd() >= 0);

    // One byte more than the stretch, as a guard against writing past its end; it also keeps the
    // buffer from being empty when length is 0.
    std::vector<char> into(size_t(length) + 1, Untouched);
    TaskQueue helpers;
    FilePieces pieces(file.fd(), into.data(), offset, length, pieceBytes);
    QCOMPARE(pieces.count(), int((length + pieceBytes - 1) / pieceBytes));
    if (helped) {
        pieces.offer([&helpers](std::function<void()> task) { helpers.add(std::move(task)); });
    }
    // How much of the stretch the file really holds. With 300000 bytes, offset 100000 and length
    // 400000 that is 200000: the piece at index 3 starts at 196608 and gets 3392 bytes, and
    // indexes 4 to 6 get 0.
    const qsizetype inFile = qMax(qsizetype(0), qMin(length, fileSize - qsizetype(offset)));
    for (int i = 0; i < pieces.count(); ++i) {
        const qsizetype from = qsizetype(i) * pieceBytes;
        const FilePieces::Piece piece = pieces.take(i);
        QVERIFY(piece.error.isEmpty());
        QCOMPARE(piece.got, qBound(qsizetype(0), inFile - from, pieces.sizeOf(i)));
        // An empty piece may start beyond the end of bytes, where sliced() must not be called.
        if (piece.got > 0) {
            QCOMPARE(QByteArrayView(into.data() + from, piece.got),
                     QByteArrayView(bytes).sliced(offset + from, piece.got));
        }
    }
    pieces.finish();
    // The guard byte is read after the helpers are done, so a late write by one of them would
    // show.
    helpers.wait();
    QCOMPARE(into.back(), Untouched);
}

void tst_FilePieces::finishedPiecesAreNeverRead()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bytes"));
    const QByteArray bytes = numberedBytes(64 * 4096);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    const OpenFile file(path);

    // The tasks are kept, not run, until the stretch is finished: then they find nothing
    // left to read.
    std::vector<std::function<void()>> offered;
    std::vector<char> into(bytes.size(), Untouched);
    {
        // The inner scope destroys the pieces before the kept tasks run, so a task must be able to
        // outlive the object that offered it.
        FilePieces pieces(file.fd(), into.data(), 0, bytes.size(), 4096);
        pieces.offer(
            [&offered](std::function<void()> task) { offered.push_back(std::move(task)); });
        // One task fewer than there are pieces: 63 for these 64.
        QCOMPARE(int(offered.size()), pieces.count() - 1);
        // No task has run yet, so take() has to read this piece on the calling thread.
        QCOMPARE(pieces.take(0).got, qint64(4096));
        pieces.finish();
    }
    for (const std::function<void()> &task : offered) {
        task();
    }
    QCOMPARE(QByteArrayView(into.data(), 4096), QByteArrayView(bytes).first(4096));
    // A task that still read its piece would replace the filler with numbered bytes, beginning
    // with 16 at offset 4096.
    QVERIFY(std::all_of(into.begin() + 4096, into.end(), [](char c) { return c == Untouched; }));
}

void tst_FilePieces::failedReadGivesTheSystemsWords()
{
    // A folder opens for reading, but reading it fails.
    QTemporaryDir folder;
    const OpenFile directory(folder.path());
    QVERIFY(directory.fd() >= 0);
    std::vector<char> into(8192, Untouched);
    FilePieces pieces(directory.fd(), into.data(), 0, qsizetype(into.size()), 4096);
    for (int i = 0; i < pieces.count(); ++i) {
        const FilePieces::Piece piece = pieces.take(i);
        // -1 sets a failed read apart from the 0 of a piece past the file's end, and both pieces
        // must report it.
        QCOMPARE(piece.got, qint64(-1));
        QVERIFY2(piece.error.contains(QLatin1String("directory"), Qt::CaseInsensitive),
                 qPrintable(piece.error));
    }
}

QTEST_GUILESS_MAIN(tst_FilePieces)
#include "tst_filepieces.moc"
