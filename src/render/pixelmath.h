#ifndef PIXELMATH_H
#define PIXELMATH_H

#include <QtGlobal>

#include <limits>

// Layout runs in 64-bit integers so that page data cannot overflow it; the painter takes ints.
inline int clampToInt(qint64 value)
{
    return int(qBound(qint64(std::numeric_limits<int>::min()), value,
                      qint64(std::numeric_limits<int>::max())));
}

#endif // PIXELMATH_H
