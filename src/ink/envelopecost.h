#ifndef ENVELOPECOST_H
#define ENVELOPECOST_H

#include "glyphfeatures.h"

#include <cstddef>

// How far a glyph's samples lie outside an envelope of a query's samples, in the matcher's
// integer cost: for each sample, 16 × the squared distances of its position values and
// `directionCost` × those of its direction values from the envelope's range. The sum is
// checked against `limit` after every eight samples; once it is over, the sum stops there
// and -1 is returned.
namespace EnvelopeCost {

// One sample at a time.
qint64 plain(const InkSample *samples, const InkSample *lower, const InkSample *upper, size_t count,
             int directionCost, qint64 limit);

// The same result, eight samples at a time where the processor has SSE2.
qint64 fast(const InkSample *samples, const InkSample *lower, const InkSample *upper, size_t count,
            int directionCost, qint64 limit);

} // namespace EnvelopeCost

#endif // ENVELOPECOST_H
