// The page set: the document holds the page on the current tab, every other page lives in
// its file. These members keep the two in step and keep page numbers contiguous.

#include "tavro.h"

#include "pageeditor.h"
#include "tavrodocument.h"
#include "tavrostatus.h"
#include "tavrowidget.h"

#include <QCloseEvent>
#include <QDir>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTabWidget>

#include <algorithm>

std::unique_ptr<Tavro> Tavro::open()
{
    auto lock = std::make_unique<PageFolderLock>(PageStore().pageFolder());
    if (lock->take() == PageFolderLock::HeldElsewhere) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tavro"),
                        QStringLiteral("The pages in %1 are open in another window.\n"
                                       "Tavro quits, so that the two cannot overwrite each "
                                       "other's pages.")
                            .arg(QDir::toNativeSeparators(PageStore().pageFolder())),
                        QMessageBox::Ok);
        box.exec();
        return nullptr;
    }
    auto window = std::make_unique<Tavro>();
    window->m_lock = std::move(lock);
    return window;
}

void Tavro::startAutosave()
{
    m_autosaver = std::make_unique<PageAutosaver>(m_store, m_document.get());
    connect(m_autosaver.get(), &PageAutosaver::saveStateChanged, this,
            [this](int n, bool saved, const QString &reason) {
                if (!saved && reason.isEmpty()) {
                    // Changes that are not in the file yet, and no save has failed.
                    if (m_status && m_currentPage && m_currentPage->pageNumber() == n) {
                        m_status->showChanged();
                    }
                    return;
                }
                reportSave(n, saved ? StoreResult::success() : StoreResult::failure(reason));
            });
}

void Tavro::watchForChanges(TavroWidget *page)
{
    // Only the page on screen is edited, and only its edits are in the document. The
    // autosaver tells the status bar that the page has changes, or why they are not saved.
    connect(page->editor(), &PageEditor::contentChanged, this, [this, page] {
        if (page == m_currentPage) {
            m_autosaver->pageChanged();
        }
    });
}

StoreResult Tavro::savePage(int n)
{
    if (isUnreadable(n)) {
        // Read-only, the page cannot have changed; its file is left as it is.
        return StoreResult::success();
    }
    // A snapshot still being written must land before this save, not after it.
    m_autosaver->waitForSaves();
    const StoreResult saved = m_store.save(n, *m_document);
    if (n == m_autosaver->page()) {
        m_autosaver->pageSaved(saved);
    }
    reportSave(n, saved);
    return saved;
}

void Tavro::loadPage(int n)
{
    const PageReadResult read = m_store.load(n, *m_document);
    m_autosaver->pageLoaded(n);
    if (!read.mayReplace()) {
        tellReadProblem(n, read);
    }
}

void Tavro::closeEvent(QCloseEvent *event)
{
    m_currentPage->commitPendingGlyph();
    const int n = m_currentPage->pageNumber();
    const StoreResult saved = savePage(n);
    if (saved.ok() || confirmCloseUnsaved(n, saved)) {
        event->accept();
    } else {
        event->ignore();
    }
}

void Tavro::slotTabChanged(QWidget *widget)
{
    auto *const page = qobject_cast<TavroWidget *>(widget);
    if (!page) {
        return;
    }
    // A glyph still waiting on the page being left belongs to that page, not to the one that
    // is loaded into the shared document next.
    m_currentPage->commitPendingGlyph();
    const int leftNumber = m_currentPage->pageNumber();
    const StoreResult saved = savePage(leftNumber);
    if (!saved.ok() && !m_deletingPage) {
        // Loading the other page into the document would drop the edits that could not be
        // written, so the page that was left stays current until it can be saved.
        {
            const QSignalBlocker blocker(m_tabs);
            m_tabs->setCurrentWidget(m_currentPage);
        }
        m_currentPage->setFocus();
        warnSaveFailed(leftNumber, saved,
                       QStringLiteral("It stays open, so that nothing of it is lost."));
        return;
    }

    m_currentPage = page;
    loadPage(page->pageNumber());
    page->setCursorAt(0, 0);
}

void Tavro::slotDeletePage()
{
    if (m_pageCount == 1) {
        return;
    }
    // The commit timer would fire while the box is open anyway; committing first puts the
    // glyph in its page whatever the answer.
    m_currentPage->commitPendingGlyph();
    if (!confirmDeletePage()) {
        return;
    }

    TavroWidget *const page = m_currentPage;
    const int i = page->pageNumber();
    const int oldCount = m_pageCount;

    // Removing the current tab makes a neighbour current before removeTab() returns; the
    // tab change saves page i and loads the neighbour under its old number.
    m_deletingPage = true;
    m_tabs->removeTab(m_tabs->indexOf(page));
    m_deletingPage = false;

    m_pages.erase(std::find_if(m_pages.begin(), m_pages.end(),
                               [page](const auto &entry) { return entry.get() == page; }));
    m_pageCount = int(m_pages.size());

    removePageFiles(i, oldCount);
    if (i < oldCount - 1) {
        renumberPages();
    }
    // The keyboard focus went with the deleted page; keys go on to the page now shown.
    m_currentPage->setFocus();
}

void Tavro::removePageFiles(int i, int oldCount)
{
    const StoreResult removed = m_store.removePage(i, oldCount);
    if (!removed.ok()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Delete Page"),
                        QStringLiteral("The files of the pages after page %1 could not all be "
                                       "given their new numbers in %2.\n%3")
                            .arg(QString::number(i), QDir::toNativeSeparators(m_store.pageFolder()),
                                 removed.reason()),
                        QMessageBox::Ok, this);
        box.exec();
    }
}

void Tavro::renumberPages()
{
    int k = 0;
    for (const auto &page : m_pages) {
        page->setPageNumber(k);
        m_tabs->setTabText(m_tabs->indexOf(page.get()), QString::number(k));
        ++k;
    }
    m_pageCount = k;
    if (m_currentPage) {
        m_autosaver->renumber(m_currentPage->pageNumber());
    }
}

void Tavro::slotClear()
{
    // Committed first, so the glyph goes with the rest of the page instead of landing on
    // the cleared page when its timer fires.
    m_currentPage->commitPendingGlyph();
    if (!confirm(QStringLiteral("Clear Page"))) {
        return;
    }
    // One step of the page's history, so the whole page can come back.
    m_currentPage->editor()->clearPage(m_currentPage->cursorIndex());
    const int n = m_currentPage->pageNumber();
    const StoreResult saved = savePage(n);
    m_currentPage->setCursorAt(0, 0);
    if (!saved.ok()) {
        warnSaveFailed(n, saved);
    }
}

bool Tavro::confirm(const QString &caption)
{
    QMessageBox box(QMessageBox::Warning, caption, QStringLiteral("Are you sure?"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    // Escape or closing the box counts as Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    // Return must not destroy a page: it takes the safe answer.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void Tavro::warnSaveFailed(int n, const StoreResult &result, const QString &consequence)
{
    QString text = QStringLiteral("Page %1 could not be saved to %2.\n%3")
                       .arg(QString::number(n), QDir::toNativeSeparators(m_store.pagePath(n)),
                            result.reason());
    if (!consequence.isEmpty()) {
        text += QLatin1Char('\n') + consequence;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Save Page"), text, QMessageBox::Ok, this);
    box.exec();
}

bool Tavro::confirmCloseUnsaved(int n, const StoreResult &result)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Save Page"),
                    QStringLiteral("Page %1 could not be saved to %2.\n%3\n"
                                   "Close anyway and lose its changes?")
                        .arg(QString::number(n), QDir::toNativeSeparators(m_store.pagePath(n)),
                             result.reason()),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}
