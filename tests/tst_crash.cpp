// The real program, killed: tavro runs on a virtual X display (Xvfb), glyphs are written
// into it with the X test extension's mouse (xdotool), and 3 s later it is killed with
// SIGKILL, which no program can catch. Every glyph must be in the page file all the same,
// and the lock the killed program held must not keep the next start from the pages.

#include "pagefolderlock.h"
#include "pagestore.h"
#include "tavrodocument.h"
#include "xvfbtesting.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

const int Glyphs = 3;

// Kills the program when the test ends early, so that no window outlives it.
class KillAtEnd
{
public:
    explicit KillAtEnd(QProcess &process)
        : m_process(process)
    {
    }
    ~KillAtEnd()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess &m_process;
};

} // namespace

class tst_Crash : public QObject
{
    Q_OBJECT

private slots:
    void killedProgramKeepsEveryGlyph();
};

void tst_Crash::killedProgramKeepsEveryGlyph()
{
    const QStringList missing = XvfbDesktop::missingTools();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 missing: run scripts/install-deps.sh")
                            .arg(missing.join(QStringLiteral(", ")))));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The mouse alone drives it: no window manager needed.
    XvfbDesktop display;
    QVERIFY2(display.start(false), "Xvfb did not start");

    QProcess program;
    QProcessEnvironment environment = display.environment();
    environment.insert(QStringLiteral("HOME"), home.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TAVRO_PATH), QStringList());
    QVERIFY(program.waitForStarted(10000));
    const KillAtEnd killAtEnd(program);

    const QString window = display.waitForWindow(QStringLiteral("^Tavro"));
    QVERIFY2(!window.isEmpty(), "the window never showed");
    // The page fills the window below its tool bars and tabs; each glyph is one stroke with
    // the button held, and its commit timer (500 ms) runs out before the next one.
    for (int i = 0; i < Glyphs; ++i) {
        const int x = 80 + i * 60;
        QStringList stroke {
            QStringLiteral("mousemove"), QStringLiteral("--window"), window,
            QString::number(x),          QStringLiteral("300"),      QStringLiteral("mousedown"),
            QStringLiteral("1")
        };
        for (const QPoint &step : { QPoint(6, 20), QPoint(12, 40), QPoint(24, 30) }) {
            stroke << QStringLiteral("mousemove") << QStringLiteral("--window") << window
                   << QString::number(x + step.x()) << QString::number(300 + step.y());
        }
        stroke << QStringLiteral("mouseup") << QStringLiteral("1");
        QVERIFY(display.xdotool(stroke));
        QThread::msleep(700);
    }
    QThread::msleep(3000);
    QCOMPARE(program.state(), QProcess::Running);
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);

    const PageStore store(home.path());
    TavroDocument page;
    const PageReadResult read = PageStore::loadFile(store.pagePath(0), page);
    QCOMPARE(read.status, PageReadResult::Complete);
    int glyphs = 0;
    for (const TavroChar &c : page.characters()) {
        glyphs += c.kind() == TavroChar::Stroke ? 1 : 0;
    }
    QCOMPARE(glyphs, Glyphs);
    QVERIFY(page.at(page.count() - 1).isEndMarker());

    // The killed program's lock is stale: the next start takes the pages over.
    QVERIFY(QFileInfo::exists(store.pageFolder() + QStringLiteral("/tavro.lock")));
    PageFolderLock lock(store.pageFolder());
    QCOMPARE(lock.take(), PageFolderLock::Taken);
}

QTEST_GUILESS_MAIN(tst_Crash)
#include "tst_crash.moc"
