/*
 * Turns what the page session signals into message boxes and status bar texts. Read problems and
 * kept versions go straight to a box, and a reloaded page gets a passing notice. A moved folder
 * starts a loop of questions in decideOnMovedFolder, which ends when a retry finds the folder
 * usable, when the pages have been written elsewhere, or on another answer.
 */
#include "tavrosessionnotices.h"

#include "pagesession.h"
#include "tavropageboxes.h"
#include "tavrostatus.h"

#include <QFileDialog>
#include <QTimer>
#include <QWidget>

TavroSessionNotices::TavroSessionNotices(QWidget *window, PageSession *session,
                                         TavroPageBoxes &boxes, TavroStatus *status)
    : QObject(window)
    , m_window(window)
    , m_session(session)
    , m_boxes(boxes)
    , m_status(status)
{
    connect(session, &PageSession::readProblem, this, [this](int n, const PageReadResult &read) {
        m_boxes.tellReadProblem(n, m_session->store().pagePath(n), read);
    });
    connect(session, &PageSession::otherVersionKept, this, [this](int n, const QString &kept) {
        m_boxes.tellOtherVersionKept(n, m_session->store().pagePath(n), kept);
    });
    connect(session, &PageSession::pageReloadedFromDisk, this, [this](int n) {
        m_status->showNotice(
            QStringLiteral("Page %1 was changed by another program and has been read again")
                .arg(n));
    });
    // Asked once the session has finished the step that found it.
    connect(session, &PageSession::folderMovedAway, this, [this](const QString &reason) {
        // The zero timer runs the question from the event loop, after the emitting call has
        // returned. The reason is captured by copy because the signal's reference may be gone by
        // then, and a destroyed receiver cancels the call.
        QTimer::singleShot(0, this, [this, reason] { decideOnMovedFolder(reason); });
    });
}

void TavroSessionNotices::decideOnMovedFolder(const QString &reason)
{
    // A report that arrives while the question is still open is dropped, so two questions are not
    // stacked.
    if (m_deciding) {
        return;
    }
    m_deciding = true;
    m_status->showNotSaved(reason);
    for (;;) {
        const TavroPageBoxes::FolderChoice choice = m_boxes.askFolderMoved(reason);
        if (choice == TavroPageBoxes::FolderChoice::Retry) {
            // A folder that still has a problem brings the same question back.
            if (!m_session->folderProblem().isEmpty()) {
                continue;
            }
            m_session->checkDisk();
            m_status->showNotice(QStringLiteral("The page folder is back"));
            m_status->showSaveState(!m_session->hasUnsavedChanges(m_session->currentPage()),
                                    QString());
        } else if (choice == TavroPageBoxes::FolderChoice::SaveElsewhere) {
            const QString folder = pickFolder();
            // A cancelled dialog gives an empty path and leads back to the question, not out of
            // it.
            if (folder.isEmpty()) {
                continue;
            }
            const StoreResult saved = m_session->savePagesIn(folder);
            // After a failed write the loop asks again, so the user can try another folder.
            if (!saved.ok()) {
                m_boxes.warnSaveFailed(m_session->currentPage(), folder, saved);
                continue;
            }
            m_status->showWritten(folder);
        }
        break;
    }
    m_deciding = false;
}

QString TavroSessionNotices::pickFolder() const
{
    // An empty std::function counts as false, so the dialog is the default; it starts in the
    // store's home.
    return m_folderPicker
        ? m_folderPicker()
        : QFileDialog::getExistingDirectory(m_window, QStringLiteral("Save Elsewhere"),
                                            m_session->store().home());
}
