#ifndef BENCHLONGPAGE_H
#define BENCHLONGPAGE_H

#include <benchmark/benchmark.h>

#include <QString>

// What a long page costs where the whole page is at stake at once.

// Clear Page and its undo, one step each through the page's editor, on a copy of the bench
// page of `glyphs` glyphs (see benchpages.h); no window.
void clearPageAndUndo(benchmark::State &state, int glyphs);

// The real program started in a home folder of its own that holds one page, page 0, a copy
// of the page file at *pageFile, on an X server of its own (Xvfb, started once): the time
// from starting the process to the end of the first paint that shows that page, which the
// program prints when TAVRO_REPORT_FIRST_PAINT is set (see FirstPaintReport); withGlyphs:
// a paint counts only once it shows more than the end marker. Skipped, so that its figure
// reads NOT MEASURED, where Xvfb is missing.
void startToFirstInk(benchmark::State &state, const QString *pageFile, bool withGlyphs);

#endif // BENCHLONGPAGE_H
