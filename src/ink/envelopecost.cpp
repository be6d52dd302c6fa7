#include "envelopecost.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

namespace {

// The largest direction weight whose products with a value's distance (at most 254) fit the
// 16 bits that the vector loop multiplies in.
const int MostVectorDirectionCost = 128;

qint64 plainFrom(size_t from, qint64 sum, const InkSample *samples, const InkSample *lower,
                 const InkSample *upper, size_t count, int directionCost, qint64 limit)
{
    const auto outside = [](int value, int low, int high) {
        return std::max(0, low - value) + std::max(0, value - high);
    };
    for (size_t j = from; j < count; ++j) {
        const InkSample &q = samples[j];
        const InkSample &low = lower[j];
        const InkSample &high = upper[j];
        const int x = outside(q.x, low.x, high.x);
        const int y = outside(q.y, low.y, high.y);
        const int dx = outside(q.dx, low.dx, high.dx);
        const int dy = outside(q.dy, low.dy, high.dy);
        sum += 16 * (x * x + y * y) + qint64(directionCost) * (dx * dx + dy * dy);
        // Checked now and then: the sum only grows.
        if ((j & 7) == 7 && sum > limit) {
            return -1;
        }
    }
    return sum;
}

} // namespace

namespace EnvelopeCost {

qint64 plain(const InkSample *samples, const InkSample *lower, const InkSample *upper, size_t count,
             int directionCost, qint64 limit)
{
    return plainFrom(0, 0, samples, lower, upper, count, directionCost, limit);
}

qint64 fast(const InkSample *samples, const InkSample *lower, const InkSample *upper, size_t count,
            int directionCost, qint64 limit)
{
    qint64 sum = 0;
    size_t j = 0;
#if defined(__SSE2__)
    // With the sign bits flipped the bytes compare as unsigned, so saturating differences
    // give how far each value lies outside its range (at most 254, the sum of both sides
    // where a range is empty); squared and weighted, the values of two samples at a time
    // add up in 32 bits.
    if (directionCost >= 0 && directionCost <= MostVectorDirectionCost) {
        const __m128i signs = _mm_set1_epi8(char(0x80));
        const __m128i zero = _mm_setzero_si128();
        const qint16 direction = qint16(directionCost);
        const __m128i weights
            = _mm_setr_epi16(16, 16, direction, direction, 16, 16, direction, direction);
        const auto load = [&signs](const InkSample *at) {
            return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), signs);
        };
        // Four samples: their costs in pairs of 32-bit lanes.
        const auto costs = [&](size_t at) {
            const __m128i q = load(samples + at);
            const __m128i low = load(lower + at);
            const __m128i high = load(upper + at);
            const __m128i away = _mm_adds_epu8(_mm_subs_epu8(low, q), _mm_subs_epu8(q, high));
            const __m128i first = _mm_unpacklo_epi8(away, zero);
            const __m128i second = _mm_unpackhi_epi8(away, zero);
            return _mm_add_epi32(_mm_madd_epi16(first, _mm_mullo_epi16(first, weights)),
                                 _mm_madd_epi16(second, _mm_mullo_epi16(second, weights)));
        };
        for (; j + 8 <= count; j += 8) {
            __m128i block = _mm_add_epi32(costs(j), costs(j + 4));
            block = _mm_add_epi32(block, _mm_shuffle_epi32(block, _MM_SHUFFLE(1, 0, 3, 2)));
            block = _mm_add_epi32(block, _mm_shuffle_epi32(block, _MM_SHUFFLE(2, 3, 0, 1)));
            sum += _mm_cvtsi128_si32(block);
            if (sum > limit) {
                return -1;
            }
        }
    }
#endif
    return plainFrom(j, sum, samples, lower, upper, count, directionCost, limit);
}

} // namespace EnvelopeCost
