/*
 * Lays the pages out as sheets, sets the printer to the first sheet's paper, then draws all sheets
 * through one painter, with a callback that starts further printer pages.
 */
#include "sheetprinting.h"

#include "paintersheetcanvas.h"
#include "sheetpainter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace {

QPageSize pageSizeOf(const QSizeF &points)
{
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
}

} // namespace

bool printPages(const QList<TavroDocument> &pages, const PaperOptions &options, QPrinter &printer,
                QString &problem)
{
    const SheetLayout layout(pages, options);
    if (!layout.problem().isEmpty()) {
        problem = layout.problem();
        return false;
    }
    printer.setFullPage(true);
    // Set before painting begins, since that opens the first page; constFirst() needs a layout
    // without a problem to have a sheet.
    printer.setPageLayout(QPageLayout(pageSizeOf(layout.sheets().constFirst().size),
                                      QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&printer)) {
        problem = QStringLiteral("the printer cannot be drawn on");
        return false;
    }
    // A point is 1/72 inch, so 600 dpi gives about 8.33 dots per point.
    const qreal dotsPerPoint = printer.resolution() / 72.0;
    PainterSheetCanvas canvas(painter, dotsPerPoint, [&printer](const QSizeF &size) {
        if (printer.pageLayout().pageSize().size(QPageSize::Point) != size) {
            // A new size must precede newPage() to apply to that page.
            printer.setPageSize(pageSizeOf(size));
        }
        return printer.newPage();
    });
    const bool drawn = drawSheets(pages, layout, canvas);
    const bool ended = painter.end();
    if (!drawn || !ended) {
        problem = QStringLiteral("the printer failed");
        return false;
    }
    return true;
}
