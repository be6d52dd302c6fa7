#include "tavroexitsaver.h"

#include "tavro.h"
#include "tavromemo.h"
#include "tavrowidget.h"

#include <QApplication>

#include <cstdlib>

namespace {

// The saver an exit() in the middle of the program finds; null once it has gone.
TavroExitSaver *g_saver = nullptr;

} // namespace

TavroExitSaver::TavroExitSaver(Tavro *window)
    : m_window(window)
{
    connect(&m_signals, &ExitSignals::received, this, &TavroExitSaver::endOnSignal);
    static const bool hooked = std::atexit(&TavroExitSaver::saveAtExit) == 0;
    Q_UNUSED(hooked);
    g_saver = this;
}

TavroExitSaver::~TavroExitSaver()
{
    g_saver = nullptr;
}

void TavroExitSaver::saveNow()
{
    if (auto *memo = qobject_cast<TavroMemo *>(QApplication::activeModalWidget())) {
        memo->writeNow();
    }
    if (TavroWidget *page = m_window->currentPage()) {
        page->commitPendingGlyph();
    }
    m_window->session()->saveChanges();
}

void TavroExitSaver::endOnSignal(int signalNumber)
{
    saveNow();
    // Every loop ends: an open dialog's too, which then writes its memo once more if need be.
    QCoreApplication::exit(128 + signalNumber);
}

void TavroExitSaver::saveAtExit()
{
    TavroExitSaver *const saver = g_saver;
    if (!saver) {
        return;
    }
    g_saver = nullptr;
    saver->saveNow();
    // The window is never destroyed after this exit(): its lock goes here.
    saver->m_window->session()->holdLock(nullptr);
}
