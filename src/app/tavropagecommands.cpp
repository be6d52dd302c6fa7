#include "tavropagecommands.h"

#include "pagesession.h"
#include "tavropageboxes.h"
#include "tavrowidget.h"

void TavroPageCommands::deletePage(TavroWidget *page) const
{
    // Without the folder's lock no file may be renamed or removed.
    if (m_session->pageCount() == 1 || !m_session->isWritable()) {
        return;
    }
    // The commit timer would fire while the box is open anyway; committing first puts the
    // glyph in its page whatever the answer.
    page->commitPendingGlyph();
    const int i = page->pageNumber();
    const PageStore &store = m_session->store();
    if (!m_boxes.confirmDeletePage(i, store.pagePath(i), m_session->readOf(i))) {
        return;
    }
    const StoreResult renumbered = m_session->deletePage(i);
    if (!renumbered.ok()) {
        m_boxes.warnRenumberFailed(i, store.pageFolder(), renumbered);
    }
}

void TavroPageCommands::clearPage(TavroWidget *page) const
{
    // Committed first, so the glyph goes with the rest of the page instead of landing on
    // the cleared page when its timer fires.
    page->commitPendingGlyph();
    if (!m_boxes.confirm(QStringLiteral("Clear Page"))) {
        return;
    }
    const StoreResult saved = m_session->clearPage(page->cursorIndex());
    page->setCursorAt(0, 0);
    if (!saved.ok()) {
        const int n = page->pageNumber();
        m_boxes.warnSaveFailed(n, m_session->store().pagePath(n), saved);
    }
}

bool TavroPageCommands::mayClose(TavroWidget *page) const
{
    page->commitPendingGlyph();
    const int n = page->pageNumber();
    // A page without changes is not written: there is nothing to lose, and another
    // program's version of its file stays.
    const StoreResult saved = m_session->saveChanges();
    return saved.ok() || m_boxes.confirmCloseUnsaved(n, m_session->store().pagePath(n), saved);
}
