#include "tavro.h"

#include "pageimage.h"
#include "savefile.h"
#include "tavrodocument.h"
#include "tavroexportdialog.h"
#include "tavropaths.h"
#include "tavrostatus.h"
#include "tavrowidget.h"

#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QSaveFile>

namespace {

// Writes the image as one PNG file in place of the last one. The folder is created when it
// is missing, and the old file stays whole until the new one is complete.
bool saveImage(const QImage &image)
{
    if (!QDir().mkpath(imageFolder())) {
        return false;
    }
    QSaveFile file(imagePath());
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && commitSaveFile(file);
}

} // namespace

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
    const QImage image = renderPageImage(*document(), dialog.imageWidth(), dialog.charHeight());
    if (image.isNull()) {
        QMessageBox::warning(this, QStringLiteral("Export PNG"),
                             QStringLiteral("The page is too long for one image at this width "
                                            "and character height."));
        return;
    }
    if (!saveImage(image)) {
        QMessageBox::warning(this, QStringLiteral("Export PNG"),
                             QStringLiteral("The image could not be saved to %1.")
                                 .arg(QDir::toNativeSeparators(imagePath())));
        return;
    }
    m_status->showWritten(imagePath());
}
