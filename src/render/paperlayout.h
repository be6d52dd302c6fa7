#ifndef PAPERLAYOUT_H
#define PAPERLAYOUT_H

#include "pagegeometry.h"
#include "pageoptions.h"

#include <QList>
#include <QLocale>
#include <QPointF>
#include <QSizeF>
#include <QString>

class TavroDocument;

// What pages are laid out on: the picture's own size (cut between lines into sheets of at
// most MaximumFitSheetHeight points), or a sheet of A4 or Letter paper.
enum class Paper {
    Fit,
    A4,
    Letter,
};

// Letter where the locale's territory uses it, A4 elsewhere.
Paper defaultPaper(const QLocale &locale = QLocale::system());
// "a4", "letter" or "fit", in any case; false for anything else.
bool paperFromName(const QString &name, Paper *paper);
// The paper's size in points; empty for Fit.
QSizeF paperSize(Paper paper);

// PDF viewers take pages of at most 200 inches a side.
constexpr int MaximumFitSheetHeight = 14400;
// The margins on paper, about 15 mm, and the footer's type size, points.
constexpr qreal PaperMargin = 15 * 72 / 25.4;
constexpr qreal FooterFontSize = 9;

struct PaperOptions
{
    Paper paper = Paper::Fit;
    // With Fit, the picture's width in pixels, each a point; on paper the text width is
    // the paper's less its margins.
    int width = 480;
    // The character height: pixels of the picture with Fit, points on paper.
    int charHeight = 24;
    // Ruled lines under every line on paper (light grey); Fit draws the picture as it is.
    bool ruledLines = true;
    PageOptions page;
};

// One sheet: a PDF page or a printed page, holding whole lines of one Tavro page.
struct Sheet
{
    int page = 0; // index among the pages laid out
    qint64 firstLine = 0;
    qint64 lineCount = 0;
    QSizeF size; // points
    QPointF origin; // where column 0 of the first line's top row stands, points
    int number = 1; // counted from 1 across all sheets
};

// How pages are spread over sheets: each page starts on a sheet of its own and goes on to
// as many sheets as hold its lines whole. On paper the lines flow at the text width, and a
// sheet holds as many lines as fit between the margins; with Fit the sheets are the
// picture's size, with no margins.
class SheetLayout
{
public:
    SheetLayout(const QList<TavroDocument> &pages, const PaperOptions &options);

    // Empty when the pages can be laid out, otherwise why not.
    const QString &problem() const { return m_problem; }
    const PaperOptions &options() const { return m_options; }
    // Printed ink only: no cursor, no line-break marks, no end-of-page block, a footer.
    bool isPrint() const { return m_options.paper != Paper::Fit; }

    const QList<Sheet> &sheets() const { return m_sheets; }
    const PageGeometry &geometry(int page) const { return m_geometries.at(page); }
    // The footer of a sheet on paper: its number, centred in the bottom margin on this
    // baseline point.
    QString footerText(const Sheet &sheet) const { return QString::number(sheet.number); }
    QPointF footerPosition(const Sheet &sheet) const;

private:
    PaperOptions m_options;
    QString m_problem;
    QList<PageGeometry> m_geometries;
    QList<Sheet> m_sheets;
};

#endif // PAPERLAYOUT_H
