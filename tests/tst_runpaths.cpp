// The programs' run paths, as the dynamic loader reads them. An empty entry in a RUNPATH or
// RPATH stands for the working folder: a library planted there would be loaded.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The run path entries (RUNPATH and RPATH) of an ELF file, as readelf -d tells them; false
// when readelf could not read the file.
bool runPathEntries(const QString &path, QStringList &entries, QString &problem)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), { QStringLiteral("-d"), path });
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0) {
        problem = QStringLiteral("readelf -d %1 failed: %2")
                      .arg(path, QString::fromLocal8Bit(readelf.readAllStandardError()));
        return false;
    }
    static const QRegularExpression line(QStringLiteral(R"(\((RUNPATH|RPATH)\)[^\[]*\[(.*)\])"));
    const QString output = QString::fromLocal8Bit(readelf.readAllStandardOutput());
    for (auto match = line.globalMatch(output); match.hasNext();) {
        entries += match.next().captured(2).split(QLatin1Char(':'));
    }
    return true;
}

} // namespace

class tst_RunPaths : public QObject
{
    Q_OBJECT

private slots:
    void noEmptyEntry_data();
    void noEmptyEntry();

private:
    QTemporaryDir m_installed;
};

void tst_RunPaths::noEmptyEntry_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("tavro (built)") << QStringLiteral(TAVRO_PATH);
    QTest::newRow("tavro-export (built)") << QStringLiteral(TAVRO_EXPORT_PATH);
    QTest::newRow("tavro-find (built)") << QStringLiteral(TAVRO_FIND_PATH);
    QTest::newRow("a test (built)") << QCoreApplication::applicationFilePath();

    // What an install puts in place, with the paths the install gives it.
    QVERIFY(m_installed.isValid());
    QProcess install;
    install.start(QStringLiteral(CMAKE_COMMAND),
                  { QStringLiteral("--install"), QStringLiteral(TAVRO_BUILD_DIR),
                    QStringLiteral("--prefix"), m_installed.path() });
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    const QDir bin(m_installed.filePath(QStringLiteral("bin")));
    for (const QString &name :
         { QStringLiteral("tavro"), QStringLiteral("tavro-export"), QStringLiteral("tavro-find") }) {
        QVERIFY(bin.exists(name));
        QTest::newRow(qPrintable(name + QStringLiteral(" (installed)"))) << bin.filePath(name);
    }
}

void tst_RunPaths::noEmptyEntry()
{
    QFETCH(QString, path);
    QStringList entries;
    QString problem;
    QVERIFY2(runPathEntries(path, entries, problem), qPrintable(problem));
    QVERIFY2(!entries.contains(QString()),
             qPrintable(QStringLiteral("%1 has the run path \"%2\"").arg(path, entries.join(':'))));
}

QTEST_GUILESS_MAIN(tst_RunPaths)
#include "tst_runpaths.moc"
