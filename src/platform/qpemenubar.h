#ifndef QPEMENUBAR_H
#define QPEMENUBAR_H

#include <QMenuBar>

// The menu bar of a handheld program, which lives inside a tool bar of the main window. It
// stays there on every desktop: it is never handed to a desktop-wide global menu.
class QPEMenuBar : public QMenuBar
{
    Q_OBJECT

public:
    explicit QPEMenuBar(QWidget *parent = nullptr);
};

#endif // QPEMENUBAR_H
