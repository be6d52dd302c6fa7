#ifndef BENCHCLIPBOARD_H
#define BENCHCLIPBOARD_H

#include <benchmark/benchmark.h>

#include <optional>

class TavroDocument;

// What selecting, copying and pasting a long page costs, on the page of 100,000 glyphs that
// the load benchmark reads from its file.

// Select All, then everything a copy puts out as other programs ask for it: the clipboard
// data, its characters' bytes and its picture (none for a page this long: too large).
void selectAllAndCopy(benchmark::State &state, const TavroDocument *page);
// The bytes of such a copy decoded and pasted as one step into an empty page.
void pasteCopiedPage(benchmark::State &state, const TavroDocument *page);

// A glyph put at the end of the page while a copy of all of it is on the clipboard: the
// first edit after such a copy copies the page's list, which the copy shared until then.
void glyphAfterCopy(benchmark::State &state, const TavroDocument *page);

// The heap a copy of the whole page holds on the clipboard once the page is gone ÷ the heap
// the page held; nothing where the heap cannot be measured.
std::optional<double> copyMemoryRatio();

#endif // BENCHCLIPBOARD_H
