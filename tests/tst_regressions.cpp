// Runs every page file in tests/regressions/ through the fuzzer's checks: each one once
// crashed the reader, the layout or the painter, or broke one of their invariants.

#include "pagecheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_Regressions : public QObject
{
    Q_OBJECT

private slots:
    void pageFile_data();
    void pageFile();

private:
    QTemporaryDir m_dir;
};

void tst_Regressions::pageFile_data()
{
    QTest::addColumn<QString>("path");
    const QDir folder(QStringLiteral(TAVRO_REGRESSIONS_DIR));
    QVERIFY(folder.exists());
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (name != QLatin1String("README.md")) {
            QTest::newRow(qPrintable(name)) << folder.filePath(name);
        }
    }
    if (names.size() <= 1) {
        QSKIP("no page file has made the fuzzer fail yet");
    }
}

void tst_Regressions::pageFile()
{
    QFETCH(QString, path);
    QVERIFY(m_dir.isValid());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString fault = checkPageFile(file.readAll(), m_dir.filePath(QStringLiteral("page")));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_APPLESS_MAIN(tst_Regressions)
#include "tst_regressions.moc"
