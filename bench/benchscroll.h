#ifndef BENCHSCROLL_H
#define BENCHSCROLL_H

#include <benchmark/benchmark.h>

#include <optional>

// What an edit, a tap and a scroll cost on a long page against a short one. Each works on a
// shown page widget of 480 x 640 at size 24 whose view shows the end of the page, where the
// cursor stands; `glyphs` is the page's length (benchPageOfGlyphs()).

// A glyph committed at the cursor, as the commit timer does, with its repaint.
void glyphCommitAtEnd(benchmark::State &state, int glyphs);
// Backspace at the cursor, with its repaint.
void backspaceAtEnd(benchmark::State &state, int glyphs);
// A tap in point mode on the view, which places the cursor and repaints.
void tapAtEnd(benchmark::State &state, int glyphs);
// The view moved by one page height, up and down in turn, in the middle of the page.
void scrollByPage(benchmark::State &state, int glyphs);
// An immediate repaint of the whole view, the page unchanged.
void repaintView(benchmark::State &state, int glyphs);

// Bytes a character that the view's flow caches hold on the page of 1,000,000 glyphs, after
// a few edits; nothing when the page cannot be shown.
std::optional<double> flowCacheBytesPerCharacter();

#endif // BENCHSCROLL_H
