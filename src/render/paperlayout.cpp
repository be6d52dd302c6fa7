/*
 * Cuts pages into sheets and works out, in points, how large each sheet is and where its text
 * starts. The constructor does the whole layout at once: it fixes the line width, has
 * pageGeometry() flow each page at it, then deals the page's lines out over sheets. A failure
 * leaves a reason in m_problem and no sheets, so problem() is to be read before sheets(). A sheet
 * names its page by index, which is also the index of that page's geometry.
 */
#include "paperlayout.h"

#include "tavrodocument.h"

#include <cmath>
#include <limits>

Paper defaultPaper(const QLocale &locale)
{
    switch (locale.territory()) {
    case QLocale::UnitedStates:
    case QLocale::Canada:
    case QLocale::Mexico:
    case QLocale::Chile:
    case QLocale::Colombia:
    case QLocale::Venezuela:
    case QLocale::Philippines:
        return Paper::Letter;
    default:
        return Paper::A4;
    }
}

bool paperFromName(const QString &name, Paper *paper)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("a4")) {
        *paper = Paper::A4;
    } else if (lower == QLatin1String("letter")) {
        *paper = Paper::Letter;
    } else if (lower == QLatin1String("fit")) {
        *paper = Paper::Fit;
    } else {
        return false;
    }
    return true;
}

QSizeF paperSize(Paper paper)
{
    switch (paper) {
    // From the sizes' own units, 210 x 297 mm and 8.5 x 11 inches, as QPageSize gives them
    // (its points are rounded to whole ones); no QPageSize, which would need the GUI library.
    case Paper::A4:
        return QSizeF(210, 297) * (72 / 25.4);
    case Paper::Letter:
        return QSizeF(8.5, 11) * 72;
    case Paper::Fit:
        break;
    }
    return QSizeF();
}

SheetLayout::SheetLayout(const QList<TavroDocument> &pages, const PaperOptions &options)
    : m_options(options)
{
    if (pages.isEmpty()) {
        m_problem = QStringLiteral("no page to write");
        return;
    }
    const bool onPaper = isPrint();
    const QSizeF paper = paperSize(options.paper);
    // Rounded down so that the text stays inside the margins: A4 is 595.28 points wide, less twice
    // 42.52 leaves 510.24, so 510.
    const int width = onPaper ? int(std::floor(paper.width() - 2 * PaperMargin)) : options.width;
    if (width <= 0 || options.charHeight <= 0) {
        m_problem = QStringLiteral("no room for a line");
        return;
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const PageGeometry geometry
            = pageGeometry(pages.at(i), width, options.charHeight, options.page);
        // The drawing places lines by int rows.
        if (geometry.height() > std::numeric_limits<int>::max()) {
            m_problem = QStringLiteral("a page is too long for a PDF");
            m_sheets.clear();
            return;
        }
        m_geometries.append(geometry);
        // At least one line a sheet, even when the pitch exceeds the room: with zero the loop
        // below would never advance. At a pitch of 36, A4 has 756.85 points between its margins
        // and takes 21 lines; Fit takes 400.
        const qint64 linesPerSheet = qMax<qint64>(
            1,
            onPaper ? qint64(std::floor((paper.height() - 2 * PaperMargin) / geometry.pitch))
                    : MaximumFitSheetHeight / geometry.pitch);
        for (qint64 first = 0; first < geometry.lineCount; first += linesPerSheet) {
            Sheet sheet;
            sheet.page = int(i);
            sheet.firstLine = first;
            // The page's last sheet takes the rest: 50 lines at 21 a sheet give 21, 21 and 8.
            sheet.lineCount = qMin(linesPerSheet, geometry.lineCount - first);
            sheet.number = int(m_sheets.size()) + 1;
            if (onPaper) {
                sheet.size = paper;
                sheet.origin = QPointF(PaperMargin, PaperMargin);
            } else {
                sheet.size = QSizeF(geometry.width, qreal(sheet.lineCount * geometry.pitch));
            }
            m_sheets.append(sheet);
        }
    }
}

QPointF SheetLayout::footerPosition(const Sheet &sheet) const
{
    // Halfway up the bottom margin, with y counted down from the sheet's top edge.
    return QPointF(sheet.size.width() / 2, sheet.size.height() - PaperMargin / 2);
}
