#ifndef BENCHAUTOSAVE_H
#define BENCHAUTOSAVE_H

#include <benchmark/benchmark.h>

// What autosave costs the pen: on a shown page of 10,000 characters, one pen move (with its
// paint) and one glyph commit (with its repaint), each with a save of the page running on
// the worker thread all the time (far more often than the program saves: a second after
// the last change, at most every 1.5 s while writing) and without autosave.
//
// A save shares the document's list of characters only for its first fraction of a
// millisecond, while it makes a list of its own; an edit in that phase copies the list.
// glyphCommitWithAutosave() commits after that phase, while the worker writes and syncs the
// page, which is where nearly all of a save's time goes; glyphCommitInCopyPhase() commits
// right as the save starts, the worst case, which the program's timing makes rare (a save
// starts a second after the last change, and glyphs come at least 500 ms apart).
void penMoveWithAutosave(benchmark::State &state);
void penMoveWithoutAutosave(benchmark::State &state);
void glyphCommitWithAutosave(benchmark::State &state);
void glyphCommitInCopyPhase(benchmark::State &state);
void glyphCommitWithoutAutosave(benchmark::State &state);

#endif // BENCHAUTOSAVE_H
