// PDF sheets (render/pdfsheetwriter, paperlayout, sheetpainter) and printing
// (app/sheetprinting), read back with qpdf and poppler: the files pass qpdf's check, the
// sheets have the paper's size and margins and hold whole lines, paper shows only the ink,
// and the fit layout renders as the page picture does, within a pixel.
#include "pageimage.h"
#include "pagepaint.h"
#include "pagepdf.h"
#include "paperlayout.h"
#include "pdftesting.h"
#include "sheetprinting.h"
#include "tavrodocument.h"

#include <QBuffer>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// A glyph: a random walk of 13 to 17 points in one or two traces, as handwriting gives.
TavroChar randomGlyph(QRandomGenerator &random)
{
    const int count = 13 + random.bounded(5);
    QPolygon points;
    QBitArray connections(count, true);
    connections.clearBit(0);
    if (random.bounded(2) == 0) {
        connections.clearBit(4 + random.bounded(count - 6));
    }
    QPoint pen(20 + random.bounded(200), 40 + random.bounded(200));
    for (int i = 0; i < count; ++i) {
        points.append(pen);
        pen += QPoint(random.bounded(25) - 12, random.bounded(25) - 12);
    }
    TavroChar c(100);
    c.setStroke(points, connections);
    return c;
}

// Words of glyphs between spaces, and now and then a line break.
TavroDocument pageOfWords(int glyphs, quint32 seed)
{
    QRandomGenerator random(seed);
    TavroDocument document;
    for (int made = 0; made < glyphs;) {
        const int word = 1 + random.bounded(7);
        for (int i = 0; i < word && made < glyphs; ++i, ++made) {
            document.insertAt(document.count() - 1, randomGlyph(random));
        }
        document.insertAt(
            document.count() - 1,
            TavroChar(random.bounded(12) == 0 ? QStringLiteral("\n") : QStringLiteral(" ")));
    }
    return document;
}

TavroChar strokeOf(const QPolygon &points, int referenceHeight, int bits)
{
    QBitArray connections(bits, true);
    if (bits > 0) {
        connections.clearBit(0);
    }
    TavroChar c(referenceHeight);
    c.setStroke(points, connections);
    return c;
}

// Glyphs only a damaged file holds: coordinates at the ends of int, a reference height of 0,
// fewer connection bits than points, a single point, a glyph far wider than any line.
TavroDocument pageOfOddGlyphs()
{
    TavroDocument document = pageOfWords(10, 10);
    const int low = std::numeric_limits<int>::min();
    const int high = std::numeric_limits<int>::max();
    for (const TavroChar &c :
         { strokeOf({ QPoint(low, 5), QPoint(0, 0), QPoint(high, 9) }, 1, 3),
           strokeOf({ QPoint(0, 0), QPoint(5000, 40) }, 40, 2),
           strokeOf({ QPoint(0, 7), QPoint(30, 7) }, 0, 2),
           strokeOf({ QPoint(0, 0), QPoint(3, 30), QPoint(9, 2) }, 30, 2),
           strokeOf({ QPoint(4, 4), QPoint(4, 4) }, 30, 2), strokeOf({ QPoint(1, 1) }, 30, 1) }) {
        document.insertAt(document.count() - 1, c);
    }
    return document;
}

bool isInk(QRgb pixel)
{
    return qGray(pixel) < 250;
}

// Every non-white pixel of `a` (within `area`) has a non-white pixel of `b` at most one pixel
// away; the first one that has none, or (-1, -1).
QPoint unmatchedPixel(const QImage &a, const QImage &b, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!isInk(a.pixel(x, y))) {
                continue;
            }
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy) {
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const QPoint p(x + dx, y + dy);
                    matched = b.rect().contains(p) && isInk(b.pixel(p));
                }
            }
            if (!matched) {
                return QPoint(x, y);
            }
        }
    }
    return QPoint(-1, -1);
}

bool isColoured(QRgb pixel)
{
    return qAbs(qRed(pixel) - qGreen(pixel)) > 40 || qAbs(qGreen(pixel) - qBlue(pixel)) > 40;
}

PaperOptions paperOptions(Paper paper, int charHeight, const PageOptions &page = {})
{
    PaperOptions options;
    options.paper = paper;
    options.width = 400;
    options.charHeight = charHeight;
    options.page = page;
    return options;
}

} // namespace

class tst_Paper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultPaperFollowsTheLocale();
    void checkedAndSized_data();
    void checkedAndSized();
    void fitRendersAsThePicture_data();
    void fitRendersAsThePicture();
    void sheetsHoldWholeLinesWithinTheMargins();
    void paperShowsOnlyTheInk_data();
    void paperShowsOnlyTheInk();
    void printsToAPdfFile();
    void smoothInk();

private:
    QString write(const QList<TavroDocument> &pages, const PaperOptions &options,
                  const QString &name);
    QTemporaryDir m_folder;
};

void tst_Paper::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // The suite reads its PDFs back with these; scripts/install-deps.sh installs them.
    QCOMPARE(runTool(QStringLiteral("qpdf"), { QStringLiteral("--version") }).exitCode, 0);
    QCOMPARE(runTool(QStringLiteral("pdfinfo"), { QStringLiteral("-v") }).exitCode, 0);
}

QString tst_Paper::write(const QList<TavroDocument> &pages, const PaperOptions &options,
                         const QString &name)
{
    const QString path = m_folder.filePath(name);
    QFile file(path);
    QString problem;
    if (!file.open(QIODevice::WriteOnly) || !writePagesPdf(pages, options, file, problem)) {
        qWarning("%s", qPrintable(problem));
        return QString();
    }
    return path;
}

void tst_Paper::defaultPaperFollowsTheLocale()
{
    QCOMPARE(defaultPaper(QLocale(QLocale::English, QLocale::UnitedStates)), Paper::Letter);
    QCOMPARE(defaultPaper(QLocale(QLocale::French, QLocale::Canada)), Paper::Letter);
    QCOMPARE(defaultPaper(QLocale(QLocale::German, QLocale::Germany)), Paper::A4);
    QCOMPARE(defaultPaper(QLocale(QLocale::English, QLocale::UnitedKingdom)), Paper::A4);
    QCOMPARE(defaultPaper(QLocale::c()), Paper::A4);
}

void tst_Paper::checkedAndSized_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<QSizeF>("sheet"); // empty for fit

    QTest::newRow("A4") << int(Paper::A4) << false << false << QSizeF(595.276, 841.89);
    QTest::newRow("Letter") << int(Paper::Letter) << false << false << QSizeF(612, 792);
    QTest::newRow("A4, both options") << int(Paper::A4) << true << true << QSizeF(595.276, 841.89);
    QTest::newRow("fit") << int(Paper::Fit) << false << false << QSizeF();
    QTest::newRow("fit, both options") << int(Paper::Fit) << true << true << QSizeF();
}

void tst_Paper::checkedAndSized()
{
    QFETCH(int, paper);
    QFETCH(bool, wholeWords);
    QFETCH(bool, smooth);
    QFETCH(QSizeF, sheet);

    // A long page between two short ones; the long one needs several sheets of either kind.
    TavroDocument longPage = pageOfWords(3000, 2);
    for (int i = 0; i < 600; ++i) {
        longPage.insertAt(longPage.count() - 1, TavroChar(QStringLiteral("\n")));
    }
    const QList<TavroDocument> pages
        = { pageOfWords(30, 1), longPage, TavroDocument(), pageOfOddGlyphs(), pageOfWords(3, 3) };
    const PaperOptions options = paperOptions(Paper(paper), 20, { wholeWords, smooth });
    const QString path = write(pages, options, QStringLiteral("checked.pdf"));
    QVERIFY(!path.isEmpty());
    const Tool check = runTool(QStringLiteral("qpdf"), { QStringLiteral("--check"), path });
    QVERIFY2(check.exitCode == 0, check.output.constData());

    const SheetLayout layout(pages, options);
    const QList<QSizeF> sizes = pdfinfoSizes(path);
    QCOMPARE(sizes.size(), layout.sheets().size());
    QVERIFY(sizes.size() > pages.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QSizeF expected = sheet.isEmpty() ? layout.sheets().at(i).size : sheet;
        QVERIFY2(qAbs(sizes.at(i).width() - expected.width()) < 0.01
                     && qAbs(sizes.at(i).height() - expected.height()) < 0.01,
                 qPrintable(QStringLiteral("sheet %1").arg(i + 1)));
    }
    // Each page starts a sheet of its own.
    QList<int> firstSheets;
    for (const Sheet &s : layout.sheets()) {
        if (s.firstLine == 0) {
            firstSheets.append(s.number);
        }
    }
    QCOMPARE(firstSheets.size(), pages.size());
}

void tst_Paper::fitRendersAsThePicture_data()
{
    QTest::addColumn<bool>("wholeWords");
    QTest::newRow("plain") << false;
    QTest::newRow("whole words") << true;
}

void tst_Paper::fitRendersAsThePicture()
{
    QFETCH(bool, wholeWords);
    // Cursor, ruled lines, glyphs, line-break marks and the end-of-page block, over two
    // sheets (600 lines of 30 points > 14,400).
    TavroDocument page = pageOfWords(600, 4);
    // A dot, and a trace that stands still for a point.
    page.insertAt(3, strokeOf({ QPoint(4, 4), QPoint(4, 4) }, 30, 2));
    page.insertAt(3, strokeOf({ QPoint(0, 0), QPoint(0, 0), QPoint(9, 20) }, 30, 3));
    for (int i = 0; i < 480; ++i) {
        page.insertAt(page.count() - 1, TavroChar(QStringLiteral("\n")));
    }
    const PageOptions options { wholeWords, false };
    const PaperOptions paper = paperOptions(Paper::Fit, 24, options);
    const QString path = write({ page }, paper, QStringLiteral("fit.pdf"));
    QVERIFY(!path.isEmpty());
    const QImage picture = renderPageImage(page, 400, 24, options);
    const SheetLayout layout({ page }, paper);
    QCOMPARE(layout.sheets().size(), 2);
    int top = 0;
    for (int sheet = 1; sheet <= 2; ++sheet) {
        const QImage rendered = renderSheet(path, sheet, m_folder.path());
        QVERIFY(!rendered.isNull());
        const QImage rows = picture.copy(0, top, picture.width(), rendered.height());
        QCOMPARE(rendered.size(), QSize(400, int(layout.sheets().at(sheet - 1).size.height())));
        QCOMPARE(unmatchedPixel(rows, rendered, rows.rect()), QPoint(-1, -1));
        QCOMPARE(unmatchedPixel(rendered, rows, rows.rect()), QPoint(-1, -1));
        top += rendered.height();
    }
    QCOMPARE(top, picture.height());
}

void tst_Paper::sheetsHoldWholeLinesWithinTheMargins()
{
    const TavroDocument page = pageOfWords(1500, 5);
    const PaperOptions options = paperOptions(Paper::A4, 30);
    const QString path = write({ page }, options, QStringLiteral("margins.pdf"));
    QVERIFY(!path.isEmpty());
    const SheetLayout layout({ page }, options);
    QVERIFY(layout.sheets().size() >= 3);
    const PageGeometry &geometry = layout.geometry(0);
    // The text width is A4's less two 15 mm margins.
    QCOMPARE(geometry.width, 510);
    const int margin = qRound(PaperMargin);
    const qint64 linesPerSheet = layout.sheets().constFirst().lineCount;
    QCOMPARE(linesPerSheet, qint64((841.89 - 2 * PaperMargin) / geometry.pitch));

    for (const Sheet &sheet : layout.sheets()) {
        const QImage rendered = renderSheet(path, sheet.number, m_folder.path());
        // Poppler rounds A4's 595.276 points up to whole pixels.
        QVERIFY(qAbs(rendered.width() - 595) <= 1 && rendered.height() == 842);
        // All the ink of the lines lies in the text area, lines cut whole: nothing reaches
        // the margins, the footer's number aside.
        const QRect textArea(margin - 1, margin - 1, geometry.width + 2,
                             int(sheet.lineCount * geometry.pitch) + 2);
        QRect inked;
        QRect footer;
        for (int y = 0; y < rendered.height(); ++y) {
            for (int x = 0; x < rendered.width(); ++x) {
                if (isInk(rendered.pixel(x, y))) {
                    (y > 842 - margin ? footer : inked) |= QRect(x, y, 1, 1);
                }
            }
        }
        QVERIFY2(textArea.contains(inked),
                 qPrintable(QStringLiteral("sheet %1").arg(sheet.number)));
        // The ruled lines start at the left margin and reach across the text width.
        QVERIFY(qAbs(inked.left() - margin) <= 1);
        QVERIFY(qAbs(inked.right() - (margin + geometry.width)) <= 1);
        QVERIFY(!footer.isEmpty());
        QVERIFY(qAbs(footer.center().x() - 595 / 2) <= 3);
        const Tool text
            = runTool(QStringLiteral("pdftotext"),
                      { QStringLiteral("-f"), QString::number(sheet.number), QStringLiteral("-l"),
                        QString::number(sheet.number), path, QStringLiteral("-") });
        QCOMPARE(text.output.trimmed(), QByteArray::number(sheet.number));
    }
    // The sheets together hold every line once.
    qint64 lines = 0;
    for (const Sheet &sheet : layout.sheets()) {
        QCOMPARE(sheet.firstLine, lines);
        lines += sheet.lineCount;
    }
    QCOMPARE(lines, geometry.lineCount);
}

void tst_Paper::paperShowsOnlyTheInk_data()
{
    QTest::addColumn<bool>("ruled");
    QTest::newRow("ruled lines") << true;
    QTest::newRow("no ruled lines") << false;
}

void tst_Paper::paperShowsOnlyTheInk()
{
    QFETCH(bool, ruled);
    // Line breaks, the end-of-page block and the cursor before character 0 are all in the
    // picture; paper shows none of them.
    TavroDocument page = pageOfWords(40, 6);
    page.insertAt(0, TavroChar(QStringLiteral("\n")));
    page.insertAt(5, TavroChar(QStringLiteral("\n")));
    PaperOptions options = paperOptions(Paper::Letter, 24);
    options.ruledLines = ruled;
    const QString path = write({ page }, options, QStringLiteral("ink.pdf"));
    QVERIFY(!path.isEmpty());
    const QImage rendered = renderSheet(path, 1, m_folder.path());
    QVERIFY(!rendered.isNull());
    int black = 0;
    int grey = 0;
    for (int y = 0; y < rendered.height(); ++y) {
        for (int x = 0; x < rendered.width(); ++x) {
            const QRgb pixel = rendered.pixel(x, y);
            QVERIFY2(!isColoured(pixel), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
            black += qGray(pixel) < 60 ? 1 : 0;
            grey += qGray(pixel) > 180 && qGray(pixel) < 250 ? 1 : 0;
        }
    }
    QVERIFY(black > 200);
    QCOMPARE(grey > 0, ruled);
    // The picture of the same page does show them.
    const QImage picture = renderPageImage(page, 400, 24);
    bool coloured = false;
    for (int y = 0; y < picture.height() && !coloured; ++y) {
        for (int x = 0; x < picture.width() && !coloured; ++x) {
            coloured = isColoured(picture.pixel(x, y));
        }
    }
    QVERIFY(coloured);
}

void tst_Paper::printsToAPdfFile()
{
    const QList<TavroDocument> pages = { pageOfWords(700, 7), pageOfWords(20, 8) };
    const PaperOptions options = paperOptions(Paper::A4, 24);
    const QString printed = m_folder.filePath(QStringLiteral("printed.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        QString problem;
        QVERIFY2(printPages(pages, options, printer, problem), qPrintable(problem));
    }
    const QString written = write(pages, options, QStringLiteral("written.pdf"));
    const SheetLayout layout(pages, options);
    const QList<QSizeF> sizes = pdfinfoSizes(printed);
    QCOMPARE(sizes.size(), layout.sheets().size());
    QVERIFY(sizes.size() >= 3);
    for (const QSizeF &size : sizes) {
        QVERIFY(qAbs(size.width() - 595.276) < 0.5 && qAbs(size.height() - 841.89) < 0.5);
    }
    // The printer gets the very drawing of the PDF export, the footer's font aside.
    for (const Sheet &sheet : layout.sheets()) {
        const QImage fromPrinter = renderSheet(printed, sheet.number, m_folder.path());
        const QImage fromWriter = renderSheet(written, sheet.number, m_folder.path());
        // Qt's printer takes A4 as 595 by 842 whole points.
        QVERIFY(qAbs(fromPrinter.width() - fromWriter.width()) <= 1);
        QCOMPARE(fromPrinter.height(), fromWriter.height());
        const QRect lines(0, 0, qMin(fromPrinter.width(), fromWriter.width()),
                          fromWriter.height() - qRound(PaperMargin));
        QCOMPARE(unmatchedPixel(fromPrinter, fromWriter, lines), QPoint(-1, -1));
        QCOMPARE(unmatchedPixel(fromWriter, fromPrinter, lines), QPoint(-1, -1));
    }
}

void tst_Paper::smoothInk()
{
    const TavroDocument page = pageOfWords(60, 9);
    const QImage plain = renderPageImage(page, 400, 48);
    const QImage smooth = renderPageImage(page, 400, 48, { false, true });
    QCOMPARE(smooth.size(), plain.size());
    // Antialiased edges: greys that are neither the ink, the ruled lines nor white.
    const auto greys = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int g = qGray(image.pixel(x, y));
                count += g > 10 && g < 245 && g != 192 && !isColoured(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return count;
    };
    QCOMPARE(greys(plain), 0);
    QVERIFY(greys(smooth) > 500);
    // At h = 48 the pen is 3 pixels wide: far more ink than the one-pixel line.
    const auto dark = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return count;
    };
    QVERIFY(dark(smooth) > 2 * dark(plain));
    QCOMPARE(smoothInkWidth(48), 3);
    QCOMPARE(smoothInkWidth(12), 1);
}

QTEST_MAIN(tst_Paper)
#include "tst_paper.moc"
