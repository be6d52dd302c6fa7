// The real program, killed: tavro runs on a virtual X display (Xvfb), glyphs are written
// into it with the X test extension's mouse (xdotool), and 3 s later it is killed with
// SIGKILL, which no program can catch. Every glyph must be in the page file all the same,
// and the lock the killed program held must not keep the next start from the pages.
// Ended by SIGTERM or SIGHUP, or by the loss of its display, a moment after a glyph was
// committed (before the autosave would have written it), it saves the glyph and leaves
// no lock behind.

#include "pagefolderlock.h"
#include "pagestore.h"
#include "tavrodocument.h"
#include "xvfbtesting.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

const int Glyphs = 3;

// Runs xdotool with the arguments; false when it failed. Its standard output goes to output.
bool xdotool(const QString &display, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("xdotool %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
        return false;
    }
    if (output) {
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }
    return true;
}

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
    void endedProgramSavesTheLastGlyph_data();
    void endedProgramSavesTheLastGlyph();
};

namespace {

// tavro on a display of its own with a fresh HOME, and the mouse that writes into it.
class RunningTavro
{
public:
    bool start()
    {
        for (const char *tool : { "Xvfb", "xdotool" }) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                qWarning("%s is missing: run scripts/install-deps.sh", tool);
                return false;
            }
        }
        if (!m_home.isValid() || !m_display.start(false)) {
            qWarning("Xvfb did not start");
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // On the X display, as a user runs it: not on the tests' offscreen platform.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("DISPLAY"), m_display.display());
        environment.insert(QStringLiteral("HOME"), m_home.path());
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(QStringLiteral(TAVRO_PATH), QStringList());
        if (!m_program.waitForStarted(10000)) {
            return false;
        }
        QString windows;
        if (!xdotool(m_display.display(),
                     { QStringLiteral("search"), QStringLiteral("--sync"),
                       QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^Tavro") },
                     &windows)) {
            return false;
        }
        m_window = windows.section(QLatin1Char('\n'), 0, 0);
        return !m_window.isEmpty();
    }

    // Glyph number i: one stroke with the button held. The page fills the window below its
    // tool bars and tabs; the glyph's commit timer (500 ms) starts at the release.
    bool writeGlyph(int i)
    {
        const int x = 80 + i * 60;
        QStringList stroke {
            QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
            QString::number(x),          QStringLiteral("300"),      QStringLiteral("mousedown"),
            QStringLiteral("1")
        };
        for (const QPoint &step : { QPoint(6, 20), QPoint(12, 40), QPoint(24, 30) }) {
            stroke << QStringLiteral("mousemove") << QStringLiteral("--window") << m_window
                   << QString::number(x + step.x()) << QString::number(300 + step.y());
        }
        stroke << QStringLiteral("mouseup") << QStringLiteral("1");
        return xdotool(m_display.display(), stroke);
    }

    QProcess &program() { return m_program; }
    XvfbDesktop &display() { return m_display; }
    PageStore store() const { return PageStore(m_home.path()); }

    // The glyphs in page 0's file; -1 when it is not a whole page file.
    int glyphsInPage() const
    {
        TavroDocument page;
        const PageReadResult read = PageStore::loadFile(store().pagePath(0), page);
        if (read.status != PageReadResult::Complete || !page.at(page.count() - 1).isEndMarker()) {
            return -1;
        }
        int glyphs = 0;
        for (const TavroChar &c : page.characters()) {
            glyphs += c.kind() == TavroChar::Stroke ? 1 : 0;
        }
        return glyphs;
    }

    bool hasLockFile() const
    {
        return QFileInfo::exists(store().pageFolder() + QStringLiteral("/tavro.lock"));
    }

private:
    QTemporaryDir m_home;
    XvfbDesktop m_display;
    QProcess m_program;
    const KillAtEnd m_killAtEnd { m_program };
    QString m_window;
};

} // namespace

void tst_Crash::killedProgramKeepsEveryGlyph()
{
    RunningTavro tavro;
    QVERIFY(tavro.start());
    for (int i = 0; i < Glyphs; ++i) {
        QVERIFY(tavro.writeGlyph(i));
        QThread::msleep(700);
    }
    QThread::msleep(3000);
    QProcess &program = tavro.program();
    QCOMPARE(program.state(), QProcess::Running);
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(tavro.glyphsInPage(), Glyphs);

    // The killed program's lock is stale: the next start takes the pages over.
    QVERIFY(tavro.hasLockFile());
    PageFolderLock lock(tavro.store().pageFolder());
    QCOMPARE(lock.take(), PageFolderLock::Taken);
}

void tst_Crash::endedProgramSavesTheLastGlyph_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("SIGTERM") << int(SIGTERM) << 128 + SIGTERM;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 128 + SIGHUP;
    // The X server goes: Qt's xcb plugin ends the program with exit(1).
    QTest::newRow("display lost") << 0 << 1;
}

void tst_Crash::endedProgramSavesTheLastGlyph()
{
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);
    RunningTavro tavro;
    QVERIFY(tavro.start());
    QVERIFY(tavro.writeGlyph(0));
    // Committed 0.5 s after the release; the autosave would write it a second after that.
    QThread::msleep(750);
    QProcess &program = tavro.program();
    QCOMPARE(program.state(), QProcess::Running);
    if (signalNumber != 0) {
        ::kill(pid_t(program.processId()), signalNumber);
    } else {
        tavro.display().kill();
    }
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QCOMPARE(tavro.glyphsInPage(), 1);
    QVERIFY(!tavro.hasLockFile());
}

QTEST_GUILESS_MAIN(tst_Crash)
#include "tst_crash.moc"
