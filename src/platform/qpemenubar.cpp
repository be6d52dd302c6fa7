/*
 * Builds a menu bar that stays a widget inside its window.
 */
#include "qpemenubar.h"

QPEMenuBar::QPEMenuBar(QWidget *parent)
    : QMenuBar(parent)
{
    setNativeMenuBar(false);
}
