/*
 * Prints in two stages: print() lets the dialog settle printer, paper and range, then printOn()
 * collects the documents, builds the options and passes both to printPages(). A caller that
 * already has a printer can start at printOn(). Cancelling the dialog ends without a message.
 */
#include "tavroprintaction.h"

#include "pagesession.h"
#include "paperlayout.h"
#include "sheetprinting.h"
#include "tavroexportpages.h"
#include "tavrowidget.h"

#include <QMessageBox>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

namespace {

const QString Title = QStringLiteral("Print");

QPageSize pageSizeOf(Paper paper)
{
    return QPageSize(paper == Paper::Letter ? QPageSize::Letter : QPageSize::A4);
}

// The sheets are laid out on A4 or Letter; any other paper gets A4 sheets.
Paper paperOf(const QPrinter &printer)
{
    return printer.pageLayout().pageSize().id() == QPageSize::Letter ? Paper::Letter : Paper::A4;
}

} // namespace

void TavroPrintAction::print(TavroWidget *page) const
{
    // What is printed is what the page shows, a glyph still waiting for its timer included.
    page->commitPendingGlyph();

    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog is made, as its starting choice; printOn() reads the paper back from
    // the printer, since the user may change it.
    printer.setPageSize(pageSizeOf(defaultPaper()));
    QPrintDialog dialog(&printer, m_window);
    dialog.setWindowTitle(Title);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    // printOn() knows only one page or all, so page ranges and selections are not offered.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    printOn(printer, page, printer.printRange() == QPrinter::CurrentPage ? ShownPage : EveryPage);
}

bool TavroPrintAction::printOn(QPrinter &printer, TavroWidget *page, Range range) const
{
    // Repeated for callers that come here without print().
    page->commitPendingGlyph();
    QList<TavroDocument> pages;
    if (range == ShownPage) {
        // The one document holds the page shown, as it is in memory.
        pages.append(*m_session->document());
    } else {
        const std::optional<QList<TavroDocument>> gathered = gatherExportPages(
            m_window, *m_session, Title, "tavro/printUnreadable",
            [](const QString &which) { return QStringLiteral("Print without %1?").arg(which); });
        // No value means the pages were not gathered, which differs from an empty list, handled
        // below.
        if (!gathered) {
            return false;
        }
        pages = *gathered;
    }

    PaperOptions options;
    options.paper = paperOf(printer);
    options.charHeight = page->charHeight();
    options.ruledLines = true;
    options.page = page->pageOptions();
    QString problem;
    if (pages.isEmpty()) {
        problem = QStringLiteral("no page could be read");
    }
    // printPages() runs only while problem is empty, so an empty list never reaches it.
    if (!problem.isEmpty() || !printPages(pages, options, printer, problem)) {
        QMessageBox::warning(m_window, Title,
                             QStringLiteral("The pages could not be printed:\n%1").arg(problem));
        return false;
    }
    return true;
}
