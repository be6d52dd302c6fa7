#include "pagefeatures.h"

#include "inksamplepool.h"
#include "tavrodocument.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>

namespace {

// Characters per job: enough that handing a job out costs little beside it, few enough that
// the cores share a page evenly.
const int CharactersPerJob = 4096;

// The features of characters from .. to - 1, in jobs on every core. A page's characters are
// read where they lie, chunk by chunk, never copied into one list first.
template<typename Characters>
std::vector<GlyphFeatures> compute(const Characters &characters, int from, int to)
{
    std::vector<GlyphFeatures> features(size_t(std::max(0, to - from)));
    const int jobs = (int(features.size()) + CharactersPerJob - 1) / CharactersPerJob;
    const auto computeJob = [&](int job) {
        const int first = from + job * CharactersPerJob;
        const int last = std::min(to, first + CharactersPerJob);
        InkSamplePool pool(last - first);
        for (int i = first; i < last; ++i) {
            features[size_t(i - from)] = GlyphFeatures(characters.at(i), pool);
        }
    };
    if (jobs <= 1) {
        if (jobs == 1) {
            computeJob(0);
        }
        return features;
    }
    std::vector<int> jobNumbers(static_cast<size_t>(jobs));
    std::iota(jobNumbers.begin(), jobNumbers.end(), 0);
    QtConcurrent::blockingMap(jobNumbers, computeJob);
    return features;
}

} // namespace

PageFeatures::PageFeatures(const QList<TavroChar> &characters)
    : m_features(compute(characters, 0, int(characters.size())))
{
}

PageFeatures::PageFeatures(const TavroDocument &document)
    : m_features(compute(document.characters(), 0, document.count()))
    , m_revision(document.revision())
{
}

void PageFeatures::replace(int index, int removed, const QList<TavroChar> &inserted)
{
    index = std::clamp(index, 0, count());
    removed = std::clamp(removed, 0, count() - index);
    std::vector<GlyphFeatures> computed = compute(inserted, 0, int(inserted.size()));
    const auto at = m_features.begin() + index;
    const auto overlap = std::min(removed, int(computed.size()));
    std::move(computed.begin(), computed.begin() + overlap, at);
    if (removed > overlap) {
        m_features.erase(at + overlap, at + removed);
    } else {
        m_features.insert(at + overlap, std::make_move_iterator(computed.begin() + overlap),
                          std::make_move_iterator(computed.end()));
    }
    m_revision = 0;
}

void PageFeatures::update(const TavroDocument &document)
{
    if (m_revision != 0 && m_revision == document.revision()) {
        return;
    }
    const std::optional<TavroDocumentChange> change
        = m_revision == 0 ? std::nullopt : document.changeSince(m_revision);
    if (!change) {
        m_features = compute(document.characters(), 0, document.count());
        m_revision = document.revision();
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
