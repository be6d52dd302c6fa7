// cmake --install into a DESTDIR: the programs, the menu entry and its icon land in the
// standard places, and nothing else is installed.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs a real install into a temporary directory and then inspects what arrived there. The single
// test passes through three child processes, started by one helper that reports success as a bool
// and can hand back the printed text: cmake fills the tree, the installed program prints its
// version, and a validator reads the menu entry. The install has to come first, because the later
// checks read the tree it leaves behind.
bool run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
         QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(env);
    // Puts standard error into the same stream as standard output, so the one readAll() below
    // catches error messages too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The limit is 120000 ms, two minutes. The exit status is tested before the exit code because
    // the code means nothing after a crash.
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    const QByteArray printed = process.readAll();
    if (!ok) {
        qWarning("%s failed: %s", qPrintable(program), printed.constData());
    }
    if (output) {
        *output = printed;
    }
    return ok;
}

} // namespace

class tst_Install : public QObject
{
    Q_OBJECT

private slots:
    void installsIntoTheStandardPlaces();
};

void tst_Install::installsIntoTheStandardPlaces()
{
    QTemporaryDir destination;
    QVERIFY(destination.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DESTDIR goes in front of the prefix, so with /usr a program lands in <destination>/usr/bin
    // and the real /usr stays untouched.
    environment.insert(QStringLiteral("DESTDIR"), destination.path());
    QVERIFY(run(QStringLiteral(CMAKE_COMMAND),
                { QStringLiteral("--install"), QStringLiteral(TAVRO_BUILD_DIR),
                  QStringLiteral("--prefix"), QStringLiteral("/usr") },
                environment));

    QStringList installed;
    // Hidden and System bring in dot files and dangling links as well. Directories are not listed,
    // so an empty one goes unnoticed.
    QDirIterator files(destination.path(), QDir::Files | QDir::System | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        installed << QDir(destination.path()).relativeFilePath(files.next());
    }
    // The iterator promises no order, so the list is sorted to be comparable; the expected list
    // must be kept in the same order.
    installed.sort();
    qInfo("installed: %s", qPrintable(installed.join(QStringLiteral(", "))));
    const QStringList expected = {
        QStringLiteral("usr/bin/tavro"),
        QStringLiteral("usr/bin/tavro-export"),
        QStringLiteral("usr/bin/tavro-find"),
        QStringLiteral("usr/share/applications/tavro.desktop"),
        QStringLiteral("usr/share/icons/hicolor/scalable/apps/tavro.svg"),
    };
    QCOMPARE(installed, expected);

    const QString root = destination.path() + QStringLiteral("/usr");
    for (const QString &program :
         { QStringLiteral("tavro"), QStringLiteral("tavro-export"), QStringLiteral("tavro-find") }) {
        QVERIFY(QFileInfo(root + QStringLiteral("/bin/") + program).isExecutable());
    }
    QByteArray version;
    QVERIFY(run(root + QStringLiteral("/bin/tavro"), { QStringLiteral("--version") },
                QProcessEnvironment::systemEnvironment(), &version));
    QVERIFY(version.startsWith("tavro "));

    // The entry starts the installed program by name and shows the installed icon.
    QFile entry(root + QStringLiteral("/share/applications/tavro.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // The newlines on both sides demand the whole line: "TryExec=tavro" or "Exec=tavro %f" would
    // not match.
    QVERIFY(text.contains("\nExec=tavro\n"));
    QVERIFY(text.contains("\nIcon=tavro\n"));
    const QString validator
        = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing: run scripts/install-deps.sh");
    QByteArray complaints;
    // A zero exit code is not enough here: a validator that succeeds but prints a warning fails
    // the test too.
    QVERIFY2(
        run(validator, { entry.fileName() }, QProcessEnvironment::systemEnvironment(), &complaints)
            && complaints.isEmpty(),
        complaints.constData());
}

QTEST_GUILESS_MAIN(tst_Install)
#include "tst_install.moc"
