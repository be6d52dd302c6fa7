#include "tavro.h"

#include "pageimage.h"
#include "tavrodocument.h"
#include "tavroexportdialog.h"
#include "tavropaths.h"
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
    if (image.isNull() || !QDir().mkpath(imageFolder())) {
        return false;
    }
    QSaveFile file(imagePath());
    // commit() overlooks a failure of its own last flush, so the buffer is flushed first.
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.flush()
        && file.commit();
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
    if (!saveImage(image)) {
        QMessageBox::warning(this, QStringLiteral("Export PNG"),
                             QStringLiteral("The image could not be saved to %1.")
                                 .arg(QDir::toNativeSeparators(imagePath())));
    }
}
