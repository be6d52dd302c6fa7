#ifndef BENCHEXPORT_H
#define BENCHEXPORT_H

#include <benchmark/benchmark.h>

#include <optional>

// What exporting a page costs, on the benchmark page of 10,000 glyphs at the largest width
// (1000) and a character height of 40: a picture of 1000 x 20,000 pixels.

// The whole tavro-export process writing one page as a PNG, on the 10,000-glyph page and on
// a page of 10 glyphs, where starting the process is nearly all of the time.
void exportProcess10000Glyphs(benchmark::State &state);
void exportProcess10Glyphs(benchmark::State &state);
// The same on a page of 100,000 glyphs, a picture of over 200,000 rows.
void exportProcess100000Glyphs(benchmark::State &state);

// The least those two files cost: the same 4-bit scanlines, made beforehand, deflated with
// zlib in strips on every core and written as the same PNG to a file synced to disk.
void exportZlib100000Glyphs(benchmark::State &state);
void exportZlib10000Glyphs(benchmark::State &state);

// Writing the 10,000-glyph page as tavro-export's PNG into memory, painting included, on
// every core; and the least the picture costs without any PNG: filling an image of its size,
// made beforehand, with white and painting the page on it once, on one thread.
void exportWritePng(benchmark::State &state);
void exportPaintPicture(benchmark::State &state);

// Writing the 10,000-glyph page as tavro-export's PDF into memory (the fit layout, one PDF
// unit a pixel), and drawing the same page into a QPdfWriter, one line a segment, as the
// export did before it had a PDF writer of its own.
void exportWritePdf(benchmark::State &state);
void exportQPdfWriter(benchmark::State &state);

// The size of that PDF over 1.07 MB, what the best peer writes for the same glyphs; and over
// the QPdfWriter drawing's.
std::optional<double> pdfSizeToPeer();
std::optional<double> pdfSizeToQPdfWriter();

#endif // BENCHEXPORT_H
