#ifndef INKSEARCH_H
#define INKSEARCH_H

#include "inkmatch.h"
#include "inkmatcher.h"
#include "inkquery.h"
#include "inksimilarity.h"
#include "pagefeatures.h"

#include <QFuture>
#include <QList>

#include <memory>

// A search for a written query over the features of a set of pages. Every run of as many
// consecutive glyphs as the query has, with no other character inside, is a candidate;
// those scoring at least the threshold are the matches, best first (ties in page and index
// order). The pages are shared, not copied: a page's features may be replaced for the next
// search while one runs on the old ones.
class InkSearch
{
public:
    using Page = std::shared_ptr<const PageFeatures>;

    InkSearch() = default;
    explicit InkSearch(const InkMatcher &matcher);

    // Runs on every core and returns when done. A threshold of 0 or less gives every
    // candidate; an empty query gives nothing.
    QList<InkMatch> find(const InkQuery &query, const QList<Page> &pages,
                         double threshold = DefaultInkThreshold) const;
    // The same off the calling thread, for the window: the future's one result is the list.
    QFuture<QList<InkMatch>> start(const InkQuery &query, const QList<Page> &pages,
                                   double threshold = DefaultInkThreshold) const;

    const InkMatcher &matcher() const { return m_matcher; }

private:
    InkMatcher m_matcher;
};

#endif // INKSEARCH_H
