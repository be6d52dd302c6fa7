// Runs every page file in tests/regressions/ through the fuzzer's checks: each one once
// crashed the reader, the layout or the painter, or broke one of their invariants, or is one
// of the hostile pages the fuzzer starts from.

#include "pagecheck.h"
#include "pagestore.h"
#include "tavrodocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class tst_Regressions : public QObject
{
    Q_OBJECT

private slots:
    void pageFile_data();
    void pageFile();
    void loadPath_data();
    void loadPath();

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
    QVERIFY(names.size() > 1);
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

void tst_Regressions::loadPath_data()
{
    pageFile_data();
}

void tst_Regressions::loadPath()
{
    // What the window and the exporter make of the file: a page they can write on.
    QFETCH(QString, path);
    TavroDocument document;
    const PageReadResult load = PageStore::loadFile(path, document);
    QVERIFY(load.status == PageReadResult::Complete || load.status == PageReadResult::Damaged);
    QVERIFY(document.count() >= 1);
    QVERIFY(document.at(document.count() - 1).isEndMarker());
    QVERIFY(document.count() <= 1 + QFileInfo(path).size());
}

QTEST_APPLESS_MAIN(tst_Regressions)
#include "tst_regressions.moc"
