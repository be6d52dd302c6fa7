// The real program, killed: tavro runs on a virtual X display (Xvfb), glyphs are written
// into it with the X test extension's mouse (xdotool), and 3 s later it is killed with
// SIGKILL, which no program can catch. Every glyph must be in the page file all the same,
// and the lock the killed program held must not keep the next start from the pages.

#include "pagefolderlock.h"
#include "pagestore.h"
#include "tavrodocument.h"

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

// A virtual X display of its own, on the first free number from 90 on; ended with the test.
class VirtualDisplay
{
public:
    bool start()
    {
        for (int number = 90; number < 190; ++number) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
                || QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
                continue;
            }
            m_name = QStringLiteral(":%1").arg(number);
            m_server.start(QStringLiteral("Xvfb"),
                           { m_name, QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp") });
            if (!m_server.waitForStarted(5000)) {
                return false;
            }
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            for (int wait = 0; wait < 100 && m_server.state() == QProcess::Running; ++wait) {
                if (QFileInfo::exists(socket)) {
                    return true;
                }
                QThread::msleep(50);
            }
            m_server.kill();
            m_server.waitForFinished();
        }
        return false;
    }

    ~VirtualDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
    }

    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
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
    for (const char *tool : { "Xvfb", "xdotool" }) {
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing: run scripts/install-deps.sh")
                                .arg(QLatin1String(tool))));
    }
    QTemporaryDir home;
    QVERIFY(home.isValid());
    VirtualDisplay display;
    QVERIFY2(display.start(), "Xvfb did not start");

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // On the X display, as a user runs it: not on the tests' offscreen platform.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("HOME"), home.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TAVRO_PATH), QStringList());
    QVERIFY(program.waitForStarted(10000));
    const KillAtEnd killAtEnd(program);

    QString windows;
    QVERIFY(xdotool(display.name(),
                    { QStringLiteral("search"), QStringLiteral("--sync"),
                      QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^Tavro") },
                    &windows));
    const QString window = windows.section(QLatin1Char('\n'), 0, 0);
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
        QVERIFY(xdotool(display.name(), stroke));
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
