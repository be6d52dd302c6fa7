#ifndef BENCHREPAINT_H
#define BENCHREPAINT_H

#include <benchmark/benchmark.h>

// What a glyph commit costs on screen once an edit repaints only the rows it changed. Each
// commits a glyph written with the pen at the end of a shown page at size 24, as the commit
// timer does, the repaint of the view included.

// A 480 x 600 view filled with lines, no scroll bar.
void commitOnFullView(benchmark::State &state);
// The least any repaint of that view costs: a widget of 480 x 600 whose paint only copies a
// kept canvas of its size, repainted whole.
void blitWholeCanvas(benchmark::State &state);
// A 480 x 600 view at the end of a page of 1,000,000 glyphs, with the scroll bar shown.
void commitOnLongPageWithBar(benchmark::State &state);
// A page of 1,000 glyphs in a view 480 wide and as tall as the page, so without a bar.
void commitOnShortPageWithoutBar(benchmark::State &state);

#endif // BENCHREPAINT_H
