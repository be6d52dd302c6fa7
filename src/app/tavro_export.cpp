#include "tavro.h"

#include "atomicfile.h"
#include "pagepng.h"
#include "tavrodocument.h"
#include "tavroexportdialog.h"
#include "tavropaths.h"
#include "tavrostatus.h"
#include "tavrowidget.h"

#include <QDir>
#include <QMessageBox>

void Tavro::slotPng()
{
    TavroWidget *page = currentPage();
    if (page == nullptr) {
        return;
    }
    // The image shows what the page shows, a glyph still waiting for its timer included.
    page->commitPendingGlyph();

    TavroExportDialog dialog(this, page->width());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The same writer as tavro-export's: for the same page, width and character height the
    // two give the same file.
    // The folder is made when it is missing, and the old file stays whole until the new
    // one is complete.
    PagePngStatus status = PagePngStatus::WriteFailed;
    if (QDir().mkpath(imageFolder())) {
        AtomicFile::write(imagePath(), [&](QIODevice &device, QString &) {
            status = writePagePng(*document(), dialog.imageWidth(), dialog.charHeight(), device);
            return status == PagePngStatus::Written;
        });
    }
    if (status == PagePngStatus::TooLarge) {
        QMessageBox::warning(this, QStringLiteral("Export PNG"),
                             QStringLiteral("The page is too long for one image at this width "
                                            "and character height."));
        return;
    } else if (status == PagePngStatus::WriteFailed) {
        QMessageBox::warning(this, QStringLiteral("Export PNG"),
                             QStringLiteral("The image could not be saved to %1.")
                                 .arg(QDir::toNativeSeparators(imagePath())));
        return;
    }
    m_status->showWritten(imagePath());
}
