// When and how a memo reaches its file: the file's own form kept through an edit, no
// rewrite without one, typed text saved while the dialog is still open, and failures told
// in the system's words without a box per attempt.

#include "tavro.h"
#include "tavromemo.h"
#include "tavropaths.h"
#include "windowtesting.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace windowtesting;

namespace {

// The memo's waits, a tenth of the program's: an edit is written 100 ms after the last
// keystroke, and no later than 200 ms after the first one not yet written.
const TavroMemo::Timing Fast { 100, 200 };

// The inode and change time of a file: a rewrite through a new file changes the inode.
QPair<quint64, qint64> identity(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return { 0, 0 };
    }
    return { quint64(info.st_ino),
             qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec };
}

// Makes every write of more than a few bytes fail, as a full disk does, for one test.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = { bytes, m_old.rlim_max };
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old {};
    sighandler_t m_oldHandler = SIG_DFL;
};

} // namespace

class tst_MemoSave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void editKeepsTheFileForm_data();
    void editKeepsTheFileForm();
    void uneditedMemoIsNotRewritten();
    void typedTextReachesTheFileWhileOpen();
    void steadyTypingIsSavedWithinTwoSeconds();
    void failingAutosaveShowsInTheTitle();
    void unwritableMemoAsksOnlyWhenEdited_data();
    void unwritableMemoAsksOnlyWhenEdited();
    void tooLargeMemoSaysSo();

private:
    TavroMemo *openMemo(int pageNumber);
    // Runs the memo dialog of the current page from the window; action runs in it while it
    // is open, and the dialog is closed with Escape after it.
    void runMemo(const std::function<void(TavroMemo *)> &action);

    std::unique_ptr<TemporaryHome> m_home;
    TavroDocument m_document;
    std::unique_ptr<TavroMemo> m_memo;
    std::unique_ptr<Tavro> m_window;
    std::unique_ptr<QObject> m_watchers;
};

void tst_MemoSave::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    m_watchers = std::make_unique<QObject>();
}

void tst_MemoSave::cleanup()
{
    m_memo.reset();
    m_window.reset();
    m_watchers.reset();
    m_home.reset();
}

TavroMemo *tst_MemoSave::openMemo(int pageNumber)
{
    m_memo = std::make_unique<TavroMemo>(nullptr, nullptr, pageNumber, &m_document, 16);
    m_memo->setTiming(Fast);
    m_memo->resize(400, 500);
    m_memo->open();
    return m_memo.get();
}

void tst_MemoSave::runMemo(const std::function<void(TavroMemo *)> &action)
{
    m_window = std::make_unique<Tavro>();
    m_window->memoAction().setTiming(Fast);
    m_window->resize(480, 640);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    runMemoDialog(*m_window, m_watchers.get(), action);
}

void tst_MemoSave::editKeepsTheFileForm_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("file");
    // What the file holds after "!" is typed at the end of the memo.
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("no file yet") << false << QByteArray() << QByteArray("!");
    QTest::newRow("LF, last line end")
        << true << QByteArray("one\ntwo\n") << QByteArray("one\ntwo!\n");
    QTest::newRow("LF, none after the last line")
        << true << QByteArray("one\ntwo") << QByteArray("one\ntwo!");
    QTest::newRow("CR LF, last line end")
        << true << QByteArray("one\r\ntwo\r\n") << QByteArray("one\r\ntwo!\r\n");
    QTest::newRow("CR LF, none after the last line")
        << true << QByteArray("one\r\n\r\ntwo") << QByteArray("one\r\n\r\ntwo!");
    // The first line end sets the form of all.
    QTest::newRow("mixed line ends")
        << true << QByteArray("a\r\nb\nc") << QByteArray("a\r\nb\r\nc!");
    QTest::newRow("byte order mark")
        << true << QByteArray("\xef\xbb\xbfone\n") << QByteArray("\xef\xbb\xbfone!\n");
    QTest::newRow("only a line end") << true << QByteArray("\r\n") << QByteArray("!\r\n");
    // Characters the edit did not touch go back as they came.
    QTest::newRow("CR line ends") << true << QByteArray("one\rtwo\r") << QByteArray("one\rtwo!\r");
    QTest::newRow("no-break space") << true << QByteArray("a\xc2\xa0") + "b\n"
                                    << QByteArray("a\xc2\xa0") + "b!\n";
    QTest::newRow("line separator U+2028") << true << QByteArray("a\xe2\x80\xa8") + "b\n"
                                           << QByteArray("a\xe2\x80\xa8") + "b!\n";
}

void tst_MemoSave::editKeepsTheFileForm()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, written);
    if (exists) {
        writeFile(memoPath(0), file);
    }
    TavroMemo *memo = openMemo(0);
    QVERIFY(QTest::qWaitForWindowExposed(memo));
    memo->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo->editor(), QStringLiteral("!"));
    memo->close();
    QCOMPARE(readFile(memoPath(0)), written);
    // Closing wrote it; the dialog's end does not write again.
    const auto written1 = identity(memoPath(0));
    m_memo.reset();
    QCOMPARE(identity(memoPath(0)), written1);
}

// Opened from the window, left open for longer than the autosave takes, and closed: a memo
// that was not edited keeps its file, not only its bytes.
void tst_MemoSave::uneditedMemoIsNotRewritten()
{
    const QByteArray file("first line\r\nsecond line");
    writeFile(memoPath(0), file);
    const auto before = identity(memoPath(0));

    runMemo([](TavroMemo *memo) {
        QCOMPARE(memo->editor()->toPlainText(), QStringLiteral("first line\nsecond line"));
        QTest::qWait(Fast.latest + 300);
    });

    QCOMPARE(readFile(memoPath(0)), file);
    QCOMPARE(identity(memoPath(0)), before);
}

void tst_MemoSave::typedTextReachesTheFileWhileOpen()
{
    writeFile(memoPath(0), "old\r\n");
    runMemo([](TavroMemo *memo) {
        memo->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo->editor(), QStringLiteral("typed"));
        QTRY_COMPARE_WITH_TIMEOUT(readFile(memoPath(0)), QByteArray("oldtyped\r\n"), 2500);
        QCOMPARE(QApplication::activeModalWidget(), memo);
        // The autosave keeps the dialog's title.
        QCOMPARE(memo->windowTitle(), QStringLiteral("Memo — page 0"));
        QTest::keyClicks(memo->editor(), QStringLiteral(" more"));
    });
    // The close writes what the autosave had not yet.
    QCOMPARE(readFile(memoPath(0)), QByteArray("oldtyped more\r\n"));
    QCOMPARE(QDir(memoFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList { "tavro_0.txt" });
}

// A keystroke every 20 ms never leaves the pause the autosave waits for, yet the text
// reaches the file.
void tst_MemoSave::steadyTypingIsSavedWithinTwoSeconds()
{
    runMemo([](TavroMemo *memo) {
        QElapsedTimer clock;
        clock.start();
        bool saved = false;
        while (clock.elapsed() < Fast.latest + 500) {
            QTest::keyClicks(memo->editor(), QStringLiteral("x"));
            QTest::qWait(Fast.delay / 5);
            if (!readFile(memoPath(0)).isEmpty()) {
                saved = true;
                break;
            }
        }
        QVERIFY2(saved, "nothing reached the file while the typing went on");
    });
}

void tst_MemoSave::failingAutosaveShowsInTheTitle()
{
    writeFile(m_home->filePath(QStringLiteral("Documents")), "in the way");
    int boxes = 0;
    runMemo([this, &boxes](TavroMemo *memo) {
        // Counts every box that opens while the memo is being typed into.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [memo, &boxes] {
            if (QApplication::activeModalWidget() != memo) {
                ++boxes;
            }
        });
        watch.start(20);
        QTest::keyClicks(memo->editor(), QStringLiteral("lost?"));
        QTRY_VERIFY_WITH_TIMEOUT(memo->windowTitle().contains(QLatin1String("not saved")), 2500);
        QVERIFY2(memo->windowTitle().contains(QLatin1String("could not be made")),
                 qPrintable(memo->windowTitle()));
        QTest::qWait(Fast.latest);
        watch.stop();
        // Escape then asks once: Ok closes the dialog anyway.
        whenModal<QMessageBox>(m_watchers.get(),
                               [](QMessageBox *box) { box->button(QMessageBox::Ok)->click(); });
    });
    QCOMPARE(boxes, 0);
    QCOMPARE(readFile(m_home->filePath(QStringLiteral("Documents"))), QByteArray("in the way"));
}

void tst_MemoSave::unwritableMemoAsksOnlyWhenEdited_data()
{
    // A limit on file sizes fails the write as a full disk does, also for root; a memo file
    // without write permission binds only a user who is not root.
    QTest::addColumn<bool>("permission");
    QTest::newRow("writes fail") << false;
    QTest::newRow("no write permission") << true;
}

void tst_MemoSave::unwritableMemoAsksOnlyWhenEdited()
{
    QFETCH(bool, permission);
    if (permission && geteuid() == 0) {
        QSKIP("root may write any file; the other row fails the write for root");
    }
    const QByteArray file("a memo that stays\r\n");
    writeFile(memoPath(0), file);
    if (permission) {
        QVERIFY(QFile::setPermissions(memoPath(0), QFileDevice::ReadOwner));
    }
    std::unique_ptr<FileSizeLimit> limit;
    if (!permission) {
        limit = std::make_unique<FileSizeLimit>(4);
    }

    TavroMemo *memo = nullptr;
    {
        BoxAnswer none(BoxAnswer::Ok);
        memo = openMemo(0);
        QVERIFY(QTest::qWaitForWindowExposed(memo));
        memo->close();
        QVERIFY(!memo->isVisible());
        m_memo.reset();
        QCOMPARE(none.count(), 0);
        QCOMPARE(readFile(memoPath(0)), file);
    }

    // Edited, the close asks, in the system's words, and Ok lets it go.
    BoxAnswer asked(BoxAnswer::Ok);
    memo = openMemo(0);
    QVERIFY(QTest::qWaitForWindowExposed(memo));
    QTest::keyClicks(memo->editor(), QStringLiteral("edit "));
    memo->close();
    QCOMPARE(asked.count(), 1);
    QVERIFY(!memo->isVisible());
    const QString words
        = permission ? QStringLiteral("not writable") : QString::fromLocal8Bit(strerror(EFBIG));
    QVERIFY2(asked.text().contains(words), qPrintable(asked.text()));
    QVERIFY(!asked.text().contains(QLatin1String("canceled")));
    limit.reset();
    QCOMPARE(readFile(memoPath(0)), file);
}

void tst_MemoSave::tooLargeMemoSaysSo()
{
    const QByteArray file(TavroMemo::MaximumFileSize + 1, 'x');
    writeFile(memoPath(0), file);
    TavroMemo *memo = openMemo(0);
    QVERIFY(memo->editor()->isReadOnly());
    QVERIFY2(memo->editor()->placeholderText().contains(QLatin1String("too large to edit")),
             qPrintable(memo->editor()->placeholderText()));
    memo->close();
    QCOMPARE(readFile(memoPath(0)), file);
}

QTEST_MAIN(tst_MemoSave)
#include "tst_memosave.moc"
