#include "tavromemoaction.h"

#include "tavrowidget.h"

void TavroMemoAction::run(TavroWidget *page, TavroDocument *document,
                          const QString &readOnlyReason) const
{
    // The preview shows what the page shows, a glyph still waiting for its timer included.
    page->commitPendingGlyph();

    TavroMemo memo(m_window, nullptr, page->pageNumber(), document, page->charHeight());
    memo.setTiming(m_timing);
    memo.view()->setPageOptions(page->pageOptions());
    if (!readOnlyReason.isEmpty()) {
        memo.setReadOnly(readOnlyReason);
    }
    memo.showMaximized();
    // The memo is written as the dialog closes, however it closes.
    memo.exec();
}
