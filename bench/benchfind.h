#ifndef BENCHFIND_H
#define BENCHFIND_H

#include <benchmark/benchmark.h>

// Finding by drawing on the benchmark pages: a query of three glyphs (the page's first
// three, written again elsewhere on the surface) at the default threshold, on every core.

// The find on the page of 100,000 glyphs and on one of 1,000,000, their features computed
// beforehand, as the window keeps them beside its pages.
void find100000Glyphs(benchmark::State &state);
void find1000000Glyphs(benchmark::State &state);
// Computing the features of the page of 100,000 glyphs, on every core.
void features100000Glyphs(benchmark::State &state);

#endif // BENCHFIND_H
