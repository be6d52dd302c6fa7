#ifndef BENCHEDIT_H
#define BENCHEDIT_H

#include <benchmark/benchmark.h>

#include <optional>

// What a page's undo history costs.

// A glyph committed at the end of a shown page of 10,000 characters and the page repainted,
// as the writing surface commits a glyph after its timer: through the page's history, and
// the same glyph put straight into the document with the same repaint.
void glyphCommitWithHistory(benchmark::State &state);
void glyphCommitWithoutHistory(benchmark::State &state);

// The heap that the history of 1,000 edits of every kind on a page of 100,000 glyphs holds
// on its own, ÷ the heap the page itself holds; nothing where the heap cannot be measured.
std::optional<double> historyMemoryRatio();

#endif // BENCHEDIT_H
