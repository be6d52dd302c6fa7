#include "slabpool.h"

namespace PageFile {

std::shared_ptr<char[]> SlabPool::take(qsizetype bytes)
{
    if (bytes > SlabBytes) {
        return std::shared_ptr<char[]>(new char[size_t(bytes)]);
    }
    std::unique_ptr<char[]> slab;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_free.empty()) {
            slab = std::move(m_free.back());
            m_free.pop_back();
        }
    }
    if (slab == nullptr) {
        slab.reset(new char[size_t(SlabBytes)]);
    }
    // Given back rather than freed; the pool lives as long as any of its slabs.
    return std::shared_ptr<char[]>(slab.release(), [pool = shared_from_this()](char *unused) {
        QMutexLocker locker(&pool->m_mutex);
        pool->m_free.emplace_back(unused);
    });
}

} // namespace PageFile
