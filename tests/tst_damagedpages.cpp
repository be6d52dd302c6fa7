// The window on pages whose file could not be read whole. A damaged file is told once, its
// readable part can be edited, and its bytes are kept beside it before the page is written;
// a file that could not be read at all leaves a read-only page and is never replaced. Every
// row checks what is on disk after the start, after an edit and after the close.

#include "pageeditor.h"
#include "tavrostatus.h"
#include "testbuilders.h"
#include "windowtesting.h"

#include <QtEndian>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace windowtesting;

namespace {

const QByteArray header = QByteArray::fromHex("0000000a0054004100560052004f00");

// A page of glyphs of two points each and the end marker, as the program writes it.
QByteArray glyphPage(int glyphs)
{
    QByteArray bytes = header;
    for (int i = 0; i < glyphs; ++i) {
        bytes += QByteArray::fromHex("4848000000105000000002") + be32(quint32(i % 50)) + be32(2)
            + be32(quint32(i % 50 + 9)) + be32(14) + QByteArray::fromHex("43000000020245");
    }
    return bytes + QByteArray::fromHex("53540000000045");
}

// Where the point count of glyph i of glyphPage() lies.
qint64 pointCountOffset(int i)
{
    return header.size() + qint64(i) * 34 + 7;
}

mode_t entryType(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// The files of the page folder but the page files themselves and the kept ones.
QStringList keptFiles()
{
    return QDir(pageFolder()).entryList({ QStringLiteral("*.damaged*") }, QDir::Files, QDir::Name);
}

QList<QMessageBox *> readProblemBoxes(const Tavro &window)
{
    return window.findChildren<QMessageBox *>(QStringLiteral("tavro/readProblem"));
}

enum class Kind { Bytes, NoPermission, Folder, Fifo, LinkToDevice };

} // namespace

Q_DECLARE_METATYPE(Kind)

class tst_DamagedPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void damagedPageIsKeptBeforeItIsWritten_data();
    void damagedPageIsKeptBeforeItIsWritten();
    void keptNameTakesATimeStampWhenTaken();
    void autosaveKeepsTheDamagedPageFirst();
    void unreadablePageIsNeverReplaced_data();
    void unreadablePageIsNeverReplaced();
    void deletingAnUnreadablePageAsks();

private:
    // Makes page 0 of the row's kind; false with a reason in skip when this run cannot.
    bool makePage(Kind kind, const QByteArray &bytes, QString &skip);
    // The row's page 0 is what it was made as: its bytes, or its kind of file.
    void checkPageUntouched(Kind kind, const QByteArray &bytes);

    std::unique_ptr<TemporaryHome> m_home;
};

void tst_DamagedPages::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    QVERIFY(QDir().mkpath(pageFolder()));
}

void tst_DamagedPages::cleanup()
{
    // A page without permission must be removable with its temporary home.
    ::chmod(QFile::encodeName(pagePath(0)).constData(), 0600);
    m_home.reset();
}

bool tst_DamagedPages::makePage(Kind kind, const QByteArray &bytes, QString &skip)
{
    const QByteArray path = QFile::encodeName(pagePath(0));
    switch (kind) {
    case Kind::Bytes:
        writeFile(pagePath(0), bytes);
        return true;
    case Kind::NoPermission:
        if (geteuid() == 0) {
            skip = QStringLiteral("root reads any file");
            return false;
        }
        writeFile(pagePath(0), bytes);
        return ::chmod(path.constData(), 0200) == 0;
    case Kind::Folder:
        return QDir().mkdir(pagePath(0));
    case Kind::Fifo:
        return ::mkfifo(path.constData(), 0600) == 0;
    case Kind::LinkToDevice: {
        if (geteuid() != 0) {
            skip = QStringLiteral("only root can make a device node");
            return false;
        }
        // The null device's numbers, under the temporary home.
        const QString device = m_home->filePath(QStringLiteral("device"));
        return ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0
            && QFile::link(device, pagePath(0));
    }
    }
    return false;
}

void tst_DamagedPages::checkPageUntouched(Kind kind, const QByteArray &bytes)
{
    switch (kind) {
    case Kind::Bytes:
        QCOMPARE(readFile(pagePath(0)).toHex(), bytes.toHex());
        break;
    case Kind::NoPermission: {
        QFileInfo info(pagePath(0));
        QCOMPARE(info.permissions() & QFileDevice::ReadOwner, QFileDevice::Permissions());
        QCOMPARE(info.size(), bytes.size());
        break;
    }
    case Kind::Folder:
        QCOMPARE(entryType(pagePath(0)), mode_t(S_IFDIR));
        break;
    case Kind::Fifo:
        QCOMPARE(entryType(pagePath(0)), mode_t(S_IFIFO));
        break;
    case Kind::LinkToDevice:
        QCOMPARE(entryType(pagePath(0)), mode_t(S_IFLNK));
        QCOMPARE(entryType(m_home->filePath(QStringLiteral("device"))), mode_t(S_IFCHR));
        break;
    }
}

void tst_DamagedPages::damagedPageIsKeptBeforeItIsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Characters the page shows when the window opens, the end marker included.
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("told");

    const QByteArray page = glyphPage(1400);
    QByteArray magic = page;
    magic[7] = 'x';
    QTest::newRow("damaged magic") << magic << 1 << "does not start as a page file does";
    QByteArray version = page;
    version[14] = 1;
    QTest::newRow("version byte 1") << version << 1 << "format version 1";
    // Half-way through: the glyphs before it and the end marker remain.
    QByteArray count = page;
    count.replace(pointCountOffset(700), 4, be32(0x7fffffff));
    QTest::newRow("damaged count mid-page")
        << count << 702
        << QStringLiteral("runs past its end at byte %1").arg(pointCountOffset(700));
    // The last glyph's points are cut short.
    QTest::newRow("cut inside a record")
        << page.left(page.size() - 20) << 1401 << "holds a count (2) that runs past its end";
    QTest::newRow("cut inside the end marker")
        << page.left(page.size() - 2) << 1402 << "ends inside a record";
}

void tst_DamagedPages::damagedPageIsKeptBeforeItIsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, shown);
    QFETCH(QString, told);
    writeFile(pagePath(0), bytes);
    QVERIFY(writePage(1, { "b" }));

    {
        Tavro window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.pageCount(), 2);
        QCOMPARE(window.document()->count(), shown);
        QTRY_COMPARE(readProblemBoxes(window).size(), 1);
        QMessageBox *box = readProblemBoxes(window).at(0);
        QTRY_VERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QVERIFY2(box->text().startsWith(QLatin1String("Page 0 could not be read whole")),
                 qPrintable(box->text()));
        QVERIFY2(box->text().contains(told), qPrintable(box->text()));
        QVERIFY(box->text().contains(QDir::toNativeSeparators(pagePath(0) + ".damaged")));
        QCOMPARE(readFile(pagePath(0)).toHex(), bytes.toHex());

        // The readable part takes edits; nothing is written until the page is left.
        button(window, "tavro/space")->click();
        QCOMPARE(window.document()->count(), shown + 1);
        QCOMPARE(readFile(pagePath(0)).toHex(), bytes.toHex());

        // Leaving the page keeps the file, then writes the page.
        window.tabs()->setCurrentIndex(1);
        QCOMPARE(keptFiles(), QStringList { "0.tavro.damaged" });
        QCOMPARE(readFile(pagePath(0) + ".damaged").toHex(), bytes.toHex());
        QCOMPARE(pageTexts(0).size(), shown + 1);
        // Back on the page, which now reads whole: nothing more to tell, nothing more kept.
        window.tabs()->setCurrentIndex(0);
        QCOMPARE(window.document()->count(), shown + 1);
        QVERIFY(window.close());
        QCOMPARE(readProblemBoxes(window).size(), 1);
    }
    QCOMPARE(keptFiles(), QStringList { "0.tavro.damaged" });
    QCOMPARE(readFile(pagePath(0) + ".damaged").toHex(), bytes.toHex());

    // The kept file is no page for the next start.
    Tavro again;
    QCOMPARE(again.pageCount(), 2);
    QCOMPARE(again.document()->count(), shown + 1);
    QTest::qWait(0);
    QCOMPARE(readProblemBoxes(again).size(), 0);
}

void tst_DamagedPages::keptNameTakesATimeStampWhenTaken()
{
    const QByteArray earlier("kept from an earlier damage");
    writeFile(pagePath(0) + ".damaged", earlier);
    QByteArray bytes = glyphPage(3);
    bytes[14] = 7;
    writeFile(pagePath(0), bytes);
    {
        Tavro window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        button(window, "tavro/space")->click();
        QVERIFY(window.close());
    }
    const QStringList kept = keptFiles();
    QCOMPARE(kept.size(), 2);
    QCOMPARE(readFile(pagePath(0) + ".damaged"), earlier);
    QVERIFY2(kept.at(1).startsWith(QLatin1String("0.tavro.damaged-")), qPrintable(kept.at(1)));
    QCOMPARE(readFile(QDir(pageFolder()).filePath(kept.at(1))).toHex(), bytes.toHex());
    QCOMPARE(pageTexts(0), (QStringList { " ", "" }));
}

// The autosave writes from a worker thread; it too keeps the file before it writes.
void tst_DamagedPages::autosaveKeepsTheDamagedPageFirst()
{
    QByteArray bytes = glyphPage(40);
    bytes.replace(pointCountOffset(20), 4, be32(0x10000000));
    writeFile(pagePath(0), bytes);
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.document()->count(), 22);
    button(window, "tavro/space")->click();
    QTRY_COMPARE_WITH_TIMEOUT(pageTexts(0).size(), 23, 2500);
    QCOMPARE(keptFiles(), QStringList { "0.tavro.damaged" });
    QCOMPARE(readFile(pagePath(0) + ".damaged").toHex(), bytes.toHex());
}

void tst_DamagedPages::unreadablePageIsNeverReplaced_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("no permission") << Kind::NoPermission << "Permission denied";
    QTest::newRow("folder") << Kind::Folder << "is a folder";
    QTest::newRow("named pipe") << Kind::Fifo << "is a named pipe";
    QTest::newRow("link to a device") << Kind::LinkToDevice << "is a link to a device";
}

void tst_DamagedPages::unreadablePageIsNeverReplaced()
{
    QFETCH(Kind, kind);
    QFETCH(QString, told);
    const QByteArray bytes = glyphPage(5);
    QString skip;
    if (!makePage(kind, bytes, skip)) {
        QVERIFY2(!skip.isEmpty(), "the row's page could not be made");
        QSKIP(qPrintable(skip));
    }
    QVERIFY(writePage(1, { "b" }));

    {
        // A named pipe would hold the start up here if it were opened.
        Tavro window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        checkPageUntouched(kind, bytes);
        QCOMPARE(window.pageCount(), 2);
        QCOMPARE(texts(*window.document()), QStringList { "" });
        QTRY_COMPARE(readProblemBoxes(window).size(), 1);
        const QString text = readProblemBoxes(window).at(0)->text();
        QVERIFY2(text.startsWith(QLatin1String("Page 0 cannot be read")), qPrintable(text));
        QVERIFY2(text.contains(told), qPrintable(text));
        QVERIFY(window.currentPage()->editor()->isReadOnly());
        QVERIFY2(window.status()->saveText().contains(told),
                 qPrintable(window.status()->saveText()));

        // Nothing changes the page, so leaving it and coming back asks and tells nothing.
        BoxAnswer none(BoxAnswer::Ok);
        button(window, "tavro/space")->click();
        writeStroke(window.currentPage(), QPoint(20, 20), QPoint(50, 60));
        // No red ink and no glyph waiting: nothing written there could be kept.
        QVERIFY(!window.currentPage()->hasPendingGlyph());
        QVERIFY(window.currentPage()->strokePoints().isEmpty());
        QVERIFY(window.currentPage()->grab().toImage().pixelColor(35, 40) != QColor(Qt::red));
        window.currentPage()->commitPendingGlyph();
        QCOMPARE(texts(*window.document()), QStringList { "" });
        window.tabs()->setCurrentIndex(1);
        QCOMPARE(window.currentPage(), page(window, 1));
        window.tabs()->setCurrentIndex(0);
        checkPageUntouched(kind, bytes);
        QVERIFY(window.close());
        QCOMPARE(none.count(), 0);
        QCOMPARE(readProblemBoxes(window).size(), 1);
    }
    checkPageUntouched(kind, bytes);
    QCOMPARE(keptFiles(), QStringList());
}

void tst_DamagedPages::deletingAnUnreadablePageAsks()
{
    QVERIFY(QDir().mkdir(pagePath(0)));
    QVERIFY(writePage(1, { "b" }));
    Tavro window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    {
        BoxAnswer cancel(BoxAnswer::Cancel);
        menuAction(window, "Del Page")->trigger();
        QVERIFY(cancel.answered());
        QCOMPARE(cancel.caption(), QStringLiteral("Delete Page"));
        QVERIFY2(cancel.text().contains(QLatin1String("could not be read")),
                 qPrintable(cancel.text()));
        QVERIFY(cancel.text().contains(QDir::toNativeSeparators(pagePath(0))));
    }
    QCOMPARE(window.pageCount(), 2);
    QCOMPARE(entryType(pagePath(0)), mode_t(S_IFDIR));

    // A page that could be read asks as it always has.
    window.tabs()->setCurrentIndex(1);
    BoxAnswer plain(BoxAnswer::Cancel);
    menuAction(window, "Del Page")->trigger();
    QVERIFY(plain.answered());
    QCOMPARE(plain.text(), QStringLiteral("Are you sure?"));
}

QTEST_MAIN(tst_DamagedPages)
#include "tst_damagedpages.moc"
