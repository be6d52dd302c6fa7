#ifndef BENCHPAGESET_H
#define BENCHPAGESET_H

#include <QString>
#include <QTemporaryDir>

namespace benchmark {
class State;
}

class Tavro;

// A home folder of its own with `pages` page files of a few glyphs each, set as HOME while
// it lives, for the main window's costs in the number of pages: the start, Del Page, New
// Page and Quit.
class BenchPageSet
{
public:
    explicit BenchPageSet(int pages);
    ~BenchPageSet();
    BenchPageSet(const BenchPageSet &) = delete;
    BenchPageSet &operator=(const BenchPageSet &) = delete;

    // Sets HOME to this set's home folder (the windows opened next work on it).
    void enter() const;

    bool isValid() const { return m_valid; }
    int pages() const { return m_pages; }
    // Puts the page files back as they were made (after a deletion or a new page).
    bool reset();

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    int m_pages;
    bool m_valid = false;
};

// The times of one window's life on a page set, in seconds.
struct PageSetTimes
{
    double start = 0; // made and shown
    double deletePage = 0; // Del Page of the middle page, answered Ok
    double newPage = 0;
    double quit = 0; // closed and destroyed
    long long residentBytes = 0;
};

// One window on the page set: started, shown, a page deleted, a new page, then closed.
PageSetTimes timePageSet(BenchPageSet &set);

// The resident memory of a window that has shown `visits` of its pages in turn, above the
// window that has shown one; prints and returns the bytes a page visited keeps.
double bytesPerVisitedPage(BenchPageSet &set, int visits);

// The benchmarks, each timing only its step (manual time): a window made and shown on
// `pages` pages; Del Page of the middle page, answered Ok; the window closed and destroyed.
void benchPageSetStart(benchmark::State &state, int pages);
void benchPageSetDeletePage(benchmark::State &state, int pages);
void benchPageSetQuit(benchmark::State &state, int pages);

#endif // BENCHPAGESET_H
