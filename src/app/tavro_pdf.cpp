// Export PDF…: every page of the document, in tab order, as one PDF file that the user
// names, drawn by the same writer as tavro-export's.

#include "tavro.h"

#include "atomicfile.h"
#include "pagepdf.h"
#include "tavrodocument.h"
#include "tavroexportdialog.h"
#include "tavrostatus.h"
#include "tavrowidget.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// tavro.pdf in the home's Documents folder, or in the home itself while there is none.
QString suggestedPdfPath(const QString &home)
{
    const QDir documents(home + QLatin1String("/Documents"));
    return (documents.exists() ? documents : QDir(home)).filePath(QStringLiteral("tavro.pdf"));
}

} // namespace

void Tavro::slotPdf()
{
    TavroWidget *page = currentPage();
    if (page == nullptr) {
        return;
    }
    // The PDF shows what the page shows, a glyph still waiting for its timer included.
    page->commitPendingGlyph();

    TavroExportDialog sizes(this, page->width());
    sizes.setWindowTitle(QStringLiteral("Export PDF"));
    if (sizes.exec() != QDialog::Accepted) {
        return;
    }

    QFileDialog files(this, QStringLiteral("Export PDF"), suggestedPdfPath(m_store.home()),
                      QStringLiteral("PDF files (*.pdf)"));
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setFileMode(QFileDialog::AnyFile);
    files.setDefaultSuffix(QStringLiteral("pdf"));
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = files.selectedFiles().constFirst();

    // The page shown as it is in memory, every other page as its file holds it, read the
    // one way page files are read. The copies share their characters with their sources.
    QList<TavroDocument> pages;
    pages.reserve(m_tabs->count());
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto *widget = static_cast<TavroWidget *>(m_tabs->widget(i));
        if (widget == m_currentPage) {
            pages.append(*m_document);
        } else {
            TavroDocument other;
            PageStore::loadFile(m_store.pagePath(widget->pageNumber()), other);
            pages.append(other);
        }
    }

    const StoreResult written = AtomicFile::write(path, [&](QIODevice &device, QString &problem) {
        return writePagesPdf(pages, sizes.imageWidth(), sizes.charHeight(), device, problem);
    });
    if (!written.ok()) {
        QMessageBox::warning(this, QStringLiteral("Export PDF"),
                             QStringLiteral("The PDF could not be written to %1:\n%2")
                                 .arg(QDir::toNativeSeparators(path), written.reason()));
        return;
    }
    m_status->showWritten(path);
}
