// The real tavro's command line: the options that print and exit need no display, usage
// errors exit 2, and --home DIR keeps the pages and their lock under DIR.

#include "tavrocommandline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// What one finished run left behind. The exit code stays -1 unless the program ended normally in
// time, so a crash, a hang or a failed start matches neither the 0 nor the 2 that the rows expect.
struct Run
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs tavro with no display at all to its end.
Run runTavro(const QStringList &arguments, const QString &home)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: an offscreen setting inherited from the caller would otherwise let
    // a run pass that does need a display.
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" }) {
        environment.remove(QLatin1String(name));
    }
    environment.insert(QStringLiteral("HOME"), home);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TAVRO_PATH), arguments);
    Run run;
    // False after ten seconds, or if the program could not start. A program still running is
    // killed when the QProcess goes out of scope.
    if (program.waitForFinished(10000) && program.exitStatus() == QProcess::NormalExit) {
        run.exitCode = program.exitCode();
    }
    run.output = program.readAllStandardOutput();
    run.errors = program.readAllStandardError();
    return run;
}

// Polls for up to about ten seconds, 200 rounds of 50 ms, until the file begins with the given
// bytes. A file that exists but is still empty or half written counts as not there yet.
bool waitForFile(const QString &path, const QByteArray &start)
{
    for (int i = 0; i < 200; ++i) {
        // Opened afresh each round, so a file created or replaced between two rounds is seen.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().startsWith(start)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace

class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void printsOrRefuses_data();
    void printsOrRefuses();
    void homeOptionKeepsANotebookOfItsOwn();
};

void tst_CommandLine::printsOrRefuses_data()
{
    // The names and types here must match the QFETCH lines in printsOrRefuses(), which Qt Test
    // runs once for each row.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    const QByteArray usage = TavroCommandLine::usage().toUtf8();
    const QByteArray version = TavroCommandLine::versionText().toUtf8();
    const QByteArray hint("Try 'tavro --help' for more information.\n");
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << 0 << usage
                            << QByteArray();
    // Help wins over the folder: this row expects exit code 0 and no complaint about /nowhere.
    QTest::newRow("-h after --home")
        << QStringList { QStringLiteral("--home"), QStringLiteral("/nowhere"),
                         QStringLiteral("-h") }
        << 0 << usage << QByteArray();
    QTest::newRow("--version") << QStringList { QStringLiteral("--version") } << 0 << version
                               << QByteArray();
    QTest::newRow("unknown option")
        << QStringList { QStringLiteral("--bogus") } << 2 << QByteArray()
        << QByteArray("tavro: unknown option --bogus\n" + hint);
    QTest::newRow("an argument") << QStringList { QStringLiteral("0.tavro") } << 2 << QByteArray()
                                 << QByteArray("tavro: unexpected argument 0.tavro\n" + hint);
    QTest::newRow("--home without a folder")
        << QStringList { QStringLiteral("--home") } << 2 << QByteArray()
        << QByteArray("tavro: --home needs a folder\n" + hint);
    QTest::newRow("--home= empty") << QStringList { QStringLiteral("--home=") } << 2 << QByteArray()
                                   << QByteArray("tavro: --home needs a folder\n" + hint);
    // The one refusal without the hint, since the command line itself is well formed.
    QTest::newRow("--home of no folder")
        << QStringList { QStringLiteral("--home"), QStringLiteral("/nowhere/at/all") } << 2
        << QByteArray() << QByteArray("tavro: --home /nowhere/at/all: no such folder\n");
}

void tst_CommandLine::printsOrRefuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const Run run = runTavro(arguments, home.path());
    // Compared first, so a run that timed out shows up as -1 rather than as a puzzling difference
    // in output.
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.output, output);
    QCOMPARE(run.errors, errors);
    // Nothing was made in the home folder.
    QVERIFY(QDir(home.path()).isEmpty());
}

void tst_CommandLine::homeOptionKeepsANotebookOfItsOwn()
{
    // Declared before the processes and the guard, so these folders are removed last, once both
    // programs have been stopped.
    QTemporaryDir home;
    QTemporaryDir notebook;
    QVERIFY(home.isValid() && notebook.isValid());
    // Returns once the process has started, which is before it has taken its lock; callers wait
    // for the lock file themselves.
    const auto start = [&home](QProcess &program, const QStringList &arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A relative folder is taken from where the program starts.
        program.setWorkingDirectory(QFileInfo(home.path()).absolutePath());
        program.start(QStringLiteral(TAVRO_PATH), arguments);
        return program.waitForStarted(10000);
    };
    QProcess inNotebook;
    QProcess inHome;
    // A failed QVERIFY returns from the test at once, so the programs are stopped here on every
    // way out, even if the second was not started.
    const auto stop = qScopeGuard([&] {
        for (QProcess *program : { &inNotebook, &inHome }) {
            program->kill();
            program->waitForFinished();
        }
    });
    // With home at /tmp/a and the notebook at /tmp/b, the argument is just "b", resolved against
    // the working directory /tmp.
    QVERIFY(
        start(inNotebook,
              { QStringLiteral("--home"),
                QDir(QFileInfo(home.path()).absolutePath()).relativeFilePath(notebook.path()) }));
    const QString notebookLock = notebook.path() + QStringLiteral("/Applications/tavro/tavro.lock");
    // The newline closes the number: process 123 looks for "123\n", which a lock reading "1234\n"
    // does not match.
    QVERIFY2(waitForFile(notebookLock, QByteArray::number(inNotebook.processId()) + '\n'),
             "the notebook's lock was never taken");
    // Must come before the second start, which fills the home folder.
    QVERIFY(QDir(home.path()).isEmpty());

    // The home folder is another set of pages with its own lock: a second window opens on it.
    QVERIFY(start(inHome, {}));
    const QString homeLock = home.path() + QStringLiteral("/Applications/tavro/tavro.lock");
    QVERIFY2(waitForFile(homeLock, QByteArray::number(inHome.processId()) + '\n'),
             "the home folder's lock was never taken");
    QCOMPARE(inNotebook.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
