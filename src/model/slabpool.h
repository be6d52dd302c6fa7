#ifndef SLABPOOL_H
#define SLABPOOL_H

#include <QMutex>

#include <memory>
#include <vector>

namespace PageFile {

// Bytes of a page as they are fed, in slabs: a run's records may lie in two, so only a
// record that goes on past a slab's end is carried into the next one. A slab whose runs are
// read comes back for the next bytes, so a page is read through the few slabs that wait to
// be read at any time, not through fresh memory for all of its bytes.
class SlabPool : public std::enable_shared_from_this<SlabPool>
{
public:
    static constexpr qsizetype SlabBytes = 1024 * 1024;

    // A slab of SlabBytes, or of `bytes` when it needs more.
    std::shared_ptr<char[]> take(qsizetype bytes);

private:
    QMutex m_mutex;
    std::vector<std::unique_ptr<char[]>> m_free;
};

} // namespace PageFile

#endif // SLABPOOL_H
