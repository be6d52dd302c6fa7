#include "inksamplepool.h"

#include <algorithm>

QList<InkSample> InkSamplePool::make(qsizetype n, InkSample *&samples)
{
    if (n <= 0 || n > BlockSamples / 8) {
        QList<InkSample> alone(n);
        samples = alone.data();
        return alone;
    }
    if (m_block.d_ptr() == nullptr || m_used + n > m_block.constAllocatedCapacity()) {
        const qsizetype capacity
            = std::clamp(std::max<qsizetype>(m_glyphsLeft, 1) * TypicalSamples, n, BlockSamples);
        m_block = QArrayDataPointer<InkSample>(QTypedArrayData<InkSample>::allocate(capacity));
        m_used = 0;
    }
    m_glyphsLeft = std::max<qsizetype>(m_glyphsLeft - 1, 0);
    samples = m_block.data() + m_used;
    m_used += n;
    // The new array's reference to the block, which it gives back when it goes.
    m_block.d_ptr()->ref();
    return QList<InkSample>(QArrayDataPointer<InkSample>(m_block.d_ptr(), samples, n));
}
