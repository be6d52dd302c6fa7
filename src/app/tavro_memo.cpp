#include "tavro.h"

#include "tavromemo.h"
#include "tavrowidget.h"

void Tavro::slotMemo()
{
    TavroWidget *page = currentPage();
    if (page == nullptr) {
        return;
    }
    // The preview shows what the page shows, a glyph still waiting for its timer included.
    page->commitPendingGlyph();

    TavroMemo memo(this, nullptr, page->pageNumber(), document(), page->charHeight());
    memo.setWindowTitle(QStringLiteral("Memo — page %1").arg(page->pageNumber()));
    memo.showMaximized();
    // The memo is written as the dialog closes, however it closes.
    memo.exec();
}
