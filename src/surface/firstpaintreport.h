#ifndef FIRSTPAINTREPORT_H
#define FIRSTPAINTREPORT_H

// For measuring how long the program takes to show its page: with TAVRO_REPORT_FIRST_PAINT
// set in the environment, the first paint of a page surface whose document holds characters
// besides the end marker, and the first paint of one that holds only the end marker, each
// print one line on standard error:
//
//   tavro: first paint <nanoseconds of the monotonic clock> <characters in the document>
//
// A paint ends with the frame drawn, right before Qt hands it to the window system. Without
// the variable nothing is printed and nothing is measured.
class FirstPaintReport
{
public:
    // Called by the page surface at the end of each paint.
    static void painted(int characterCount);
};

#endif // FIRSTPAINTREPORT_H
