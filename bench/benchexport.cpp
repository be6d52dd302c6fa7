#include "benchexport.h"

#include "benchpages.h"
#include "pagefile.h"
#include "pageimage.h"
#include "pagepng.h"
#include "tavrodocument.h"

#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const int ExportWidth = 1000;
const int ExportCharHeight = 40;

struct ExportInputs
{
    QTemporaryDir folder;
    TavroDocument page = benchPageOfGlyphs(10000);
    QString largePath = folder.filePath(QStringLiteral("10000.tavro"));
    QString tinyPath = folder.filePath(QStringLiteral("10.tavro"));
    bool ready = folder.isValid() && savePageFile(page, largePath)
        && savePageFile(benchPageOfGlyphs(10), tinyPath);
};

const ExportInputs &exportInputs()
{
    static const ExportInputs inputs;
    return inputs;
}

void exportProcess(benchmark::State &state, const QString &pagePath)
{
    if (!exportInputs().ready) {
        state.SkipWithError("the benchmark pages cannot be written");
        return;
    }
    const QString out = pagePath + QLatin1String(".png");
    const QStringList arguments = { QStringLiteral("--width"),
                                    QString::number(ExportWidth),
                                    QStringLiteral("--char-height"),
                                    QString::number(ExportCharHeight),
                                    QStringLiteral("-o"),
                                    out,
                                    pagePath };
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral(TAVRO_EXPORT_PATH), arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            state.SkipWithError("tavro-export failed");
            return;
        }
    }
}

} // namespace

void exportProcess10000Glyphs(benchmark::State &state)
{
    exportProcess(state, exportInputs().largePath);
}

void exportProcess10Glyphs(benchmark::State &state)
{
    exportProcess(state, exportInputs().tinyPath);
}

void exportWritePng(benchmark::State &state)
{
    const TavroDocument &page = exportInputs().page;
    QByteArray bytes;
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (writePagePng(page, ExportWidth, ExportCharHeight, buffer) != PagePngStatus::Written) {
            state.SkipWithError("the PNG was not written");
            return;
        }
    }
    state.counters["bytes"] = double(bytes.size());
}

void exportPaintPicture(benchmark::State &state)
{
    const TavroDocument &page = exportInputs().page;
    // The picture's memory is made once: only the fill and the paint are timed.
    QImage picture = renderPageImage(page, ExportWidth, ExportCharHeight);
    const int spacing = ExportCharHeight / 4;
    for (auto _ : state) {
        picture.fill(Qt::white);
        QPainter painter(&picture);
        page.paintPage(&painter, 0, ExportWidth, ExportCharHeight, spacing, spacing);
    }
}
