#include "tavroexportactions.h"

#include "atomicfile.h"
#include "pagepdf.h"
#include "pagepng.h"
#include "pagesession.h"
#include "tavroexportdialog.h"
#include "tavroexportpages.h"
#include "tavropaths.h"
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

void TavroExportActions::exportPng(TavroWidget *page) const
{
    // The image shows what the page shows, a glyph still waiting for its timer included.
    page->commitPendingGlyph();

    TavroExportDialog dialog(m_window, page->width());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The same writer as tavro-export's: for the same page, width and character height the
    // two give the same file. As the page is shown: the view's options hold for the image
    // while they are on.
    PngWriteOptions options;
    options.page = page->pageOptions();
    QString problem;
    PagePngStatus status = PagePngStatus::WriteFailed;
    // The folder is made when it is missing, and the old file stays whole until the new
    // one is complete.
    if (QDir().mkpath(imageFolder())) {
        const StoreResult written
            = AtomicFile::write(imagePath(), [&](QIODevice &device, QString &) {
                  status = writePagePng(*m_session->document(), dialog.imageWidth(),
                                        dialog.charHeight(), device, options);
                  return status == PagePngStatus::Written;
              });
        if (!written.ok() && status == PagePngStatus::Written) {
            status = PagePngStatus::WriteFailed;
        }
        problem = written.reason();
    } else {
        problem = QStringLiteral("the folder %1 cannot be made")
                      .arg(QDir::toNativeSeparators(imageFolder()));
    }
    if (status == PagePngStatus::TooLarge) {
        QMessageBox::warning(m_window, QStringLiteral("Export PNG"),
                             QStringLiteral("The page is too long for one image at this width "
                                            "and character height."));
        return;
    } else if (status == PagePngStatus::WriteFailed) {
        QMessageBox::warning(m_window, QStringLiteral("Export PNG"),
                             QStringLiteral("The image could not be saved to %1:\n%2")
                                 .arg(QDir::toNativeSeparators(imagePath()), problem));
        return;
    }
    m_status->showWritten(imagePath());
}

void TavroExportActions::exportPdf(TavroWidget *page) const
{
    // The PDF shows what the page shows, a glyph still waiting for its timer included.
    page->commitPendingGlyph();

    TavroExportDialog sizes(m_window, page->width());
    sizes.setWindowTitle(QStringLiteral("Export PDF"));
    sizes.addPaperChoice(defaultPaper());
    if (sizes.exec() != QDialog::Accepted) {
        return;
    }

    QFileDialog files(m_window, QStringLiteral("Export PDF"),
                      suggestedPdfPath(m_session->store().home()),
                      QStringLiteral("PDF files (*.pdf)"));
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setFileMode(QFileDialog::AnyFile);
    files.setDefaultSuffix(QStringLiteral("pdf"));
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = files.selectedFiles().constFirst();

    const std::optional<QList<TavroDocument>> pages
        = gatherExportPages(m_window, *m_session, QStringLiteral("Export PDF"),
                            "tavro/pdfUnreadable", [&path](const QString &which) {
                                return QStringLiteral("Write the PDF %1 without %2?")
                                    .arg(QDir::toNativeSeparators(path), which);
                            });
    if (!pages) {
        return;
    }

    PaperOptions paper;
    paper.paper = sizes.paper();
    paper.width = sizes.imageWidth();
    paper.charHeight = sizes.charHeight();
    paper.ruledLines = sizes.ruledLines();
    paper.page = page->pageOptions();
    QString problem;
    if (pages->isEmpty()) {
        problem = QStringLiteral("no page could be read");
    } else {
        const StoreResult written = AtomicFile::write(path, [&](QIODevice &device, QString &why) {
            return writePagesPdf(*pages, paper, device, why);
        });
        problem = written.reason();
    }
    if (!problem.isEmpty()) {
        QMessageBox::warning(m_window, QStringLiteral("Export PDF"),
                             QStringLiteral("The PDF could not be written to %1:\n%2")
                                 .arg(QDir::toNativeSeparators(path), problem));
        return;
    }
    m_status->showWritten(path);
}
