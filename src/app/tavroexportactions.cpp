#include "tavroexportactions.h"

#include "atomicfile.h"
#include "pagepdf.h"
#include "pagepng.h"
#include "pagesession.h"
#include "tavroexportdialog.h"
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
    // two give the same file.
    QString problem;
    PagePngStatus status = PagePngStatus::WriteFailed;
    // The folder is made when it is missing, and the old file stays whole until the new
    // one is complete.
    if (QDir().mkpath(imageFolder())) {
        const StoreResult written = AtomicFile::write(imagePath(), [&](QIODevice &device, QString &) {
            status = writePagePng(*m_session->document(), dialog.imageWidth(), dialog.charHeight(),
                                  device);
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

    // A page of which nothing can be read would be a blank page of the PDF that looks like
    // an empty one; it goes in only as a gap the user agreed to.
    QList<TavroDocument> pages;
    QStringList unreadable;
    const std::vector<LoadedPage> loaded = m_session->pagesForExport();
    for (size_t n = 0; n < loaded.size(); ++n) {
        if (loaded[n].isUsable()) {
            pages.append(loaded[n].document);
        } else {
            unreadable << QStringLiteral("Page %1 cannot be read: its file %2 %3.")
                              .arg(QString::number(n), QDir::toNativeSeparators(loaded[n].path),
                                   loaded[n].read.reason);
        }
    }
    if (!unreadable.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Export PDF"),
                        QStringLiteral("%1\nWrite the PDF %2 without %3?")
                            .arg(unreadable.join(QLatin1Char('\n')), QDir::toNativeSeparators(path),
                                 unreadable.size() == 1 ? QStringLiteral("that page")
                                                        : QStringLiteral("those pages")),
                        QMessageBox::Ok | QMessageBox::Cancel, m_window);
        box.setObjectName(QStringLiteral("tavro/pdfUnreadable"));
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Ok) {
            return;
        }
    }

    QString problem;
    if (pages.isEmpty()) {
        problem = QStringLiteral("no page could be read");
    } else {
        const StoreResult written = AtomicFile::write(path, [&](QIODevice &device, QString &why) {
            return writePagesPdf(pages, sizes.imageWidth(), sizes.charHeight(), device, why);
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
