#ifndef BENCHPAGES_H
#define BENCHPAGES_H

#include "tavrodocument.h"

// The pages the benchmarks work on, made afresh in every run from a fixed sequence, so that
// every run and every machine measures the same characters.
//
// The sequence is handwritten glyphs of 13 to 17 points (15 on average) in one or two pen
// traces, written on a surface 300 pixels high (reference height 100), with a space after
// every fifth glyph and a line break after every sixtieth. Every page is a prefix of it,
// followed by the end marker.

// A page of exactly `glyphs` glyphs, with the spaces and line breaks among them.
TavroDocument benchPageOfGlyphs(int glyphs);

// A page of exactly `characters` characters before the end marker.
TavroDocument benchPageOfCharacters(int characters);

// benchPageOfGlyphs(glyphs), made once per run and kept for every benchmark that shows it: a
// page of a million glyphs takes seconds to make. Whoever edits it puts it back as it was.
TavroDocument *sharedBenchPageOfGlyphs(int glyphs);

#endif // BENCHPAGES_H
