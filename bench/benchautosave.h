#ifndef BENCHAUTOSAVE_H
#define BENCHAUTOSAVE_H

#include <benchmark/benchmark.h>

#include <optional>

// What autosave costs the pen: on a shown page of 10,000 characters, one pen move (with its
// paint) and one glyph commit (with its repaint), with autosave and without.
//
// With autosave as the program runs it, the page counts as changed again as soon as it is
// saved: a save starts a second after the last change, and every 1.5 s while glyphs keep
// coming, so a repetition has to last over 1.5 s to hold one (AutosaveSeconds).
//
// Saving continuously is the stress beyond that: a new save as soon as the last one is done,
// so the worker writes and syncs the page nearly all the time. A save shares the document's
// list of characters only for its first fraction of a millisecond, while it makes a list of
// its own; an edit in that phase copies the list. The continuous glyph commit comes after
// that phase; glyphCommitInCopyPhase() commits right as a save starts, the worst case.

// Seconds a repetition of the timings with the program's autosave lasts at least, and how
// many repetitions they get (fewer than the others, as each is long).
constexpr double AutosaveSeconds = 1.6;
constexpr int AutosaveRepetitions = 5;

void penMoveWithAutosave(benchmark::State &state);
void penMoveSavingContinuously(benchmark::State &state);
void penMoveWithoutAutosave(benchmark::State &state);
void glyphCommitWithAutosave(benchmark::State &state);
void glyphCommitSavingContinuously(benchmark::State &state);
void glyphCommitInCopyPhase(benchmark::State &state);
void glyphCommitWithoutAutosave(benchmark::State &state);

// The same right as a save starts, on a page of 1,000,000 glyphs, against the commit there
// without autosave; every repetition waits for the last save to end before it commits.
void longPageCommitAsSaveStarts(benchmark::State &state);
void longPageCommitWithoutAutosave(benchmark::State &state);

// Run in a process of its own ("saving" or "none"): shows the 1,000,000-glyph page, commits
// a glyph right as a save starts (or without autosave) and prints the peak resident bytes
// since the page was shown.
int measureLongPageSaveMemory(const char *saving);
// Peak memory of that with the save ÷ without it, from two child processes.
std::optional<double> longPageSaveMemoryRatio();

#endif // BENCHAUTOSAVE_H
