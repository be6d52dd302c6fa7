#ifndef QPEAPPLICATION_H
#define QPEAPPLICATION_H

#include <QApplication>
#include <QSize>

// The application object of a handheld program. On the device it shows the main window over
// the whole screen; on a desktop the main window opens as a portrait page instead.
class QPEApplication : public QApplication
{
    Q_OBJECT

public:
    QPEApplication(int &argc, char **argv);

    // Shows widget as the program's main window: a resizable top-level window in portrait,
    // sized like a handheld page and fitted to the available area of its screen. The
    // handheld's no-maximise flag has no meaning on a desktop, where nothing is maximised.
    void showMainWidget(QWidget *widget, bool noMaximize = false);

    // The window size showMainWidget() uses for a screen area of the given size: 480 x 640
    // (a 240 x 320 handheld page at twice its size) when that fits into 9/10 of the area,
    // else the largest 3 : 4 portrait that does. Pixels, truncated toward zero.
    static QSize pageWindowSize(const QSize &available);
};

#endif // QPEAPPLICATION_H
