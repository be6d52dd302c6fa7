/*
 * Keeps its state in function-local statics, so the two one-time reports are shared by all
 * surfaces in the process.
 */
#include "firstpaintreport.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>

void FirstPaintReport::painted(int characterCount)
{
    // Looked up at the first call only; setting the variable later changes nothing.
    static const bool enabled = qEnvironmentVariableIsSet("TAVRO_REPORT_FIRST_PAINT");
    if (!enabled) {
        return;
    }
    // Paints happen on the window's thread only.
    static bool reportedEmpty = false;
    static bool reportedCharacters = false;
    // A reference, so setting it below marks the chosen flag: count 1 uses reportedEmpty, count 2
    // reportedCharacters.
    bool &reported = characterCount > 1 ? reportedCharacters : reportedEmpty;
    if (reported) {
        return;
    }
    reported = true;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(
        stderr, "tavro: first paint %lld %d\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
        characterCount);
    std::fflush(stderr);
}
