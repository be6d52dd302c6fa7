// tavro-bench: how Tavro's costs grow, as ratios of two timings taken side by side in one
// run (absolute times drift too much between machines and runs to be compared).
//
// Every timing is a Google Benchmark whose repetitions are interleaved at random with those
// of all the others; each figure divides the fastest repetitions of two of them, and its
// spread tells how far the typical (median) repetitions of the two lay above the fastest.
// The table at the end gives every figure with its target, and the exit status is 1 when a
// figure misses its target.

#include "benchautosave.h"
#include "benchclipboard.h"
#include "benchedit.h"
#include "benchexport.h"
#include "benchfind.h"
#include "benchlongpage.h"
#include "benchpages.h"
#include "benchpageset.h"
#include "benchrepaint.h"
#include "benchscroll.h"
#include "glyphpacker.h"
#include "pagefile.h"
#include "segmentrecorder.h"
#include "tavrodocument.h"
#include "tavrowidget.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// Flow parameters of a page at the main window's middle size: h = 24, s = h / 4, l = h / 8.
const int PageWidth = 480;
const int CharHeight = 24;
const int CharSpacing = CharHeight / 4;
const int LineSpacing = CharHeight / 8;

const int SmallPage = 10000;
const int LargePage = 100000;
const int HugePage = 1000000;
const int RepaintGlyphs = 2000;

// --- inputs ------------------------------------------------------------------------------

struct Inputs
{
    QTemporaryDir folder;
    TavroDocument emptyPage;
    TavroDocument penPage = benchPageOfCharacters(SmallPage);
    TavroDocument repaintPage = benchPageOfGlyphs(RepaintGlyphs);
    TavroDocument smallPage = benchPageOfGlyphs(SmallPage);
    TavroDocument largePage = benchPageOfGlyphs(LargePage);
    QString largePagePath = folder.filePath(QStringLiteral("large.tavro"));
    QByteArray largePageBytes;
    // Written once and not kept in memory: 1,000,000 glyphs.
    QString hugePagePath = folder.filePath(QStringLiteral("huge.tavro"));
    qint64 hugePageSize = 0;
    QString emptyPagePath = folder.filePath(QStringLiteral("empty.tavro"));
    QString savePath = folder.filePath(QStringLiteral("saved.tavro"));
    QString writePath = folder.filePath(QStringLiteral("written.bin"));

    bool prepare()
    {
        if (!folder.isValid() || !savePageFile(largePage, largePagePath)) {
            return false;
        }
        QFile file(largePagePath);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        largePageBytes = file.readAll();
        if (!savePageFile(benchPageOfGlyphs(HugePage), hugePagePath)) {
            return false;
        }
        hugePageSize = QFileInfo(hugePagePath).size();
        if (!savePageFile(emptyPage, emptyPagePath)) {
            return false;
        }
        return !largePageBytes.isEmpty() && hugePageSize > 0;
    }
};

Inputs *inputs = nullptr;

// --- pen moves ---------------------------------------------------------------------------

// A shown page widget with the pen down, as the writing surface of the main window is.
class PenOnPage
{
public:
    explicit PenOnPage(TavroDocument *document)
        : m_widget(nullptr, "page", document, false)
    {
        m_widget.setDimensions(CharHeight, CharSpacing, LineSpacing);
        m_widget.resize(PageWidth, 640);
        m_widget.show();
        m_ready = QTest::qWaitForWindowExposed(&m_widget);
        send(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    }

    ~PenOnPage()
    {
        send(QEvent::MouseButtonRelease, m_pen, Qt::LeftButton, Qt::NoButton);
        m_widget.hide();
    }

    bool isReady() const { return m_ready; }

    // One pen move along a zig-zag over the page, and the paint it asks for.
    void move()
    {
        ++m_step;
        m_pen = QPoint(100 + m_step % 240, 100 + (m_step / 240) % 2 * 3 + m_step % 7);
        send(QEvent::MouseMove, m_pen, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

private:
    void send(QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(m_widget.mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&m_widget, &event);
    }

    TavroWidget m_widget;
    bool m_ready = false;
    int m_step = 0;
    QPoint m_pen = QPoint(100, 100);
};

void penMove(benchmark::State &state, TavroDocument *document)
{
    PenOnPage pen(document);
    if (!pen.isReady()) {
        state.SkipWithError("the page widget was never shown");
        return;
    }
    for (auto _ : state) {
        pen.move();
    }
}

// --- repaint -----------------------------------------------------------------------------

QImage repaintCanvas()
{
    const TavroDocument &page = inputs->repaintPage;
    const int lines = page.lineCount(PageWidth, CharHeight, CharSpacing);
    QImage canvas(PageWidth, lines * (CharHeight + LineSpacing), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    return canvas;
}

int cursorAtEnd(const TavroDocument &page)
{
    return page.count() - 1;
}

void paintPage(benchmark::State &state)
{
    QImage canvas = repaintCanvas();
    const TavroDocument &page = inputs->repaintPage;
    for (auto _ : state) {
        QPainter painter(&canvas);
        page.paintPage(&painter, cursorAtEnd(page), PageWidth, CharHeight, CharSpacing,
                       LineSpacing);
    }
}

// The lines and fills that paintPage() draws, recorded once and replayed with the fewest
// painter calls. Null when replaying does not give the very pixels of the page paint.
std::optional<PaintedSegments> recordedSegments(const QImage &canvas)
{
    const TavroDocument &page = inputs->repaintPage;
    SegmentRecorder recorder(canvas.size());
    {
        QPainter painter(&recorder);
        page.paintPage(&painter, cursorAtEnd(page), PageWidth, CharHeight, CharSpacing,
                       LineSpacing);
    }
    QImage painted = canvas;
    QImage replayed = canvas;
    {
        QPainter painter(&painted);
        page.paintPage(&painter, cursorAtEnd(page), PageWidth, CharHeight, CharSpacing,
                       LineSpacing);
    }
    {
        QPainter painter(&replayed);
        painter.setRenderHint(QPainter::Antialiasing, false);
        recorder.segments().replay(painter);
    }
    if (painted != replayed) {
        return std::nullopt;
    }
    return recorder.segments();
}

void drawSegments(benchmark::State &state)
{
    QImage canvas = repaintCanvas();
    const std::optional<PaintedSegments> segments = recordedSegments(canvas);
    if (!segments) {
        state.SkipWithError("replaying the recorded lines differs from the page paint");
        return;
    }
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, false);
        segments->replay(painter);
    }
    state.counters["lines"] = double(segments->lineCount());
}

// --- page files --------------------------------------------------------------------------

// Every load replaces the page the one before it loaded, as opening a page in place of
// another does: freeing the old characters is part of the time.
void loadPage(benchmark::State &state, const QString *path)
{
    TavroDocument page;
    for (auto _ : state) {
        if (!loadPageFile(page, *path)) {
            state.SkipWithError("the page did not load");
            return;
        }
    }
}

// What load() cannot do without: the same characters made afresh in memory, their glyphs
// packed into shared blocks as a loaded page holds them, but from values already decoded.
void makeCharacters(benchmark::State &state)
{
    const TavroCharList &source = inputs->largePage.characters();
    std::vector<QPolygon> points;
    std::vector<QBitArray> connections;
    points.reserve(size_t(source.size()));
    connections.reserve(size_t(source.size()));
    for (const TavroChar &original : source) {
        points.push_back(original.points());
        connections.push_back(original.connections());
    }
    QList<TavroChar> made;
    made.reserve(source.size());
    // As large as a page file of these glyphs could be, so blocks are of their full size.
    const qint64 fileLeft = qint64(GlyphPacker::BlockBytes) * 2;
    for (auto _ : state) {
        GlyphPacker packer;
        for (qsizetype i = 0; i < source.size(); ++i) {
            const TavroChar &original = source.at(i);
            TavroChar &c = made.emplaceBack();
            c.setKind(original.kind());
            c.setReferenceHeight(original.referenceHeight());
            const QPolygon &glyphPoints = points[size_t(i)];
            const QBitArray &bits = connections[size_t(i)];
            c.setStroke(glyphPoints.constData(), glyphPoints.size(),
                        PackedGlyph::boxOf(glyphPoints.constData(), glyphPoints.size()),
                        bits.bits(), bits.size(), &packer, fileLeft);
            c.setText(original.text());
        }
        state.PauseTiming();
        made.clear();
        state.ResumeTiming();
    }
}

// The least a load must do: read(2) the whole file into a buffer that is already there and
// warm, so the time is the system's copy of the bytes and nothing else. The buffer starts on
// a page, as the file's bytes do in the page cache: a buffer a few bytes off a cache line,
// which is where the allocator may happen to put it, takes the copy twice as long.
void readBytes(benchmark::State &state, const QString *path)
{
    constexpr std::align_val_t PageAlignment { 4096 };
    const auto release
        = [PageAlignment](char *bytes) { ::operator delete[](bytes, PageAlignment); };
    const size_t size = size_t(QFileInfo(*path).size());
    const size_t capacity = size + 1;
    const std::unique_ptr<char[], decltype(release)> owner(new (PageAlignment) char[capacity],
                                                           release);
    std::fill_n(owner.get(), capacity, '\0');
    char *const buffer = owner.get();
    const QByteArray name = QFile::encodeName(*path);
    for (auto _ : state) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("the page file cannot be read");
            return;
        }
        size_t total = 0;
        ssize_t got = 0;
        while ((got = ::read(fd, buffer + total, capacity - total)) > 0) {
            total += size_t(got);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer);
        if (total != size) {
            state.SkipWithError("the page file was not read whole");
            return;
        }
    }
}

void savePage(benchmark::State &state)
{
    for (auto _ : state) {
        if (!savePageFile(inputs->largePage, inputs->savePath)) {
            state.SkipWithError("the page was not saved");
            return;
        }
    }
}

// The same bytes written the way save() writes a page: through a QSaveFile, whose commit
// syncs the file to disk and renames it over the old one.
void writeBytes(benchmark::State &state)
{
    for (auto _ : state) {
        QSaveFile file(inputs->writePath);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(inputs->largePageBytes) != inputs->largePageBytes.size()
            || !file.commit()) {
            state.SkipWithError("the bytes were not written");
            return;
        }
    }
}

// --- flow --------------------------------------------------------------------------------

void lineCount(benchmark::State &state, const TavroDocument *page)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(page->lineCount(PageWidth, CharHeight, CharSpacing));
    }
}

// A tap below the last line walks the whole flow.
void hitTest(benchmark::State &state, const TavroDocument *page)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(page->hitTest(PageWidth, std::numeric_limits<int>::max(),
                                               PageWidth, CharHeight, CharSpacing, LineSpacing));
    }
}

// --- memory ------------------------------------------------------------------------------

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    // Files under /proc report a size of 0, so read up to the end rather than test atEnd().
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(prefix)) {
            // "VmHWM:     1234 kB"
            const QList<QByteArray> parts = line.mid(prefix.size()).simplified().split(' ');
            bool ok = false;
            const qint64 kilobytes = parts.value(0).toLongLong(&ok);
            return ok ? kilobytes * 1024 : -1;
        }
    }
    return -1;
}

// Bytes the allocator has handed out and not been given back, or 0 where that is unknown.
qint64 heapBytes()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}

// Run in a process of its own: prints the resident bytes with an empty document and the
// peak resident bytes once the page is loaded into it.
int measureLoadMemory(const char *pagePath)
{
    TavroDocument document;
    // Start the peak afresh at what is resident now, where the kernel allows it.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5");
        clearRefs.close();
    }
    const qint64 before = qMax(statusBytes("VmRSS"), statusBytes("VmHWM"));
    const qint64 heapBefore = heapBytes();
    if (!loadPageFile(document, QString::fromLocal8Bit(pagePath))) {
        return 1;
    }
    const qint64 after = statusBytes("VmHWM");
    const qint64 heap = heapBytes() - heapBefore;
    std::printf("%lld %lld %d %lld\n", qlonglong(before), qlonglong(after), document.count(),
                qlonglong(heap));
    return before < 0 || after < 0 ? 1 : 0;
}

struct LoadMemory
{
    std::optional<double> peak; // peak above an empty document ÷ file size
    std::optional<double> heap; // heap the loaded page holds ÷ file size
};

// The memory a load of the page at `path` takes, from a child process.
LoadMemory loadMemoryRatios(const QString &path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--load-memory"), path });
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        return {};
    }
    const QList<QByteArray> numbers = child.readAllStandardOutput().simplified().split(' ');
    const qint64 before = numbers.value(0).toLongLong();
    const qint64 after = numbers.value(1).toLongLong();
    const qint64 heap = numbers.value(3).toLongLong();
    const double fileSize = double(QFileInfo(path).size());
    std::printf("Memory: %.1f MiB resident with an empty document, %.1f MiB peak and %.1f MiB "
                "of heap after loading %s characters from %.1f MiB\n",
                before / 1048576.0, after / 1048576.0, heap / 1048576.0,
                numbers.value(2).constData(), fileSize / 1048576.0);
    LoadMemory memory;
    memory.peak = double(after - before) / fileSize;
    if (heap > 0) {
        memory.heap = double(heap) / fileSize;
    }
    return memory;
}

// --- the table ---------------------------------------------------------------------------

// Keeps the fastest and the median repetition of every benchmark and shows only those.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    struct Timing
    {
        double fastest = 0;
        double median = 0;
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::vector<Run> shown;
        for (const Run &run : runs) {
            const std::string &name = run.run_name.function_name;
            const double seconds
                = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.error_occurred) {
                m_timings.erase(name);
                shown.push_back(run);
            } else if (single) {
                m_timings[name] = { seconds, seconds };
                shown.push_back(run);
            } else if (aggregate && run.aggregate_name == "min") {
                m_timings[name].fastest = seconds;
                shown.push_back(run);
            } else if (aggregate && run.aggregate_name == "median") {
                m_timings[name].median = seconds;
                shown.push_back(run);
            }
        }
        if (!shown.empty()) {
            ConsoleReporter::ReportRuns(shown);
        }
    }

    std::optional<Timing> timing(const std::string &name) const
    {
        const auto found = m_timings.find(name);
        if (found == m_timings.end() || found->second.fastest <= 0) {
            return std::nullopt;
        }
        return found->second;
    }

private:
    std::map<std::string, Timing> m_timings;
};

// A measured figure and, for a ratio of timings, its spread: how far above their fastest
// repetitions the median repetitions of its two timings lay, the larger of the two, as a
// fraction (0.05: the typical repetition took 5 % longer than the fastest).
struct Measured
{
    Measured() = default;
    Measured(std::optional<double> measured)
        : value(measured)
    {
    }

    std::optional<double> value;
    std::optional<double> spread;
};

struct Figure
{
    const char *title;
    Measured measured;
    double target; // 0: reported only
};

Measured ratio(const MedianReporter &times, const char *numerator, const char *denominator)
{
    const std::optional<MedianReporter::Timing> top = times.timing(numerator);
    const std::optional<MedianReporter::Timing> bottom = times.timing(denominator);
    if (!top || !bottom) {
        return Measured();
    }
    Measured measured(top->fastest / bottom->fastest);
    const auto spreadOf = [](const MedianReporter::Timing &timing) {
        return timing.median > 0 ? timing.median / timing.fastest - 1 : 0;
    };
    measured.spread = std::max(spreadOf(*top), spreadOf(*bottom));
    return measured;
}

// Prints the table; false when a figure misses its target or could not be measured.
bool printFigures(const std::vector<Figure> &figures)
{
    bool allMet = true;
    std::printf("\n%-72s %9s %7s %8s  %s\n", "Figure", "Measured", "Spread", "Target", "Result");
    for (const Figure &figure : figures) {
        char target[16] = "report";
        if (figure.target > 0) {
            std::snprintf(target, sizeof target, "<= %.1f", figure.target);
        }
        const std::optional<double> &value = figure.measured.value;
        if (!value) {
            std::printf("%-72s %9s %7s %8s  %s\n", figure.title, "-", "", target, "NOT MEASURED");
            allMet = allMet && figure.target <= 0;
            continue;
        }
        char spread[16] = "";
        if (figure.measured.spread) {
            std::snprintf(spread, sizeof spread, "+%.0f%%", *figure.measured.spread * 100);
        }
        const bool met = figure.target <= 0 || *value <= figure.target;
        allMet = allMet && met;
        std::printf("%-72s %9.2f %7s %8s  %s\n", figure.title, *value, spread, target,
                    figure.target <= 0 ? "-" : (met ? "meets" : "MISSES"));
    }
    return allMet;
}

// The fastest repetition: what the code costs when nothing else on the machine gets in its
// way, which is what a ratio of two timings should compare.
double fastest(const std::vector<double> &times)
{
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

// Repetitions of timings whose fastest repetition swings between runs: whole processes,
// and paints that share the machine's memory bandwidth with whatever else runs.
const int SwingingRepetitions = 25;

void registerBenchmarks()
{
    const auto add = [](const char *name, auto &&function, auto... arguments) {
        return benchmark::RegisterBenchmark(name, function, arguments...)
            ->ComputeStatistics("min", fastest)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    };
    const auto addSwinging = [&](const char *name, auto &&function, auto... arguments) {
        add(name, function, arguments...)->Repetitions(SwingingRepetitions);
    };
    add("PenMove_EmptyPage", penMove, &inputs->emptyPage);
    add("PenMove_10000Characters", penMove, &inputs->penPage);
    addSwinging("Repaint_PaintPage", paintPage);
    addSwinging("Repaint_DrawLines", drawSegments);
    add("Load_100000Glyphs", loadPage, &inputs->largePagePath);
    add("SelectAllCopy_100000Glyphs", selectAllAndCopy, &inputs->largePage);
    add("Paste_100000Glyphs", pasteCopiedPage, &inputs->largePage);
    add("GlyphAfterCopy_100000Glyphs", glyphAfterCopy, &inputs->largePage);
    add("Load_ReadBytes", readBytes, &inputs->largePagePath);
    add("Load_1000000Glyphs", loadPage, &inputs->hugePagePath)->Repetitions(5);
    add("Load_ReadBytes_1000000Glyphs", readBytes, &inputs->hugePagePath)->Repetitions(5);
    add("Load_MakeCharacters", makeCharacters);
    add("Save_100000Glyphs", savePage);
    add("Save_WriteBytes", writeBytes);
    add("LineCount_10000Glyphs", lineCount, &inputs->smallPage);
    add("LineCount_100000Glyphs", lineCount, &inputs->largePage);
    add("HitTest_10000Glyphs", hitTest, &inputs->smallPage);
    add("HitTest_100000Glyphs", hitTest, &inputs->largePage);
    addSwinging("Export_Process_10000Glyphs", exportProcess10000Glyphs);
    addSwinging("Export_Process_10Glyphs", exportProcess10Glyphs);
    add("Export_Process_100000Glyphs", exportProcess100000Glyphs)->Repetitions(9);
    add("Export_Zlib_100000Glyphs", exportZlib100000Glyphs)->Repetitions(9);
    addSwinging("Export_Zlib_10000Glyphs", exportZlib10000Glyphs);
    addSwinging("Export_WritePng_10000Glyphs", exportWritePng);
    addSwinging("Export_PaintPicture_10000Glyphs", exportPaintPicture);
    addSwinging("Export_WritePdf_10000Glyphs", exportWritePdf);
    addSwinging("Export_QPdfWriter_10000Glyphs", exportQPdfWriter);
    addSwinging("GlyphCommit_WithHistory", glyphCommitWithHistory);
    add("Autosave_PenMove_Saving", penMoveWithAutosave)
        ->MinTime(AutosaveSeconds)
        ->Repetitions(AutosaveRepetitions);
    add("Autosave_PenMove_NotSaving", penMoveWithoutAutosave)
        ->MinTime(AutosaveSeconds)
        ->Repetitions(AutosaveRepetitions);
    add("Autosave_PenMove_Continuous", penMoveSavingContinuously);
    add("Autosave_GlyphCommit_Saving", glyphCommitWithAutosave)
        ->MinTime(AutosaveSeconds)
        ->Repetitions(AutosaveRepetitions);
    add("Autosave_GlyphCommit_NotSaving", glyphCommitWithoutAutosave)
        ->MinTime(AutosaveSeconds)
        ->Repetitions(AutosaveRepetitions);
    add("Autosave_GlyphCommit_Continuous", glyphCommitSavingContinuously);
    add("Autosave_GlyphCommit_SaveStarting", glyphCommitInCopyPhase);
    add("Autosave_LongPage_CommitAsSaveStarts", longPageCommitAsSaveStarts)
        ->Iterations(4)
        ->Repetitions(5);
    add("Autosave_LongPage_CommitWithoutAutosave", longPageCommitWithoutAutosave)
        ->Iterations(4)
        ->Repetitions(5);
    addSwinging("GlyphCommit_WithoutHistory", glyphCommitWithoutHistory);
    add("LongPage_Commit_1000000Glyphs", glyphCommitAtEnd, 1000000);
    add("LongPage_Commit_1000Glyphs", glyphCommitAtEnd, 1000);
    add("LongPage_Backspace_1000000Glyphs", backspaceAtEnd, 1000000);
    add("LongPage_Backspace_1000Glyphs", backspaceAtEnd, 1000);
    add("LongPage_Tap_1000000Glyphs", tapAtEnd, 1000000);
    add("LongPage_Tap_1000Glyphs", tapAtEnd, 1000);
    add("LongPage_ScrollByPage_1000000Glyphs", scrollByPage, 1000000);
    add("LongPage_Repaint_1000Glyphs", repaintView, 1000);
    addSwinging("ViewRepaint_Commit_FullView", commitOnFullView);
    addSwinging("ViewRepaint_BlitWholeCanvas", blitWholeCanvas);
    add("ViewRepaint_Commit_1000000GlyphsWithBar", commitOnLongPageWithBar);
    add("ViewRepaint_Commit_1000GlyphsWithoutBar", commitOnShortPageWithoutBar);
    add("LongPage_ClearAndUndo_1000000Glyphs", clearPageAndUndo, 1000000);
    add("LongPage_ClearAndUndo_1000Glyphs", clearPageAndUndo, 1000);
    add("Find_100000Glyphs", find100000Glyphs);
    add("Find_1000000Glyphs", find1000000Glyphs);
    add("Find_Features_100000Glyphs", features100000Glyphs);

    // A window on many pages: a few single runs each, timed by hand around the one step.
    const auto addPageSet = [](const char *name, auto &&function, int pages) {
        benchmark::RegisterBenchmark(name, function, pages)
            ->ComputeStatistics("min", fastest)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    };
    // Whole processes under an X server: a few single runs each, timed from the start of
    // the process to the end of its first paint.
    const auto addStart = [](const char *name, const QString *pageFile, bool withGlyphs) {
        benchmark::RegisterBenchmark(name, startToFirstInk, pageFile, withGlyphs)
            ->ComputeStatistics("min", fastest)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(7)
            ->Unit(benchmark::kMillisecond);
    };
    addStart("Start_FirstInk_1000000Glyphs", &inputs->hugePagePath, true);
    addStart("Start_FirstInk_EmptyPage", &inputs->emptyPagePath, false);
    addPageSet("PageSet_Start_1000Pages", benchPageSetStart, 1000);
    addPageSet("PageSet_Start_10000Pages", benchPageSetStart, 10000);
    addPageSet("PageSet_DeletePage_1001Pages", benchPageSetDeletePage, 1001);
    addPageSet("PageSet_DeletePage_10001Pages", benchPageSetDeletePage, 10001);
    addPageSet("PageSet_Quit_1000Pages", benchPageSetQuit, 1000);
    addPageSet("PageSet_Quit_10000Pages", benchPageSetQuit, 10000);
}

} // namespace

// Run in a process of its own: one window's life on a page set of the given size, with
// its times in seconds, and the bytes each page visited keeps.
int measurePageSet(int pages)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "tavro-bench";
    char *argv[] = { name, nullptr };
    QApplication application(argc, argv);
    BenchPageSet set(pages);
    if (!set.isValid()) {
        return 2;
    }
    const PageSetTimes times = timePageSet(set);
    std::printf("%d pages: start %.3f s, Del Page %.3f s, New Page %.3f s, Quit %.3f s, "
                "resident %lld MB\n",
                pages, times.start, times.deletePage, times.newPage, times.quit,
                times.residentBytes / (1024 * 1024));
    set.reset();
    std::printf("%.0f bytes a page visited keeps\n",
                bytesPerVisitedPage(set, qMin(pages - 1, 500)));
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--load-memory") == 0) {
        return measureLoadMemory(argv[2]);
    }
    if (argc == 3 && qstrcmp(argv[1], "--page-set") == 0) {
        return measurePageSet(std::atoi(argv[2]));
    }
    // A benchmark page of N glyphs into a file, for profiling by hand.
    if (argc == 4 && qstrcmp(argv[1], "--write-page") == 0) {
        return savePageFile(benchPageOfGlyphs(qBound(0, atoi(argv[2]), 10000000)),
                            QString::fromLocal8Bit(argv[3]))
            ? 0
            : 1;
    }

    // The allocator stays as glibc sets it up and adjusts it: a program that frees large
    // blocks gets warm memory back for the next ones, the benchmarks included. A baseline is
    // set up the same way (a read into a buffer that is already there), so neither side
    // of a figure pays for fresh pages the other is spared.

    // The writing surface is measured on a window nobody sees.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--autosave-memory") == 0) {
        return measureLongPageSaveMemory(argv[2]);
    }

    Inputs benchInputs;
    if (!benchInputs.prepare()) {
        std::fprintf(stderr, "tavro-bench: cannot write the benchmark pages\n");
        return 2;
    }
    inputs = &benchInputs;

    // Repetitions interleaved at random keep the two sides of each ratio side by side in
    // time; the command line may override any of these.
    std::vector<std::string> defaults = {
        "--benchmark_repetitions=9",
        "--benchmark_min_time=0.1",
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_report_aggregates_only=true",
    };
    std::vector<char *> arguments = { argv[0] };
    for (std::string &option : defaults) {
        arguments.push_back(option.data());
    }
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(argv[i]);
    }
    int argumentCount = int(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(argumentCount, arguments.data())) {
        return 2;
    }

    registerBenchmarks();
    MedianReporter times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();

    const LoadMemory memory = loadMemoryRatios(inputs->largePagePath);
    const LoadMemory hugeMemory = loadMemoryRatios(inputs->hugePagePath);
    const std::optional<double> saveMemory = longPageSaveMemoryRatio();
    const std::optional<double> historyMemory = historyMemoryRatio();
    const std::optional<double> flowCacheBytes = flowCacheBytesPerCharacter();
    const std::optional<double> copyMemory = copyMemoryRatio();
    const std::vector<Figure> figures = {
        { "pen move on a page of 10,000 characters / on an empty page",
          ratio(times, "PenMove_10000Characters", "PenMove_EmptyPage"), 1.2 },
        { "full repaint of 2,000 glyphs / the same lines drawn directly",
          ratio(times, "Repaint_PaintPage", "Repaint_DrawLines"), 1.5 },
        { "load of 100,000 glyphs, the previous page freed / read(2) into a warm buffer",
          ratio(times, "Load_100000Glyphs", "Load_ReadBytes"), 3 },
        { "  for comparison: making its characters in memory / reading the bytes",
          ratio(times, "Load_MakeCharacters", "Load_ReadBytes"), 0 },
        { "select all and copy of 100,000 glyphs, bytes and picture made / load of the page",
          ratio(times, "SelectAllCopy_100000Glyphs", "Load_100000Glyphs"), 2 },
        { "paste of 100,000 glyphs, bytes decoded, one step / load of the page",
          ratio(times, "Paste_100000Glyphs", "Load_100000Glyphs"), 2 },
        { "  for comparison: the first glyph on the page after that copy / load of the page",
          ratio(times, "GlyphAfterCopy_100000Glyphs", "Load_100000Glyphs"), 0 },
        { "copy of 100,000 glyphs, heap it holds once the page is gone / the page's heap",
          copyMemory, 1.5 },
        { "save of 100,000 glyphs / writing as many bytes",
          ratio(times, "Save_100000Glyphs", "Save_WriteBytes"), 4 },
        { "lineCount at 100,000 glyphs / at 10,000",
          ratio(times, "LineCount_100000Glyphs", "LineCount_10000Glyphs"), 12 },
        { "hitTest at 100,000 glyphs / at 10,000",
          ratio(times, "HitTest_100000Glyphs", "HitTest_10000Glyphs"), 12 },
        { "load of 1,000,000 glyphs / read(2) of its file into a warm buffer",
          ratio(times, "Load_1000000Glyphs", "Load_ReadBytes_1000000Glyphs"), 3 },
        { "peak memory of loading 100,000 glyphs, above an empty document / file size", memory.peak,
          2 },
        { "heap of a loaded page of 100,000 glyphs / its file", memory.heap, 1.0 },
        { "heap of a loaded page of 1,000,000 glyphs / its file", hugeMemory.heap, 1.0 },
        { "tavro-export of 10,000 glyphs / of 10 glyphs, whole process at 1000 x 40",
          ratio(times, "Export_Process_10000Glyphs", "Export_Process_10Glyphs"), 2 },
        { "tavro-export of 100,000 glyphs at 1000 x 40 / zlib on every core from made pixels",
          ratio(times, "Export_Process_100000Glyphs", "Export_Zlib_100000Glyphs"), 2 },
        { "tavro-export of 10,000 glyphs at 1000 x 40 / zlib on every core from made pixels",
          ratio(times, "Export_Process_10000Glyphs", "Export_Zlib_10000Glyphs"), 2 },
        { "PNG of 10,000 glyphs, painting included / painting the picture once",
          ratio(times, "Export_WritePng_10000Glyphs", "Export_PaintPicture_10000Glyphs"), 1 },
        { "PDF of 10,000 glyphs at 1000 x 40 / drawing them into a QPdfWriter",
          ratio(times, "Export_WritePdf_10000Glyphs", "Export_QPdfWriter_10000Glyphs"), 0.1 },
        { "  its size / 1.07 MB (the best peer's for these glyphs)", pdfSizeToPeer(), 1 },
        { "  its size / the QPdfWriter drawing's", pdfSizeToQPdfWriter(), 0 },
        { "glyph commit on 10,000 characters with its undo step / without",
          ratio(times, "GlyphCommit_WithHistory", "GlyphCommit_WithoutHistory"), 1.1 },
        { "history of 1,000 edits on 100,000 glyphs, heap it holds / the page's heap",
          historyMemory, 0.1 },
        { "glyph commit and repaint at the end of 1,000,000 glyphs / of 1,000",
          ratio(times, "LongPage_Commit_1000000Glyphs", "LongPage_Commit_1000Glyphs"), 1.5 },
        { "backspace and repaint at the end of 1,000,000 glyphs / of 1,000",
          ratio(times, "LongPage_Backspace_1000000Glyphs", "LongPage_Backspace_1000Glyphs"), 1.5 },
        { "tap and repaint at the end of 1,000,000 glyphs / of 1,000",
          ratio(times, "LongPage_Tap_1000000Glyphs", "LongPage_Tap_1000Glyphs"), 1.5 },
        { "scroll by a page on 1,000,000 glyphs / full repaint of 1,000",
          ratio(times, "LongPage_ScrollByPage_1000000Glyphs", "LongPage_Repaint_1000Glyphs"), 1.5 },
        { "flow caches of a view, bytes a character (1,000,000 glyphs)", flowCacheBytes, 16 },
        { "glyph commit and repaint on a full 480 x 600 view / blit of the whole canvas",
          ratio(times, "ViewRepaint_Commit_FullView", "ViewRepaint_BlitWholeCanvas"), 2 },
        { "the same on 1,000,000 glyphs, scroll bar shown / on 1,000 glyphs, no bar",
          ratio(times, "ViewRepaint_Commit_1000000GlyphsWithBar",
                "ViewRepaint_Commit_1000GlyphsWithoutBar"),
          1.2 },
        { "Clear Page and its undo on 1,000,000 glyphs / on 1,000",
          ratio(times, "LongPage_ClearAndUndo_1000000Glyphs", "LongPage_ClearAndUndo_1000Glyphs"),
          1.5 },
        { "start to first ink on screen, 1,000,000-glyph page / empty page (Xvfb)",
          ratio(times, "Start_FirstInk_1000000Glyphs", "Start_FirstInk_EmptyPage"), 3 },
        { "find of a 3-glyph query on 100,000 glyphs, features ready / load of the page",
          ratio(times, "Find_100000Glyphs", "Load_100000Glyphs"), 1 },
        { "features of 100,000 glyphs / load of the page",
          ratio(times, "Find_Features_100000Glyphs", "Load_100000Glyphs"), 1 },
        { "find of a 3-glyph query on 1,000,000 glyphs / on 100,000",
          ratio(times, "Find_1000000Glyphs", "Find_100000Glyphs"), 12 },
        { "pen move on 10,000 characters with autosave / without",
          ratio(times, "Autosave_PenMove_Saving", "Autosave_PenMove_NotSaving"), 1.1 },
        { "glyph commit on 10,000 characters with autosave / without",
          ratio(times, "Autosave_GlyphCommit_Saving", "Autosave_GlyphCommit_NotSaving"), 1.1 },
        { "  pen move, a save running all the time / without",
          ratio(times, "Autosave_PenMove_Continuous", "Autosave_PenMove_NotSaving"), 0 },
        { "  glyph commit, a save running all the time / without",
          ratio(times, "Autosave_GlyphCommit_Continuous", "Autosave_GlyphCommit_NotSaving"), 0 },
        { "  glyph commit right as a save starts / without",
          ratio(times, "Autosave_GlyphCommit_SaveStarting", "Autosave_GlyphCommit_NotSaving"), 0 },
        { "glyph commit on 1,000,000 glyphs right as a save starts / without autosave",
          ratio(times, "Autosave_LongPage_CommitAsSaveStarts",
                "Autosave_LongPage_CommitWithoutAutosave"),
          1.5 },
        { "peak memory while that save runs / the same commit without autosave", saveMemory, 1.1 },
        { "window start on 10,000 pages / on 1,000",
          ratio(times, "PageSet_Start_10000Pages", "PageSet_Start_1000Pages"), 12 },
        { "Del Page of the middle page among 10,001 / among 1,001",
          ratio(times, "PageSet_DeletePage_10001Pages", "PageSet_DeletePage_1001Pages"), 12 },
        { "Quit on 10,000 pages / on 1,000",
          ratio(times, "PageSet_Quit_10000Pages", "PageSet_Quit_1000Pages"), 12 },
    };
    return printFigures(figures) ? 0 : 1;
}
