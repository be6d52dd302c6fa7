// Runs the real tavro-export executable on page files written here and reads its output back.

#include "pagefile.h"
#include "pageimage.h"
#include "pagestore.h"
#include "paperlayout.h"
#include "pdftesting.h"
#include "tavrodocument.h"
#include "testbuilders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The build passes in the program's location through TAVRO_EXPORT_PATH, so the tests run the
// binary just built and not one found on the search path.
const char *const ExportProgram = TAVRO_EXPORT_PATH;

// What one run of the program left behind. When the program does not end normally, exitCode stays
// at -1, which matches none of the codes 0, 1 and 2 that the tests expect, and standardError holds
// a note from run() in place of the program's own words.
struct Run
{
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// A page of `glyphs` handwritten characters, with a space after every third and a line
// break after every seventh, so that it wraps and breaks at the usual export widths.
TavroDocument samplePage(int glyphs)
{
    TavroDocument document;
    // A new document already holds its end marker, so each insertion goes to count() - 1, just in
    // front of it. Inserting at count() would put characters behind the marker.
    for (int i = 0; i < glyphs; ++i) {
        // The shape repeats every five glyphs and grows wider with j: the right foot is at x = 30
        // for j = 0 and at x = 54 for j = 4. Neighbouring glyphs therefore differ, and a swapped
        // or lost one changes the picture.
        const int j = i % 5;
        const QPolygon points({ QPoint(10, 60), QPoint(20 + 4 * j, 10), QPoint(30 + 6 * j, 60),
                                QPoint(14, 40), QPoint(26 + 5 * j, 40 - j) });
        document.insertAt(document.count() - 1, strokeGlyph(60, points));
        // The line break is tested first and wins where both rules apply: at i = 20, 20 % 7 is 6
        // and 20 % 3 is 2, and only the break is inserted.
        if (i % 7 == 6) {
            document.insertAt(document.count() - 1, TavroChar(QStringLiteral("\n")));
        } else if (i % 3 == 2) {
            document.insertAt(document.count() - 1, TavroChar(QStringLiteral(" ")));
        }
    }
    return document;
}

// The 15 bytes that open a readable page file. init() swaps the last one to make a file of another
// version, and the damage tests append bytes that are no record.
QByteArray pageHeader()
{
    return QByteArray::fromHex("0000000a0054004100560052004f00");
}

// Writes a fixture, replacing a file already there. A failure ends the whole test program through
// qFatal, because a QVERIFY in a helper would only return from the helper and let the test go on
// without its input.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// Returns an empty array for a file that is missing or cannot be opened, the same as for an empty
// file. jobsGiveTheSameRun() relies on this to record a page that got no picture.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drops the result of the load, so use it just for pages known to be whole. The damage tests call
// PageStore::loadFile() instead, as they need its status and offset.
TavroDocument loaded(const QString &path)
{
    TavroDocument document;
    loadPageFile(document, path);
    return document;
}

// The PNG that tavro-export writes beside a page file of this name.
QString pngPathBesideName(const QString &page)
{
    // The 6 is the length of ".tavro": "3.tavro" becomes "3.png", while "notes.page" keeps its
    // ending and becomes "notes.page.png".
    return page.endsWith(QLatin1String(".tavro")) ? page.chopped(6) + QLatin1String(".png")
                                                  : page + QLatin1String(".png");
}

// The export's height for a page: whole line pitches of h + h / 4.
int exportHeight(const TavroDocument &page, int width, int charHeight)
{
    // The division is between whole numbers, so a height of 24 gives a pitch of 24 + 6 = 30, and
    // 25 gives 25 + 6 = 31.
    return page.lineCount(width, charHeight, charHeight / 4) * (charHeight + charHeight / 4);
}

} // namespace

// Each test runs the program as a separate process in a fresh folder and compares what it left
// there with what the page and drawing code, called directly in this process, gives for the same
// input. Qt Test pairs every slot ending in _data with the slot of the same name and runs that
// once for each row.
class tst_ExportCli : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pngIsTheExportImage_data();
    void pngIsTheExportImage();
    void pngBesideEveryPage();
    void pngNameBesidePage_data();
    void pngNameBesidePage();
    void pdfHasOnePagePerFileInOrder();
    void onePagePdf();
    void pdfOnPaper_data();
    void pdfOnPaper();
    void damagedPageExportsWhatLoadGave();
    void badInput_data();
    void badInput();
    void failureKeepsTheEarlierOutput();
    void helpTellsRangesAndDefaults();
    void damageIsNamedWithItsOffset_data();
    void damageIsNamedWithItsOffset();
    void pageFileNotRegular_data();
    void pageFileNotRegular();
    void outputNotRegularIsKept_data();
    void outputNotRegularIsKept();
    void outputThatIsAPageFile_data();
    void outputThatIsAPageFile();
    void jobsGiveTheSameRun();
    void jobsOutOfRange_data();
    void jobsOutOfRange();
    void loadsNoGuiLibrary();

private:
    Run run(const QStringList &arguments);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList entries() const;

    // Replaced by init() before every test and every data row; dropping the old object deletes its
    // folder and all that was made in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and again before each data row, so rows may change
// or overwrite these files without affecting one another. The _data functions run earlier than
// this and must not use m_dir.
void tst_ExportCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(savePageFile(samplePage(40), path(QStringLiteral("long.tavro"))));
    QVERIFY(savePageFile(samplePage(9), path(QStringLiteral("short.tavro"))));
    QVERIFY(savePageFile(TavroDocument(), path(QStringLiteral("empty.tavro"))));
    // The same length and the same first four bytes as pageHeader(), with differences only after
    // them, so a reader that checked just the start would wrongly accept it.
    writeBytes(path(QStringLiteral("lowercase.tavro")),
               QByteArray::fromHex("0000000a0074006100760072006f00") + QByteArray(7, 0));
    // The usual header with its last byte, the version, changed from 0 to 1, and a few more bytes
    // behind it so that the file is not refused merely for being short.
    writeBytes(path(QStringLiteral("version1.tavro")),
               pageHeader().chopped(1) + QByteArray::fromHex("0153540000000045"));
    writeBytes(path(QStringLiteral("zero.tavro")), QByteArray());
    // A folder whose name looks like a page file, for the runs that must refuse it by what it is.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.tavro")));
}

// Runs the exporter in the temporary folder with no display of any kind in its environment.
Run tst_ExportCli::run(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess process;
    process.setProcessEnvironment(environment);
    // Relative names in the arguments are resolved here, so a test can pass plain "out.png" and
    // look for the result with path("out.png").
    process.setWorkingDirectory(m_dir->path());
    process.start(QString::fromLocal8Bit(ExportProgram), arguments);
    Run result;
    // Covers a program that could not be started, one still running after 30 seconds and one that
    // crashed. The time limit also turns a run that hangs, such as on a named pipe, into a failed
    // comparison.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        // Waits for the killed process to be gone before the QProcess object is destroyed, which
        // would otherwise complain of a process still running.
        process.waitForFinished();
        result.standardError = QStringLiteral("did not finish normally");
        return result;
    }
    result.exitCode = process.exitCode();
    result.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.standardError = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// Names in the top level of the temporary folder, sorted so that two listings can be compared
// directly. Hidden shows temporary files whose names begin with a dot, and System shows pipes and
// broken links, which QDir would otherwise leave out. Files in subfolders are not seen.
QStringList tst_ExportCli::entries() const
{
    return QDir(m_dir->path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

void tst_ExportCli::pngIsTheExportImage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("options");
    // The width and height that the options should lead to; for the first row, with no options,
    // these are the program's defaults.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("charHeight");

    QTest::newRow("defaults") << "long.tavro" << QStringList() << 480 << 24;
    QTest::newRow("smallest") << "long.tavro"
                              << QStringList({ "--width", "100", "--char-height", "12" }) << 100
                              << 12;
    QTest::newRow("largest") << "long.tavro"
                             << QStringList({ "--width", "1000", "--char-height", "48" }) << 1000
                             << 48;
    // Here a quarter of the height is not whole: 25 / 4 is 6, so the lines must be 31 pixels
    // apart. The row also covers values joined to their option by an equals sign.
    QTest::newRow("odd height, = form")
        << "long.tavro" << QStringList({ "--width=333", "--char-height=25" }) << 333 << 25;
    // A page with nothing but its end marker must still give a picture of at least one line, 12 +
    // 3 = 15 pixels high, since a null image fails the test.
    QTest::newRow("empty page") << "empty.tavro" << QStringList({ "--char-height", "12" }) << 480
                                << 12;
}

void tst_ExportCli::pngIsTheExportImage()
{
    QFETCH(QString, page);
    QFETCH(QStringList, options);
    QFETCH(int, width);
    QFETCH(int, charHeight);

    const Run result = run(options + QStringList({ "-o", "out.png", page }));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.standardError, QString());

    const QImage expected = renderPageImage(loaded(path(page)), width, charHeight);
    const QImage written(path(QStringLiteral("out.png")));
    QVERIFY(!written.isNull());
    // The size is worked out from the line count and not taken from the expected image, so an
    // error in the drawing code's own height would show even though both pictures come from that
    // code.
    QCOMPARE(written.size(), QSize(width, exportHeight(loaded(path(page)), width, charHeight)));
    // Images of different formats never compare equal, and a PNG may be read back in another
    // format than the one it was drawn in, so the written one is converted first.
    QCOMPARE(written.convertToFormat(expected.format()), expected);
}

void tst_ExportCli::pngBesideEveryPage()
{
    // No -o is given, so each page gets its own picture; the character height is left out as well,
    // which is why 24 is expected below.
    const Run result = run({ "--width", "200", "long.tavro", "short.tavro" });
    QCOMPARE(result.exitCode, 0);
    for (const QString name : { "long", "short" }) {
        const QImage expected = renderPageImage(loaded(path(name + ".tavro")), 200, 24);
        const QImage written(path(name + ".png"));
        QCOMPARE(written.convertToFormat(expected.format()), expected);
    }
}

void tst_ExportCli::pngNameBesidePage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("image");

    QTest::newRow("page number") << "3.tavro"
                                 << "3.png";
    QTest::newRow("dots in the name") << "a.b.tavro"
                                      << "a.b.png";
    QTest::newRow("other extension") << "notes.page"
                                     << "notes.page.png";
    QTest::newRow("in a folder") << "sub/7.tavro"
                                 << "sub/7.png";
}

void tst_ExportCli::pngNameBesidePage()
{
    QFETCH(QString, page);
    QFETCH(QString, image);

    // QFile::copy() does not create folders, so the one that the last row needs is made beforehand
    // for all rows.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
    QVERIFY(QFile::copy(path(QStringLiteral("short.tavro")), path(page)));
    const Run result = run({ page });
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(QFile::exists(path(image)), qPrintable(entries().join(' ')));
}

void tst_ExportCli::pdfHasOnePagePerFileInOrder()
{
    // With fit paper each sheet takes the size of its page: 300 wide and 20 + 5 = 25 high for each
    // line. One file is named twice, so that a program that merged repeated names would give too
    // few sheets.
    const Run result
        = run({ "--width", "300", "--char-height", "20", "--paper", "fit", "-o", "pages.pdf",
                "short.tavro", "long.tavro", "empty.tavro", "short.tavro" });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.standardError, QString());

    const QByteArray pdf = readBytes(path(QStringLiteral("pages.pdf")));
    QVERIFY(pdf.startsWith("%PDF-"));
    QList<QSizeF> expected;
    for (const QString name : { "short", "long", "empty", "short" }) {
        expected.append(QSizeF(300, exportHeight(loaded(path(name + ".tavro")), 300, 20)));
    }
    // If the short and the long page had the same height, the comparison below could not tell a
    // wrong order from the right one.
    QVERIFY(expected.at(0) != expected.at(1));
    QCOMPARE(pdfPageSizes(pdf), expected);
    // Lines, not a picture of them.
    QVERIFY(!pdf.contains("/Subtype /Image"));
}

void tst_ExportCli::onePagePdf()
{
    // Both the paper's name and the file's ending are in capitals here, so this also checks that
    // neither depends on case.
    const Run result = run({ "--paper", "FIT", "-o", "one.PDF", "long.tavro" });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(pdfPageSizes(readBytes(path(QStringLiteral("one.PDF")))),
             QList<QSizeF>({ QSizeF(480, exportHeight(loaded(path("long.tavro")), 480, 24)) }));
}

void tst_ExportCli::pdfOnPaper_data()
{
    QTest::addColumn<QStringList>("paper");
    QTest::addColumn<QSizeF>("size");
    // The program runs in this test's locale.
    const QSizeF localeSize = paperSize(defaultPaper());
    QTest::newRow("the locale's paper") << QStringList() << localeSize;
    // Sizes are in points, 72 to the inch: 210 mm is 210 / 25.4 * 72 = 595.276. The figures are
    // rounded, so the test allows a difference of 0.01.
    QTest::newRow("A4") << QStringList { "--paper", "a4" } << QSizeF(595.276, 841.89);
    QTest::newRow("Letter") << QStringList { "--paper", "letter" } << QSizeF(612, 792);
}

void tst_ExportCli::pdfOnPaper()
{
    QFETCH(QStringList, paper);
    QFETCH(QSizeF, size);
    // One sheet a page file, each page on sheets of its own.
    const Run result = run(paper + QStringList { "-o", "paper.pdf", "short.tavro", "long.tavro" });
    QCOMPARE(result.exitCode, 0);
    const QList<QSizeF> sizes = pdfPageSizes(readBytes(path(QStringLiteral("paper.pdf"))));
    QCOMPARE(sizes.size(), 2);
    for (const QSizeF &sheet : sizes) {
        QVERIFY(qAbs(sheet.width() - size.width()) < 0.01
                && qAbs(sheet.height() - size.height()) < 0.01);
    }
}

void tst_ExportCli::damagedPageExportsWhatLoadGave()
{
    // The last glyph is cut off in its point list; the reader keeps what came before it.
    const QByteArray whole = readBytes(path(QStringLiteral("long.tavro")));
    writeBytes(path(QStringLiteral("cut.tavro")), whole.left(whole.size() - 30));
    // As the window shows it: through the one load path, with the end marker behind what
    // could be read.
    TavroDocument page;
    PageStore::loadFile(path(QStringLiteral("cut.tavro")), page);
    // More than the end marker must have survived the cut; otherwise the comparison below would be
    // between two blank pictures and prove nothing.
    QVERIFY(page.count() > 1);

    const Run result = run({ "--width", "250", "cut.tavro" });
    QCOMPARE(result.exitCode, 0);
    const QImage expected = renderPageImage(page, 250, 24);
    QCOMPARE(QImage(path(QStringLiteral("cut.png"))).convertToFormat(expected.format()), expected);
}

void tst_ExportCli::badInput_data()
{
    // The exit code tells two kinds of failure apart: 2 for a command line that makes no sense, 1
    // for a file that cannot be read or written. The text in "named" must appear in the message,
    // so that the user learns which argument or file was at fault.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("named");

    // 99 and 1001 lie one step outside the range of 100 to 1000, as 11 and 49 do for the character
    // heights of 12 to 48, so a limit that is off by one is caught.
    QTest::newRow("width below range")
        << QStringList({ "--width", "99", "short.tavro" }) << 2 << "--width";
    QTest::newRow("width above range")
        << QStringList({ "--width", "1001", "short.tavro" }) << 2 << "--width";
    QTest::newRow("width not a number")
        << QStringList({ "--width", "wide", "short.tavro" }) << 2 << "wide";
    QTest::newRow("char height below range")
        << QStringList({ "--char-height", "11", "short.tavro" }) << 2 << "--char-height";
    QTest::newRow("char height above range")
        << QStringList({ "--char-height", "49", "short.tavro" }) << 2 << "--char-height";
    // The option has to come last. In front of the page it would take "short.tavro" as its value
    // and fail for another reason.
    QTest::newRow("width without value")
        << QStringList({ "short.tavro", "--width" }) << 2 << "width";
    QTest::newRow("unknown option") << QStringList({ "--colour", "short.tavro" }) << 2 << "colour";
    QTest::newRow("no page file") << QStringList({ "-o", "out.png" }) << 2 << "page file";
    QTest::newRow("unknown paper")
        << QStringList({ "--paper", "b5", "-o", "out.pdf", "short.tavro" }) << 2 << "b5";
    QTest::newRow("output neither png nor pdf")
        << QStringList({ "-o", "out.jpg", "short.tavro" }) << 2 << "out.jpg";
    QTest::newRow("png output for two pages")
        << QStringList({ "-o", "out.png", "short.tavro", "long.tavro" }) << 2 << ".pdf";

    QTest::newRow("missing page file") << QStringList({ "missing.tavro" }) << 1 << "missing.tavro";
    QTest::newRow("wrong magic") << QStringList({ "-o", "out.png", "lowercase.tavro" }) << 1
                                 << "lowercase.tavro";
    QTest::newRow("wrong version") << QStringList({ "version1.tavro" }) << 1 << "version1.tavro";
    QTest::newRow("empty file") << QStringList({ "zero.tavro" }) << 1 << "zero.tavro";
    QTest::newRow("folder") << QStringList({ "folder.tavro" }) << 1 << "folder.tavro";
    QTest::newRow("output folder missing")
        << QStringList({ "-o", "nowhere/out.png", "short.tavro" }) << 1 << "nowhere/out.png";
    QTest::newRow("pdf output folder missing")
        << QStringList({ "-o", "nowhere/out.pdf", "short.tavro" }) << 1 << "nowhere/out.pdf";
    // The bad page stands between two good ones, so the PDF has a readable first page when the
    // failure comes, and still no part of it may be left on disk.
    QTest::newRow("pdf with one bad page")
        << QStringList({ "-o", "out.pdf", "short.tavro", "missing.tavro", "long.tavro" }) << 1
        << "missing.tavro";
}

void tst_ExportCli::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, named);

    // Taken before the run and compared after it, so any new or vanished name in the folder fails
    // the test.
    const QStringList before = entries();
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.standardError.startsWith(QLatin1String("tavro-export: ")),
             qPrintable(result.standardError));
    QVERIFY2(result.standardError.contains(named), qPrintable(result.standardError));
    QCOMPARE(result.standardOutput, QString());
    // Nothing written, not even a temporary file.
    QCOMPARE(entries(), before);
}

void tst_ExportCli::failureKeepsTheEarlierOutput()
{
    writeBytes(path(QStringLiteral("out.png")), "earlier");
    writeBytes(path(QStringLiteral("out.pdf")), "earlier");

    QCOMPARE(run({ "-o", "out.png", "lowercase.tavro" }).exitCode, 1);
    // The good page comes first, so a program that opened its output before reading every page
    // would already have emptied the earlier file.
    QCOMPARE(run({ "-o", "out.pdf", "long.tavro", "zero.tavro" }).exitCode, 1);
    QCOMPARE(readBytes(path(QStringLiteral("out.png"))), QByteArray("earlier"));
    QCOMPARE(readBytes(path(QStringLiteral("out.pdf"))), QByteArray("earlier"));

    // Without -o, the good pages are still exported and the bad one is named.
    const Run result = run({ "short.tavro", "lowercase.tavro", "long.tavro" });
    // One bad page is enough for exit code 1, even though the pages before and after it are
    // exported.
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.standardError.contains(QLatin1String("lowercase.tavro")));
    QVERIFY(!result.standardError.contains(QLatin1String("short.tavro")));
    QVERIFY(QFile::exists(path(QStringLiteral("short.png"))));
    QVERIFY(QFile::exists(path(QStringLiteral("long.png"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("lowercase.png"))));
}

void tst_ExportCli::helpTellsRangesAndDefaults()
{
    const Run result = run({ "--help" });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.standardError, QString());
    for (const char *text :
         { "--width W", "100 to 1000", "default 480", "--char-height H", "12 to 48", "default 24",
           "-o, --output OUT", "PAGE.png", ".pdf", "--paper PAPER", "a4 or letter", "fit" }) {
        // The text itself is the failure message, so the log shows which phrase the help lacks.
        QVERIFY2(result.standardOutput.contains(QLatin1String(text)), text);
    }
}

void tst_ExportCli::damageIsNamedWithItsOffset_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // A folder of its own, because this function runs before init() and m_dir may be null or
    // belong to an earlier test.
    QTemporaryDir scratch;
    const QString wholePath = scratch.filePath(QStringLiteral("whole.tavro"));
    QVERIFY(savePageFile(samplePage(40), wholePath));
    const QByteArray whole = readBytes(wholePath);
    QTest::newRow("cut inside the last glyph") << whole.left(whole.size() - 30);
    QTest::newRow("cut in half") << whole.left(whole.size() / 2 + 3);
    QTest::newRow("a byte that starts no record") << pageHeader() + QByteArray("\x7f\x01\x02");
}

// The expected offset comes from reading the same bytes in this process, not from a fixed number,
// so the rows stay valid if the sample page changes. The program has to report the very offset
// that the reader found.
void tst_ExportCli::damageIsNamedWithItsOffset()
{
    QFETCH(QByteArray, bytes);
    writeBytes(path(QStringLiteral("cut.tavro")), bytes);
    TavroDocument page;
    const PageReadResult read = PageStore::loadFile(path(QStringLiteral("cut.tavro")), page);
    QCOMPARE(read.status, PageReadResult::Damaged);

    for (const QString output : { "cut.png", "cut.pdf" }) {
        const Run result = run({ "-o", output, "cut.tavro" });
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.standardError.startsWith(QStringLiteral("tavro-export: cut.tavro: damaged "
                                                                "at byte %1: the file ")
                                                     .arg(read.damageOffset)),
                 qPrintable(result.standardError));
        // Exactly one line in all: the damage is reported once for each run and nothing else is
        // said.
        QCOMPARE(result.standardError.count(QLatin1Char('\n')), 1);
    }
    // Uses the page loaded above and the PNG from the first pass of the loop, drawn with the
    // default width of 480 and height of 24.
    const QImage expected = renderPageImage(page, 480, 24);
    QCOMPARE(QImage(path(QStringLiteral("cut.png"))).convertToFormat(expected.format()), expected);
}

void tst_ExportCli::pageFileNotRegular_data()
{
    QTest::addColumn<QString>("page");

    QTest::newRow("named pipe") << "pipe.tavro";
    QTest::newRow("link to a named pipe") << "pipelink.tavro";
    // An absolute name, so the working directory of the run does not change it.
    QTest::newRow("device") << "/dev/null";
    QTest::newRow("link to a folder") << "folderlink.tavro";
}

void tst_ExportCli::pageFileNotRegular()
{
    QFETCH(QString, page);
    // The pipes and links are made for every row, whichever one it uses; this works because each
    // row starts with a fresh folder.
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.tavro"))).constData(), 0600), 0);
    QVERIFY(
        QFile::link(path(QStringLiteral("pipe.tavro")), path(QStringLiteral("pipelink.tavro"))));
    QVERIFY(QFile::link(path(QStringLiteral("folder.tavro")),
                        path(QStringLiteral("folderlink.tavro"))));

    // Opening the pipe would wait for a writer for ever; the run must end at once.
    const QStringList before = entries();
    const Run result = run({ "-o", "out.png", page });
    // A run stuck on opening the pipe would be killed by run() after 30 seconds and give -1 here,
    // not 1.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.standardError.contains(page + QLatin1String(": cannot be read")),
             qPrintable(result.standardError));
    QCOMPARE(entries(), before);
}

void tst_ExportCli::outputNotRegularIsKept_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    // Tells the test what to put in the output's place before the run. A kind that matches none of
    // the tested names is treated as the link to a device.
    QTest::addColumn<QString>("kind");

    QTest::newRow("a named pipe") << QStringList { "-o", "out.png", "short.tavro" } << "out.png"
                                  << "pipe";
    QTest::newRow("a link to a named pipe")
        << QStringList { "-o", "out.png", "short.tavro" } << "out.png"
        << "link to pipe";
    QTest::newRow("a folder") << QStringList { "-o", "out.png", "short.tavro" } << "out.png"
                              << "folder";
    QTest::newRow("a link to a device")
        << QStringList { "-o", "out.png", "short.tavro" } << "out.png"
        << "link to device";
    QTest::newRow("a PDF that is a named pipe")
        << QStringList { "-o", "out.pdf", "short.tavro", "long.tavro" } << "out.pdf"
        << "pipe";
    // No -o here: the folder stands where the picture of the first page would go, while the second
    // page has a free name and must still get its picture.
    QTest::newRow("a PNG beside its page that is a folder")
        << QStringList { "short.tavro", "long.tavro" } << "short.png"
        << "folder";
}

void tst_ExportCli::outputNotRegularIsKept()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, kind);

    const QByteArray outputName = QFile::encodeName(path(output));
    const QByteArray target = QFile::encodeName(path(QStringLiteral("target")));
    if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(outputName.constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir->path()).mkdir(output));
    } else if (kind == QLatin1String("link to pipe")) {
        QCOMPARE(::mkfifo(target.constData(), 0600), 0);
        QCOMPARE(::symlink(target.constData(), outputName.constData()), 0);
    } else {
        // A node of its own for /dev/full (1, 7): the real one is never put at risk.
        if (::geteuid() != 0) {
            // Only the device row is skipped for other users; the pipe, link and folder rows need
            // no special rights.
            QSKIP("making a device node needs root, as CI runs");
        }
        QCOMPARE(::mknod(target.constData(), S_IFCHR | 0600, makedev(1, 7)), 0);
        QCOMPARE(::symlink(target.constData(), outputName.constData()), 0);
    }
    struct stat before;
    // lstat() looks at the name itself and does not follow a link, so these values show whether a
    // link was replaced by a file.
    QCOMPARE(::lstat(outputName.constData(), &before), 0);
    struct stat targetBefore
    {
    };
    ::stat(outputName.constData(), &targetBefore);

    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.standardError.contains(output + QLatin1String(": not written: the file ")),
             qPrintable(result.standardError));

    struct stat after;
    QCOMPARE(::lstat(outputName.constData(), &after), 0);
    // The mode holds the type of the node as well as its permissions, so a pipe or link turned
    // into a regular file shows here. The inode number then catches a node of the same type put in
    // its place.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    struct stat targetAfter
    {
    };
    ::stat(outputName.constData(), &targetAfter);
    // stat() follows links, so this compares what lies behind the name; st_rdev tells one device
    // from another where the target is a device.
    QCOMPARE(targetAfter.st_mode, targetBefore.st_mode);
    QCOMPARE(targetAfter.st_rdev, targetBefore.st_rdev);
    // Only the output named is refused; the other pages are still exported beside them.
    if (arguments.first() != QLatin1String("-o")) {
        // Reached only by the row without -o, the one in which another page has an output of its
        // own.
        QVERIFY(QFile::exists(path(QStringLiteral("long.png"))));
    }
}

void tst_ExportCli::outputThatIsAPageFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("page");

    QTest::newRow("the page itself") << QStringList { "-o", "page.png", "page.png" } << "page.png";
    QTest::newRow("a link to the page")
        << QStringList { "-o", "link.png", "short.tavro" } << "short.tavro";
    // A hard link has a path of its own and is not a symbolic link, so comparing names or
    // resolving links would not reveal it; the two have to be recognised as the same file on disk.
    QTest::newRow("another name of the page")
        << QStringList { "-o", "hard.png", "short.tavro" } << "short.tavro";
    QTest::newRow("one of the PDF's pages")
        << QStringList { "-o", "page.pdf", "short.tavro", "page.pdf" } << "page.pdf";
    // "page" has no .tavro ending, so its picture would be called "page.png", which is also the
    // next page to be read. Writing the first would destroy the second.
    QTest::newRow("the next page's file beside a page")
        << QStringList { "page", "page.png" } << "page.png";
}

void tst_ExportCli::outputThatIsAPageFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, page);

    const QByteArray pageBytes = readBytes(path(QStringLiteral("short.tavro")));
    // All three are copies of a readable page under other names, so the run can fail only because
    // of where it would write, not because of what it reads.
    for (const char *name : { "page.png", "page.pdf", "page" }) {
        writeBytes(path(QLatin1String(name)), pageBytes);
    }
    QVERIFY(QFile::link(path(QStringLiteral("short.tavro")), path(QStringLiteral("link.png"))));
    QCOMPARE(::link(QFile::encodeName(path(QStringLiteral("short.tavro"))).constData(),
                    QFile::encodeName(path(QStringLiteral("hard.png"))).constData()),
             0);

    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(
        result.standardError.contains(QLatin1String(": not written: it is the page file ") + page),
        qPrintable(result.standardError));
    QCOMPARE(readBytes(path(page)), pageBytes);
    // Replacing the link with a new file would leave the page's bytes unchanged and pass the check
    // above, so the link itself is checked too.
    QVERIFY(QFileInfo(path(QStringLiteral("link.png"))).isSymLink());
}

void tst_ExportCli::jobsGiveTheSameRun()
{
    // Good, damaged and unreadable pages among each other, in an order of their own.
    const QByteArray whole = readBytes(path(QStringLiteral("long.tavro")));
    writeBytes(path(QStringLiteral("cut.tavro")), whole.left(whole.size() / 3));
    QStringList pages;
    for (int i = 0; i < 4; ++i) {
        // Four rounds of eight names give 32 pages, with the failing ones spread through the list
        // so that messages arise between successful exports.
        for (const char *name :
             { "long", "cut", "short", "zero", "empty", "lowercase", "missing", "folder" }) {
            const QString copy = QStringLiteral("%1-%2.tavro").arg(QLatin1String(name)).arg(i);
            // The result is not checked, as there is nothing to copy for "missing" and a folder
            // cannot be copied this way. Those names stay in the list as pages that do not exist,
            // apart from folder-0.tavro, which is made below.
            QFile::copy(path(QLatin1String(name) + QLatin1String(".tavro")), path(copy));
            pages.append(copy);
        }
    }
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder-0.tavro")));

    // Collects the pictures in page order, with an empty entry where none was written, and deletes
    // them. Without the deletion, a later run that wrote nothing would be credited with the files
    // of the run before.
    const auto pngs = [&] {
        QList<QByteArray> images;
        for (const QString &page : std::as_const(pages)) {
            images.append(readBytes(path(pngPathBesideName(page))));
            QFile::remove(path(pngPathBesideName(page)));
        }
        return images;
    };
    const Run one = run(QStringList { "-j", "1" } + pages);
    const QList<QByteArray> oneImages = pngs();
    QCOMPARE(one.exitCode, 1);
    // At least one picture must exist; otherwise the runs below would agree simply by all writing
    // nothing.
    QVERIFY(oneImages.count(QByteArray()) < oneImages.size());

    // 7 does not divide the 32 pages evenly, 64 is more jobs than there are pages, and the empty
    // list leaves the number to the program.
    for (const QStringList &jobs :
         { QStringList { "-j", "7" }, QStringList { "--jobs", "64" }, QStringList() }) {
        const Run many = run(jobs + pages);
        QCOMPARE(many.exitCode, one.exitCode);
        // The whole text is compared, so messages must come in the same order as with one job,
        // whichever job finishes first.
        QCOMPARE(many.standardError, one.standardError);
        QCOMPARE(pngs(), oneImages);
    }
}

void tst_ExportCli::jobsOutOfRange_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("none") << "0";
    QTest::newRow("negative") << "-3";
    QTest::newRow("too many") << "1025";
    QTest::newRow("not a number") << "all";
}

// Numbers out of range and words that are no number must give the same message, and the run must
// stop before it writes anything, although the page itself is good.
void tst_ExportCli::jobsOutOfRange()
{
    QFETCH(QString, jobs);
    const QStringList before = entries();
    const Run result = run({ "-j", jobs, "short.tavro" });
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.standardError.contains(QLatin1String("-j takes a whole number")),
             qPrintable(result.standardError));
    QCOMPARE(entries(), before);
}

void tst_ExportCli::loadsNoGuiLibrary()
{
    // Nothing the program draws needs Qt Gui, which with the libraries it brings would take
    // most of a small export's time to load. The dynamic loader lists what it would load.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this variable set, the dynamic loader prints the libraries it would load and ends
    // without running the program, so the --version argument has no effect. run() cannot be used
    // here, as it offers no way to add a variable.
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QString::fromLocal8Bit(ExportProgram), { QStringLiteral("--version") });
    QVERIFY(process.waitForFinished(30000));
    const QString libraries = QString::fromLocal8Bit(process.readAllStandardOutput());
    // Shows that a listing was really printed. Without this check, empty output would satisfy the
    // next line and the test would pass for no reason.
    QVERIFY2(libraries.contains(QLatin1String("libQt6Core")), qPrintable(libraries));
    QVERIFY2(!libraries.contains(QLatin1String("libQt6Gui")), qPrintable(libraries));
}

QTEST_APPLESS_MAIN(tst_ExportCli)
#include "tst_exportcli.moc"
