/*
 * Measures how the main window's costs depend on the number of page files. A page set points HOME
 * at its temporary folder and fills it with small pages, and windows opened afterwards work on
 * them. HOME is shared by the whole process, so a set must be entered before its files are written
 * or a window is made. The steps are timed either in one pass over a single window's life or as
 * separate benchmarks that reuse one set for each size.
 */
#include "benchpageset.h"

#include "benchpages.h"
#include "pagefile.h"
#include "pagesession.h"
#include "tavro.h"
#include "tavropaths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Reads the VmRSS line of Linux's process status, which counts in units of 1024 bytes: "VmRSS:
// 1234 kB" gives 1,263,616. Returns -1 where the file or the line is missing.
long long residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).simplified().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

// Answers Ok to the next modal box, from inside its event loop.
void answerNextBoxOk()
{
    // Must be called before the step that opens the box, since a modal box blocks its caller. The
    // timer has a zero interval, so it looks on every pass of the event loop until a message box
    // is active, then stops and deletes itself before clicking.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(0);
}

// Restarts the clock as it reads it, so successive calls give the length of each phase rather than
// a running total.
double seconds(QElapsedTimer &clock)
{
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    clock.restart();
    return elapsed;
}

} // namespace

// The old HOME is saved in the initialiser list, before enter() replaces it. enter() comes before
// reset(), which writes the page files to wherever pageFolder() then points.
BenchPageSet::BenchPageSet(int pages)
    : m_oldHome(qgetenv("HOME"))
    , m_pages(pages)
{
    enter();
    m_valid = m_home.isValid() && reset();
}

void BenchPageSet::enter() const
{
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

BenchPageSet::~BenchPageSet()
{
    qputenv("HOME", m_oldHome);
}

// Removes the page and memo folders whole, so files added since go too, then writes pages 0 to
// m_pages - 1 again. Returns false at the first folder or file that cannot be written.
bool BenchPageSet::reset()
{
    QDir(pageFolder()).removeRecursively();
    QDir(memoFolder()).removeRecursively();
    if (!QDir().mkpath(pageFolder())) {
        return false;
    }
    const TavroDocument page = benchPageOfGlyphs(5);
    for (int n = 0; n < m_pages; ++n) {
        if (!savePageFile(page, pagePath(n))) {
            return false;
        }
    }
    return true;
}

// Shows the window and lets it draw; a window never exposed is said, as its figures are
// then of less than a start.
void showAndWait(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never exposed\n");
    }
    // Handles the events still queued, so that drawing they cause falls within the time the caller
    // measures.
    QCoreApplication::processEvents();
}

PageSetTimes timePageSet(BenchPageSet &set)
{
    PageSetTimes times;
    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<Tavro>();
    // With TAVRO_BENCH_PHASES set, the time to construct the window, before it is shown, goes to
    // standard error. TAVRO_BENCH_MADE_ONLY is looked at only then, and ends the process at this
    // point.
    if (qEnvironmentVariableIsSet("TAVRO_BENCH_PHASES")) {
        std::fprintf(stderr, "made %.3f\n", double(clock.nsecsElapsed()) / 1e9);
        if (qEnvironmentVariableIsSet("TAVRO_BENCH_MADE_ONLY")) {
            std::exit(0);
        }
    }
    showAndWait(*window);
    times.start = seconds(clock);

    window->tabs()->setCurrentIndex(set.pages() / 2);
    QCoreApplication::processEvents();
    // Leaves the switch to the middle tab out of the deletion's time.
    clock.restart();
    answerNextBoxOk();
    window->slotDeletePage();
    QCoreApplication::processEvents();
    times.deletePage = seconds(clock);

    window->slotNewPage();
    QCoreApplication::processEvents();
    times.newPage = seconds(clock);
    times.residentBytes = residentBytes();

    window->close();
    window.reset();
    QCoreApplication::processEvents();
    times.quit = seconds(clock);
    return times;
}

double bytesPerVisitedPage(BenchPageSet &set, int visits)
{
    auto window = std::make_unique<Tavro>();
    // The size the program opens at on a desktop.
    window->resize(480, 640);
    showAndWait(*window);
    const long long before = residentBytes();
    // Starts at 1 because the first page was already shown before the first reading. Events are
    // processed after each switch so that the page is really displayed before the next.
    for (int n = 1; n <= visits && n < set.pages(); ++n) {
        window->tabs()->setCurrentIndex(n);
        QCoreApplication::processEvents();
    }
    const long long after = residentBytes();
    window->close();
    return double(after - before) / visits;
}

namespace {

// One set of each size for the whole run; made when first asked for.
BenchPageSet &pageSetOf(int pages)
{
    static std::map<int, std::unique_ptr<BenchPageSet>> sets;
    std::unique_ptr<BenchPageSet> &set = sets[pages];
    if (!set) {
        set = std::make_unique<BenchPageSet>(pages);
    }
    // Needed on every call, not just the first: another set may have changed HOME since this one
    // was made.
    set->enter();
    return *set;
}

std::unique_ptr<Tavro> shownWindow()
{
    auto window = std::make_unique<Tavro>();
    showAndWait(*window);
    return window;
}

} // namespace

void benchPageSetStart(benchmark::State &state, int pages)
{
    BenchPageSet &set = pageSetOf(pages);
    if (!set.isValid()) {
        state.SkipWithError("cannot write the page set");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<Tavro> window = shownWindow();
        // Taken before the window is closed and destroyed, so neither counts towards the start.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        window->close();
    }
}

void benchPageSetDeletePage(benchmark::State &state, int pages)
{
    BenchPageSet &set = pageSetOf(pages);
    for (auto _ : state) {
        // Each iteration deletes a page, so the files are put back first and every deletion begins
        // with the same number of pages.
        if (!set.reset()) {
            state.SkipWithError("cannot write the page set");
            return;
        }
        std::unique_ptr<Tavro> window = shownWindow();
        window->tabs()->setCurrentIndex(pages / 2);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        answerNextBoxOk();
        window->slotDeletePage();
        QCoreApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        window->close();
    }
    // The set is shared with the other benchmarks of this size, so the last deletion is undone for
    // them.
    set.reset();
}

void benchPageSetQuit(benchmark::State &state, int pages)
{
    // Fetched for its side effect: it makes the set if needed and points HOME at it before the
    // windows open.
    BenchPageSet &set = pageSetOf(pages);
    for (auto _ : state) {
        std::unique_ptr<Tavro> window = shownWindow();
        QElapsedTimer clock;
        clock.start();
        window->close();
        window.reset();
        QCoreApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    Q_UNUSED(set);
}
