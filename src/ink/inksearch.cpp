/*
 * Cuts the run starts of all pages into jobs, compares each job's candidates on the thread pool
 * and merges the matches into one sorted list. The jobs only read the query, its bounds and the
 * distance limit, and each appends to its own list, so they need no lock.
 */
#include "inksearch.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Run starts per job.
const int StartsPerJob = 4096;

struct Job
{
    int page = 0;
    int first = 0;
    int last = 0; // one past the last start
    QList<InkMatch> matches;
};

// Page and index settle equal scores, so the order does not depend on how the sort treats ties.
bool isBetter(const InkMatch &a, const InkMatch &b)
{
    if (a.score != b.score) {
        return a.score > b.score;
    }
    if (a.page != b.page) {
        return a.page < b.page;
    }
    return a.index < b.index;
}

} // namespace

InkSearch::InkSearch(const InkMatcher &matcher)
    : m_matcher(matcher)
{
}

QList<InkMatch> InkSearch::find(const InkQuery &query, const QList<Page> &pages,
                                double threshold) const
{
    if (query.isEmpty()) {
        return {};
    }
    const int length = query.count();
    std::vector<Job> jobs;
    for (int p = 0; p < pages.size(); ++p) {
        const Page &page = pages.at(p);
        // A page of 10 characters has 8 starts for a query of 3; a null page or one shorter than
        // the query gets no job.
        const int starts = page ? page->count() - length + 1 : 0;
        for (int first = 0; first < starts; first += StartsPerJob) {
            jobs.push_back({ p, first, std::min(starts, first + StartsPerJob), {} });
        }
    }
    const double limit = m_matcher.distanceLimit(threshold);
    const InkMatcher::QueryBounds bounds = m_matcher.bounds(query);
    const auto runJob = [&](Job &job) {
        const PageFeatures &page = *pages.at(job.page);
        const GlyphFeatures *glyphs = page.data();
        // Glyphs in a row ending just before the current start, so that each start looks
        // at one new character only.
        int glyphsInRow = 0;
        // For a query of 3 this counts characters first and first + 1; the loop below adds first +
        // 2 and so completes the first run.
        for (int i = job.first; i < job.first + length - 1; ++i) {
            glyphsInRow = glyphs[i].isGlyph() ? glyphsInRow + 1 : 0;
        }
        for (int start = job.first; start < job.last; ++start) {
            glyphsInRow = glyphs[start + length - 1].isGlyph() ? glyphsInRow + 1 : 0;
            if (glyphsInRow < length) {
                continue;
            }
            const double distance = m_matcher.runDistance(query, glyphs + start, limit, &bounds);
            // Above the limit the value may come from a comparison given up early, so it is no
            // distance to score.
            if (distance > limit) {
                continue;
            }
            const double score = m_matcher.score(distance);
            if (score >= threshold || threshold <= 0) {
                job.matches.append({ job.page, start, length, score });
            }
        }
    };
    QtConcurrent::blockingMap(jobs, runJob);

    QList<InkMatch> matches;
    for (const Job &job : jobs) {
        matches.append(job.matches);
    }
    std::sort(matches.begin(), matches.end(), isBetter);
    return matches;
}

QFuture<QList<InkMatch>> InkSearch::start(const InkQuery &query, const QList<Page> &pages,
                                          double threshold) const
{
    // The task holds copies, as this object and the arguments may be gone before it runs.
    const InkSearch search = *this;
    return QtConcurrent::run(
        [search, query, pages, threshold] { return search.find(query, pages, threshold); });
}
