#include "pagefeatures.h"

#include "taskqueue.h"
#include "tavrodocument.h"

#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>

namespace {

// Characters per job: at most enough that the cores share a page evenly, at least enough that
// handing a job out costs little beside it.
const int MostCharactersPerJob = 2048;
const int LeastCharactersPerJob = 256;

// Where each job's characters start, and where the last one's end. Jobs get smaller towards the
// end of the page, each a share of what is left, so the last ones end at about the same time on
// every core instead of a few long ones keeping the rest waiting.
std::vector<int> jobBounds(int from, int to)
{
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    std::vector<int> bounds { from };
    for (int at = from; at < to;) {
        const int share = (to - at) / (2 * threads);
        at += std::min(to - at, std::clamp(share, LeastCharactersPerJob, MostCharactersPerJob));
        bounds.push_back(at);
    }
    return bounds;
}

// Features of a run of characters and the blocks their samples lie in.
struct ComputedFeatures
{
    std::vector<GlyphFeatures> features;
    InkSampleBlocks blocks;
};

qsizetype samplesOf(std::vector<GlyphFeatures>::const_iterator from,
                    std::vector<GlyphFeatures>::const_iterator to)
{
    return std::accumulate(from, to, qsizetype(0), [](qsizetype sum, const GlyphFeatures &f) {
        return sum + f.samples().size();
    });
}

// The features of characters from .. to - 1, in jobs on every core. A page's characters are
// read where they lie, chunk by chunk, never copied into one list first.
template<typename Characters>
ComputedFeatures compute(const Characters &characters, int from, int to)
{
    ComputedFeatures computed;
    computed.features.resize(size_t(std::max(0, to - from)));
    const std::vector<int> bounds = jobBounds(from, to);
    const int jobs = int(bounds.size()) - 1;
    std::vector<InkSampleBlocks> jobBlocks(static_cast<size_t>(jobs));
    const auto computeJob = [&](int job) {
        const int first = bounds[size_t(job)];
        const int last = bounds[size_t(job) + 1];
        InkSamplePool pool(last - first);
        for (int i = first; i < last; ++i) {
            computed.features[size_t(i - from)] = GlyphFeatures(characters.at(i), pool);
        }
        jobBlocks[size_t(job)] = pool.takeBlocks();
    };
    // The calling thread takes jobs too, and a single job runs on it alone.
    TaskQueue queue;
    for (int job = 0; job < jobs; ++job) {
        queue.add([&computeJob, job] { computeJob(job); }, job > 0);
    }
    queue.wait();
    for (InkSampleBlocks &blocks : jobBlocks) {
        std::move(blocks.begin(), blocks.end(), std::back_inserter(computed.blocks));
    }
    return computed;
}

} // namespace

PageFeatures::PageFeatures(const QList<TavroChar> &characters)
{
    ComputedFeatures computed = compute(characters, 0, int(characters.size()));
    m_features = std::move(computed.features);
    m_usedSamples = samplesOf(m_features.cbegin(), m_features.cend());
    keepBlocks(std::move(computed.blocks));
}

PageFeatures::PageFeatures(const TavroDocument &document)
    : m_revision(document.revision())
{
    ComputedFeatures computed = compute(document.characters(), 0, document.count());
    m_features = std::move(computed.features);
    m_usedSamples = samplesOf(m_features.cbegin(), m_features.cend());
    keepBlocks(std::move(computed.blocks));
}

void PageFeatures::keepBlocks(InkSampleBlocks blocks)
{
    for (InkSampleBlock &block : blocks) {
        m_heldSamples += block.capacity;
        m_blocks.push_back(std::move(block));
    }
}

void PageFeatures::replace(int index, int removed, const QList<TavroChar> &inserted)
{
    index = std::clamp(index, 0, count());
    removed = std::clamp(removed, 0, count() - index);
    ComputedFeatures computed = compute(inserted, 0, int(inserted.size()));
    const auto at = m_features.begin() + index;
    m_usedSamples += samplesOf(computed.features.cbegin(), computed.features.cend())
        - samplesOf(at, at + removed);
    keepBlocks(std::move(computed.blocks));
    const auto overlap = std::min(removed, int(computed.features.size()));
    std::copy(computed.features.begin(), computed.features.begin() + overlap, at);
    if (removed > overlap) {
        m_features.erase(at + overlap, at + removed);
    } else {
        m_features.insert(at + overlap, computed.features.begin() + overlap,
                          computed.features.end());
    }
    m_revision = 0;
    packWhenSparse();
}

// Once the blocks hold more than twice the samples in use, and a block's worth besides, the
// samples in use move into one new block: a copy, nothing is computed again. Copies of these
// features keep the old blocks as long as they need them.
void PageFeatures::packWhenSparse()
{
    if (m_heldSamples <= 2 * m_usedSamples + InkSamplePool::BlockSamples) {
        return;
    }
    InkSampleBlock packed { std::shared_ptr<InkSample[]>(new InkSample[size_t(m_usedSamples)]),
                            m_usedSamples };
    InkSample *to = packed.samples.get();
    for (GlyphFeatures &features : m_features) {
        const qsizetype count = features.m_count;
        if (count > 0) {
            std::memcpy(to, features.m_samples, size_t(count) * sizeof(InkSample));
            features.m_samples = to;
            to += count;
        }
    }
    m_blocks.clear();
    m_blocks.push_back(std::move(packed));
    m_heldSamples = m_usedSamples;
}

void PageFeatures::update(const TavroDocument &document)
{
    if (m_revision != 0 && m_revision == document.revision()) {
        return;
    }
    const std::optional<TavroDocumentChange> change
        = m_revision == 0 ? std::nullopt : document.changeSince(m_revision);
    if (!change) {
        *this = PageFeatures(document);
        return;
    }
    const int prefix = std::min({ change->unchangedPrefix, count(), document.count() });
    const int suffix
        = std::min(change->unchangedSuffix, std::min(count(), document.count()) - prefix);
    const int removed = count() - prefix - suffix;
    const QList<TavroChar> inserted
        = document.characters().mid(prefix, document.count() - prefix - suffix);
    replace(prefix, removed, inserted);
    m_revision = document.revision();
}
