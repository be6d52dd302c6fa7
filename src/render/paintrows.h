#ifndef PAINTROWS_H
#define PAINTROWS_H

#include <QPainter>

// Rows of the painter that painting can change, or no limit when anything may be visible.
// Every character of line k lies within rows k * P - 1 .. k * P + P - 1 as long as
// 0 <= h <= P, so lines outside the painter's rows can be skipped without a pixel changing.
struct VisibleRows
{
    bool limited = false;
    qint64 top = 0;
    qint64 bottom = 0;

    bool holdsLine(qint64 baseline, qint64 pitch) const
    {
        return !limited || (baseline >= top && baseline - pitch <= bottom);
    }

    // Smooth ink reaches further than its one-pixel trace: half its pen and the
    // antialiased edge around it.
    void widen(int rowsEachWay)
    {
        top -= rowsEachWay;
        bottom += rowsEachWay;
    }
};

inline VisibleRows visibleRows(const QPainter *painter, int h, int l)
{
    VisibleRows rows;
    const QPaintDevice *device = painter->device();
    if (device == nullptr || h < 0 || l < 0 || !painter->worldTransform().isIdentity()) {
        return rows;
    }
    QRect area(0, 0, device->width(), device->height());
    if (painter->hasClipping()) {
        area &= painter->clipBoundingRect().toAlignedRect();
    }
    rows.limited = true;
    rows.top = area.top();
    rows.bottom = area.bottom();
    return rows;
}

#endif // PAINTROWS_H
