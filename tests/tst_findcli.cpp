// Runs the real tavro-find executable on page files of generated handwriting written here.

#include "handwriter.h"
#include "pagefile.h"
#include "tavrodocument.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

// The build passes this path in as a string literal; run() decodes it with the local 8-bit codec
// before starting the program.
const char *const FindProgram = TAVRO_FIND_PATH;

struct Run
{
    // Stays -1 when the program could not be started, crashed or ran out of time, so a comparison
    // with an expected 0, 1 or 2 fails.
    int exitCode = -1;
    QStringList lines; // standard output, line by line
    QString standardError;
};

// One output line, taken apart.
struct Line
{
    // The -1 defaults mark text that parse() could not read: no real match has a count of -1, so
    // checking for count 4 also checks the form of the line.
    double score = -1;
    QString page;
    int index = -1;
    int count = -1;
};

Line parse(const QString &text)
{
    // Exactly four decimals and single tabs are required, so a change in the output format shows
    // up as a failed parse. For example "1.0000\tquery.tavro\t1\t4" gives score 1, page
    // query.tavro, index 1 and count 4. The pattern would also accept 1.5000; the range is left to
    // the caller.
    static const QRegularExpression format(
        QStringLiteral("^([01]\\.\\d{4})\\t([^\\t]+)\\t(\\d+)\\t(\\d+)$"));
    const QRegularExpressionMatch match = format.match(text);
    if (!match.hasMatch()) {
        return {};
    }
    return { match.captured(1).toDouble(), match.captured(2), match.captured(3).toInt(),
             match.captured(4).toInt() };
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure too. qFatal() ends the whole test program, since no test
    // means anything without its input files.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// An unreadable file and an empty one look the same to the caller: both give an empty array.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "then" stands at positions 0 and 4; the other words are near or distant look-alikes. Keep each
// word at four letters: init() counts one candidate run per word, and the query has four glyphs.
const QStringList PageWords = {
    QStringLiteral("then"), QStringLiteral("than"), QStringLiteral("them"),
    QStringLiteral("line"), QStringLiteral("then"), QStringLiteral("time"),
};

} // namespace

class tst_FindCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void printsMatchesBestFirst();
    void thresholdZeroPrintsEveryCandidate();
    void nothingFoundExitsOne();
    void sameFileScoresOne();
    void usageErrors_data();
    void usageErrors();
    void hostilePagesAreNamedAndSkipped();
    void damagedPageIsSearchedUpToTheDamage();
    void helpAndVersion();

private:
    Run run(const QStringList &arguments);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Every word in turn, a space after each, a line break after the third; the index of
    // each "then".
    QList<int> writePage(const QString &name, quint32 seed);

    // init() replaces this before each test function and data row; destroying the old object
    // removes its folder and files, so no test sees what another left behind.
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_pageRuns = 0; // candidate runs of a four-glyph query on one page
};

void tst_FindCli::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, so missing fonts are reported once
    // and not as a series of odd mismatches.
    if (!Handwriter(1, Handwriter::Careful, 0).isValid()) {
        QFAIL("the Hershey fonts of hershey-fonts-data are missing (scripts/install-deps.sh)");
    }
}

QList<int> tst_FindCli::writePage(const QString &name, quint32 seed)
{
    Handwriter writer(1, Handwriter::Careful, seed);
    TavroDocument page;
    QList<int> thens;
    for (int i = 0; i < PageWords.size(); ++i) {
        if (PageWords.at(i) == QLatin1String("then")) {
            // Taken before the word goes in, this is the index its first glyph will get. Each word
            // and its separator fill five places, so the second "then" starts 4 * 5 = 20 places
            // after the first.
            thens.append(page.count() - 1);
        }
        // New content goes in before the document's last element, so count() - 1 has to be read
        // afresh for every insertion as the page grows.
        page.insertRun(page.count() - 1, writer.write(PageWords.at(i)));
        // The separator ends the run of glyphs. Without it neighbouring words would join into one
        // longer run, and the count of candidates in m_pageRuns would be wrong.
        page.insertAt(page.count() - 1,
                      TavroChar(i == 2 ? QStringLiteral("\n") : QStringLiteral(" ")));
    }
    // QVERIFY cannot be used here: it leaves by a plain return, which a function with a return
    // value does not allow.
    if (!savePageFile(page, path(name))) {
        qFatal("cannot save %s", qPrintable(name));
    }
    return thens;
}

void tst_FindCli::init()
{
    // This must come first, as path() goes through m_dir.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    writePage(QStringLiteral("a.tavro"), 1);
    writePage(QStringLiteral("b.tavro"), 2);
    // Every word has four letters: one run each.
    m_pageRuns = int(PageWords.size());

    // The query's seed differs from those of both pages. nothingFoundExitsOne() relies on this
    // "then" scoring below 1 on a.tavro.
    Handwriter queryWriter(1, Handwriter::Careful, 3);
    TavroDocument query;
    // The leading space moves the word to indexes 1 to 4, so sameFileScoresOne() can tell a true
    // index from a default of 0.
    query.insertAt(0, TavroChar(QStringLiteral(" ")));
    query.insertRun(1, queryWriter.write(QStringLiteral("then")));
    query.insertAt(query.count() - 1, TavroChar(QStringLiteral("\n")));
    QVERIFY(savePageFile(query, path(QStringLiteral("query.tavro"))));

    // Only separators and no glyph: as a query this is a usage error, as a page it is simply
    // searched without a match.
    TavroDocument blank;
    blank.insertAt(0, TavroChar(QStringLiteral(" ")));
    blank.insertAt(0, TavroChar(QStringLiteral("\n")));
    QVERIFY(savePageFile(blank, path(QStringLiteral("blank.tavro"))));
    writeBytes(path(QStringLiteral("zero.tavro")), QByteArray());
    writeBytes(path(QStringLiteral("text.tavro")), QByteArrayLiteral("not a page at all\n"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.tavro")));
    // Nobody ever writes to this pipe, so a plain blocking open for reading would hang until the
    // time limit in run() expires.
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.tavro"))).constData(), 0600), 0);
}

Run tst_FindCli::run(const QStringList &arguments)
{
    QProcess process;
    // Tests can pass bare file names, and the names in the output come back just as short.
    process.setWorkingDirectory(m_dir->path());
    process.start(QString::fromLocal8Bit(FindProgram), arguments);
    Run result;
    // waitForFinished() also returns false when the program never started. After 30 seconds a
    // hanging program is killed and waited for, so the QProcess is not destroyed while its child
    // still runs.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        result.standardError = QStringLiteral("did not finish normally");
        return result;
    }
    result.exitCode = process.exitCode();
    // The newline after the last line would otherwise add an empty entry and upset every count of
    // lines. Blank lines in the output therefore go unnoticed.
    result.lines = QString::fromLocal8Bit(process.readAllStandardOutput())
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.standardError = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// The query's "then" is found where the pages hold it, best first, each line in the
// documented form.
void tst_FindCli::printsMatchesBestFirst()
{
    // init() has already written both pages; they are written again with the same seeds because
    // only the return value tells where each "then" begins.
    const QList<int> thens = writePage(QStringLiteral("a.tavro"), 1);
    writePage(QStringLiteral("b.tavro"), 2);
    const Run result = run(
        { QStringLiteral("query.tavro"), QStringLiteral("a.tavro"), QStringLiteral("b.tavro") });
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.standardError.isEmpty(), qPrintable(result.standardError));
    // Two pages with two "then" each make four matches at least; look-alikes such as "than" may
    // add more.
    QVERIFY(result.lines.size() >= 4);
    // No score exceeds 1, so the first line passes the order check whatever it scored. Equal
    // neighbours are allowed.
    double previous = 1;
    QStringList thensFound;
    for (const QString &text : result.lines) {
        const Line line = parse(text);
        QVERIFY2(line.count == 4, qPrintable(text));
        QVERIFY(line.score <= previous && line.score >= 0.5);
        previous = line.score;
        if (thens.contains(line.index)) {
            thensFound.append(line.page + QLatin1Char(':') + QString::number(line.index));
        }
    }
    // Both pages were written alike, so both hold "then" at the same places.
    QCOMPARE(thensFound.size(), 4);
    // With exactly four lines at a "then" in all, finding them in the first four places means that
    // no look-alike ranks above a real match.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(thens.contains(parse(result.lines.at(i)).index));
    }
}

void tst_FindCli::thresholdZeroPrintsEveryCandidate()
{
    // Both spellings with the value attached are tried here; the runs below pass it as an argument
    // of its own.
    for (const QString &option : { QStringLiteral("--threshold=0"), QStringLiteral("-t0") }) {
        const Run result = run({ option, QStringLiteral("query.tavro"), QStringLiteral("a.tavro"),
                                 QStringLiteral("b.tavro") });
        QCOMPARE(result.exitCode, 0);
        // Six words on each of two pages give 2 * 6 = 12 lines.
        QCOMPARE(result.lines.size(), 2 * m_pageRuns);
    }
    const Run strict = run({ QStringLiteral("--threshold"), QStringLiteral("0.9999"),
                             QStringLiteral("query.tavro"), QStringLiteral("a.tavro") });
    const Run all = run({ QStringLiteral("--threshold"), QStringLiteral("0"),
                          QStringLiteral("query.tavro"), QStringLiteral("a.tavro") });
    QVERIFY(strict.lines.size() < all.lines.size());
}

// Nothing at or above the threshold, or no page to search: exit 1 with nothing printed.
void tst_FindCli::nothingFoundExitsOne()
{
    const Run strict = run({ QStringLiteral("--threshold"), QStringLiteral("1"),
                             QStringLiteral("query.tavro"), QStringLiteral("a.tavro") });
    QCOMPARE(strict.exitCode, 1);
    QVERIFY(strict.lines.isEmpty());
    // A readable page without handwriting is no error: the exit code is 1, but standard error
    // stays empty.
    const Run blank = run({ QStringLiteral("query.tavro"), QStringLiteral("blank.tavro") });
    QCOMPARE(blank.exitCode, 1);
    QVERIFY(blank.lines.isEmpty());
    QVERIFY(blank.standardError.isEmpty());
}

void tst_FindCli::sameFileScoresOne()
{
    // As a query, a.tavro holds 6 * 4 = 24 glyphs, while its longest run as a page is four.
    const Run result = run({ QStringLiteral("--threshold"), QStringLiteral("1"),
                             QStringLiteral("a.tavro"), QStringLiteral("a.tavro") });
    // The page as a query is all its glyphs in one run, and the page has no such run.
    QCOMPARE(result.exitCode, 1);
    const Run itself = run({ QStringLiteral("query.tavro"), QStringLiteral("query.tavro") });
    QCOMPARE(itself.exitCode, 0);
    QCOMPARE(itself.lines, QStringList { QStringLiteral("1.0000\tquery.tavro\t1\t4") });
}

void tst_FindCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString query = QStringLiteral("query.tavro");
    const QString page = QStringLiteral("a.tavro");
    QTest::newRow("nothing") << QStringList() << "no query file given";
    QTest::newRow("query only") << QStringList { query } << "no page file given";
    QTest::newRow("threshold without files")
        << QStringList { QStringLiteral("--threshold"), QStringLiteral("0.5") }
        << "no query file given";
    QTest::newRow("threshold missing value")
        << QStringList { query, page, QStringLiteral("--threshold") }
        << "Missing value after '--threshold'";
    // The values cover text, both sides of the range, an empty value and trailing characters.
    // "nan" needs its own row because it compares false with both bounds, so a check for "below 0
    // or above 1" alone would let it through.
    for (const char *bad : { "abc", "-0.1", "1.5", "nan", "inf", "", "0.5x" }) {
        QTest::addRow("threshold %s", bad)
            << QStringList { QStringLiteral("--threshold"), QString::fromLatin1(bad), query, page }
            << "--threshold takes a number from 0 to 1";
    }
    QTest::newRow("unknown option")
        << QStringList { QStringLiteral("--fast"), query, page } << "Unknown option 'fast'";
    QTest::newRow("query without glyphs") << QStringList { QStringLiteral("blank.tavro"), page }
                                          << "blank.tavro: the query holds no handwritten glyph";
    // usageErrors() compares only the start of the message, so a row may leave out whatever
    // follows, as the folder and pipe rows do.
    QTest::newRow("query missing") << QStringList { QStringLiteral("none.tavro"), page }
                                   << "none.tavro: cannot be read (no such file)";
    QTest::newRow("query a folder")
        << QStringList { QStringLiteral("folder.tavro"), page } << "folder.tavro: cannot be read";
    QTest::newRow("query empty") << QStringList { QStringLiteral("zero.tavro"), page }
                                 << "zero.tavro: is not a page file";
    QTest::newRow("query not a page")
        << QStringList { QStringLiteral("text.tavro"), page } << "text.tavro: is not a page file";
    QTest::newRow("query a pipe") << QStringList { QStringLiteral("pipe.tavro"), page }
                                  << "pipe.tavro: cannot be read";
}

// Exit 2, nothing on standard output, the reason and a pointer to --help on standard error.
void tst_FindCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.lines.isEmpty());
    QVERIFY2(result.standardError.startsWith(QLatin1String("tavro-find: ") + message),
             qPrintable(result.standardError));
    QVERIFY(result.standardError.contains(QLatin1String("tavro-find --help")));
}

// Pages that cannot be searched are named on standard error, one line each, never waited
// on; the other pages are searched all the same.
void tst_FindCli::hostilePagesAreNamedAndSkipped()
{
    const QStringList hostile = { QStringLiteral("none.tavro"), QStringLiteral("folder.tavro"),
                                  QStringLiteral("zero.tavro"), QStringLiteral("text.tavro"),
                                  QStringLiteral("pipe.tavro") };
    // The good page comes last, so it is reached only if the program carries on past every bad
    // one.
    const Run result = run(QStringList { QStringLiteral("query.tavro") } + hostile
                           + QStringList { QStringLiteral("a.tavro") });
    QCOMPARE(result.exitCode, 0);
    const QStringList errors = result.standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(errors.size(), hostile.size());
    // Errors are expected in the order of the arguments, one line for each.
    for (int i = 0; i < hostile.size(); ++i) {
        QVERIFY2(errors.at(i).startsWith(QLatin1String("tavro-find: ") + hostile.at(i)
                                         + QLatin1Char(':')),
                 qPrintable(errors.at(i)));
    }
    QVERIFY(!result.lines.isEmpty());
    for (const QString &text : result.lines) {
        QCOMPARE(parse(text).page, QStringLiteral("a.tavro"));
    }
    // Unreadable pages alone give exit code 1, not the 2 that an unreadable query gives.
    const Run onlyHostile = run(QStringList { QStringLiteral("query.tavro") } + hostile);
    QCOMPARE(onlyHostile.exitCode, 1);
    QVERIFY(onlyHostile.lines.isEmpty());
}

// A page cut short is searched up to the damage, and the damage is named.
void tst_FindCli::damagedPageIsSearchedUpToTheDamage()
{
    const QByteArray whole = readBytes(path(QStringLiteral("a.tavro")));
    // Keeps the first two thirds, rounded down: 1000 bytes become 666.
    writeBytes(path(QStringLiteral("cut.tavro")), whole.left(whole.size() * 2 / 3));
    // At threshold 0 every candidate is printed, so the number of lines shows how many runs were
    // read: at least one, but fewer than the whole page's six.
    const Run result = run({ QStringLiteral("--threshold"), QStringLiteral("0"),
                             QStringLiteral("query.tavro"), QStringLiteral("cut.tavro") });
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(
        result.standardError.startsWith(QLatin1String("tavro-find: cut.tavro: damaged at byte ")),
        qPrintable(result.standardError));
    QVERIFY(result.standardError.contains(QLatin1String("searched what comes before")));
    QVERIFY(!result.lines.isEmpty());
    QVERIFY(result.lines.size() < m_pageRuns);
}

void tst_FindCli::helpAndVersion()
{
    const Run help = run({ QStringLiteral("--help") });
    QCOMPARE(help.exitCode, 0);
    // The line is matched whole, including its two leading spaces, so rewording the help text
    // means changing it here too.
    QVERIFY(help.lines.contains(QStringLiteral("  SCORE<TAB>PAGE-FILE<TAB>INDEX<TAB>COUNT")));
    const Run version = run({ QStringLiteral("--version") });
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.lines.constFirst().startsWith(QLatin1String("tavro-find ")));
}

// The test itself opens no window, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_FindCli)
#include "tst_findcli.moc"
