/*
 * Measures work whose cost grows with the whole page: clearing and undoing inside this process,
 * and a cold start of the real program. For a start, a cached X server and a cached home folder
 * give the child its environment, and the child reports on standard error when it painted. The
 * parent subtracts its own start time from that report, then ends the child before the next
 * iteration.
 */
#include "benchlongpage.h"

#include "benchpages.h"
#include "pageeditor.h"
#include "tavrodocument.h"
#include "xvfbtesting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace {

// The X server every start runs on, started at the first start; null where it cannot run.
XvfbDesktop *desktop()
{
    // The outcome is kept for the whole run: a failed start stays null and is not tried again.
    static const std::unique_ptr<XvfbDesktop> server = [] {
        auto started = std::make_unique<XvfbDesktop>();
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || !started->start(false)) {
            started.reset();
        }
        return started;
    }();
    return server.get();
}

// A home folder whose page 0 is a copy of the page file, made once for each file.
const QTemporaryDir *homeWithPage(const QString &pageFile)
{
    static std::map<QString, std::unique_ptr<QTemporaryDir>> homes;
    // Looking up a new file inserts a null entry. A failure below resets it to null, so the next
    // call for that file tries again.
    std::unique_ptr<QTemporaryDir> &home = homes[pageFile];
    if (!home) {
        home = std::make_unique<QTemporaryDir>();
        const QString folder = home->filePath(QStringLiteral("Applications/tavro"));
        if (!home->isValid() || !QDir().mkpath(folder)
            || !QFile::copy(pageFile, folder + QStringLiteral("/0.tavro"))) {
            home.reset();
        }
    }
    return home.get();
}

// "tavro: first paint <nanoseconds> <characters>": the nanoseconds when the line is one
// and its page shows what is looked for.
std::optional<qint64> firstPaintAt(const QByteArray &line, bool withGlyphs)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() != 5 || words.at(0) != "tavro:" || words.at(1) != "first"
        || words.at(2) != "paint") {
        return std::nullopt;
    }
    bool timeOk = false;
    bool countOk = false;
    const qint64 at = words.at(3).toLongLong(&timeOk);
    const int characters = words.at(4).toInt(&countOk);
    // With withGlyphs, a count of 1 is the end marker alone, so "tavro: first paint 5000 1" is
    // rejected and "tavro: first paint 5000 2" yields 5000.
    if (!timeOk || !countOk || (withGlyphs && characters <= 1)) {
        return std::nullopt;
    }
    return at;
}

// The start is subtracted from a time printed by another process, so both must count from the same
// origin. On Linux the steady clock is the system's monotonic clock, shared by all processes, and
// setting the wall clock does not move it.
qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ends the program as a user's logout would, and waits for it.
void endProgram(QProcess &program)
{
    if (program.state() == QProcess::NotRunning) {
        return;
    }
    program.terminate();
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
    }
}

} // namespace

void clearPageAndUndo(benchmark::State &state, int glyphs)
{
    TavroDocument document = *sharedBenchPageOfGlyphs(glyphs);
    PageEditor editor(&document);
    // The undo brings the page back, so each iteration clears a full page.
    for (auto _ : state) {
        editor.clearPage(0);
        editor.undo();
    }
}

void startToFirstInk(benchmark::State &state, const QString *pageFile, bool withGlyphs)
{
    const XvfbDesktop *const display = desktop();
    if (display == nullptr) {
        state.SkipWithError("Xvfb is missing or did not start");
        return;
    }
    const QTemporaryDir *const home = homeWithPage(*pageFile);
    if (home == nullptr) {
        state.SkipWithError("the home folder could not be made");
        return;
    }
    QProcessEnvironment environment = display->environment();
    environment.insert(QStringLiteral("HOME"), home->path());
    environment.insert(QStringLiteral("TAVRO_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setStandardOutputFile(QProcess::nullDevice());
        // waitForReadyRead() watches only the current read channel, and the reports come on
        // standard error.
        program.setReadChannel(QProcess::StandardError);
        const qint64 started = steadyNanoseconds();
        program.start(QStringLiteral(TAVRO_PATH), QStringList());
        std::optional<qint64> painted;
        QByteArray pending;
        // The 60 seconds limit each wait for output, not the whole start; the loop also ends when
        // the program exits.
        while (!painted && program.state() != QProcess::NotRunning
               && program.waitForReadyRead(60000)) {
            // A read may stop in the middle of a line. Only text up to a newline is parsed and
            // removed; the rest waits in pending for the next read.
            pending += program.readAllStandardError();
            qsizetype end = 0;
            while (!painted && (end = pending.indexOf('\n')) >= 0) {
                painted = firstPaintAt(pending.left(end), withGlyphs);
                pending.remove(0, end + 1);
            }
        }
        // Ended before the result is checked, so that the failure path leaves no process behind
        // either.
        endProgram(program);
        if (!painted) {
            state.SkipWithError("the program never reported its first paint");
            return;
        }
        // Only the span up to the paint counts, not the shutdown: a start at 2,000,000,000 and a
        // paint at 2,350,000,000 give 0.35 s.
        state.SetIterationTime(double(*painted - started) / 1e9);
    }
}
