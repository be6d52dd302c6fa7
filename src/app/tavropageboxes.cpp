/*
 * Builds the message boxes about pages and turns the button pressed into a bool or a FolderChoice.
 * The questions and warnings live on the stack and run with exec(), so the caller waits for the
 * answer. The notices of tellReadProblem() and tellOtherVersionKept() live on the heap instead,
 * appear from the event loop and delete themselves when closed. No file or page is changed here:
 * the callers act on what is returned. Paths are put into native form only for display.
 */
#include "tavropageboxes.h"

#include "pagefileguard.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Only tells: closing the box does not end the program, so the caller has to quit once this
// returns.
void TavroPageBoxes::tellOpenElsewhere(const QString &pageFolder, const QString &held) const
{
    QString text = QStringLiteral("The pages in %1 are open in another window.\n")
                       .arg(QDir::toNativeSeparators(pageFolder));
    // With held empty its line is left out whole, so no blank line stands between the two
    // sentences.
    if (!held.isEmpty()) {
        text += held + QLatin1Char('\n');
    }
    text += QStringLiteral("Tavro quits, so that the two cannot overwrite each other's pages.");
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tavro"), text, QMessageBox::Ok, m_window);
    box.exec();
}

bool TavroPageBoxes::confirm(const QString &caption) const
{
    QMessageBox box(QMessageBox::Warning, caption, QStringLiteral("Are you sure?"),
                    QMessageBox::Ok | QMessageBox::Cancel, m_window);
    // Escape or closing the box counts as Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    // Return must not destroy a page: it takes the safe answer.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

bool TavroPageBoxes::confirmDeletePage(int n, const QString &path, const PageReadResult &read) const
{
    // A damaged page takes the short question too; only a file that could not be read at all gets
    // the longer one with its path and the reason.
    if (read.status != PageReadResult::Unreadable) {
        return confirm(QStringLiteral("Delete Page"));
    }
    // All three values go into one arg() call. Chained calls would search the text already filled
    // in, so a %2 inside a path would be taken for a placeholder.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Delete Page"),
                    QStringLiteral("The file of page %1, %2, could not be read: it %3.\n"
                                   "Deleting the page removes that file for good. Are you sure?")
                        .arg(QString::number(n), QDir::toNativeSeparators(path), read.reason),
                    QMessageBox::Ok | QMessageBox::Cancel, m_window);
    // Escape and Return both give Cancel, so the file is removed only on a deliberate Ok.
    box.setEscapeButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void TavroPageBoxes::warnSaveFailed(int n, const QString &path, const StoreResult &result,
                                    const QString &consequence) const
{
    QString text = QStringLiteral("Page %1 could not be saved to %2.\n%3")
                       .arg(QString::number(n), QDir::toNativeSeparators(path), result.reason());
    // The consequence brings its own line break, so without one the text ends at the reason.
    if (!consequence.isEmpty()) {
        text += QLatin1Char('\n') + consequence;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Save Page"), text, QMessageBox::Ok,
                    m_window);
    box.exec();
}

// Asked by mayClose() after the save has failed. True gives the changes up; false keeps the window
// open with the page still in memory, so the user can try again.
bool TavroPageBoxes::confirmCloseUnsaved(int n, const QString &path,
                                         const StoreResult &result) const
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Save Page"),
                    QStringLiteral("Page %1 could not be saved to %2.\n%3\n"
                                   "Close anyway and lose its changes?")
                        .arg(QString::number(n), QDir::toNativeSeparators(path), result.reason()),
                    QMessageBox::Ok | QMessageBox::Cancel, m_window);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

// Call this only for a page that had a problem: whatever is not Damaged falls into the else branch
// and would be announced as unreadable.
void TavroPageBoxes::tellReadProblem(int n, const QString &path, const PageReadResult &result) const
{
    QString caption;
    QString text;
    if (result.status == PageReadResult::Damaged) {
        caption = QStringLiteral("Damaged Page");
        // keptName() supplies the name for the text only; no copy is made at this point. The
        // offset is printed in decimal, so a damageOffset of 12 reads "at byte 12".
        text = QStringLiteral("Page %1 could not be read whole: its file %2 %3 at byte %4.\n"
                              "What could be read before that is shown and can be edited. "
                              "Before the page is saved, the whole file is kept as %5.")
                   .arg(QString::number(n), QDir::toNativeSeparators(path), result.reason,
                        QString::number(result.damageOffset),
                        QDir::toNativeSeparators(PageFileGuard::keptName(path)));
    } else {
        caption = QStringLiteral("Unreadable Page");
        text = QStringLiteral("Page %1 cannot be read: its file %2 %3.\n"
                              "The page is shown empty and cannot be changed or saved; its file "
                              "is left as it is.")
                   .arg(QString::number(n), QDir::toNativeSeparators(path), result.reason);
    }
    // Not modal: a start-up or a tab change must not wait for the answer.
    auto *box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, m_window);
    box->setObjectName(QStringLiteral("tavro/readProblem"));
    // Nobody keeps the pointer, so the box frees itself when closed; if the window goes first, it
    // deletes the box as its child.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Shown once the window itself is, when this runs during start-up.
    QTimer::singleShot(0, box, &QWidget::show);
}

// i is the number the deleted page had, so the files meant are those that came after it. The
// failure is only reported: nothing is retried or undone here.
void TavroPageBoxes::warnRenumberFailed(int i, const QString &folder,
                                        const StoreResult &result) const
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Delete Page"),
                    QStringLiteral("The files of the pages after page %1 could not all be "
                                   "given their new numbers in %2.\n%3")
                        .arg(QString::number(i), QDir::toNativeSeparators(folder), result.reason()),
                    QMessageBox::Ok, m_window);
    box.exec();
}

void TavroPageBoxes::tellOtherVersionKept(int n, const QString &path, const QString &kept) const
{
    // Made on the heap because the box outlives this call; the text takes path and kept at once,
    // so the caller's strings need not last.
    auto *box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("Page Changed Elsewhere"),
        QStringLiteral("Another program had changed the file of page %1, %2, since Tavro read "
                       "it.\nThat version is kept as %3; the file now holds the page as Tavro "
                       "shows it.")
            .arg(QString::number(n), QDir::toNativeSeparators(path),
                 QDir::toNativeSeparators(kept)),
        QMessageBox::Ok, m_window);
    box->setObjectName(QStringLiteral("tavro/otherVersionKept"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: an autosave must not wait for the answer.
    box->setWindowModality(Qt::NonModal);
    // The caller returns before the box appears. With box as the timer's context, the call is
    // dropped if the window deletes the box first.
    QTimer::singleShot(0, box, &QWidget::show);
}

TavroPageBoxes::FolderChoice TavroPageBoxes::askFolderMoved(const QString &reason) const
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Page Folder Moved"),
                    QStringLiteral("Tavro cannot save: %1.\n"
                                   "Every page is kept as it is shown until you decide. Move the "
                                   "folder back and retry, or save the pages in another folder.")
                        .arg(reason),
                    QMessageBox::Retry | QMessageBox::Save | QMessageBox::Cancel, m_window);
    box.setObjectName(QStringLiteral("tavro/folderMoved"));
    // Only the label changes: the button is still the standard Save, so exec() returns
    // QMessageBox::Save for it.
    box.button(QMessageBox::Save)->setText(QStringLiteral("Save Elsewhere..."));
    box.setDefaultButton(QMessageBox::Retry);
    box.setEscapeButton(QMessageBox::Cancel);
    // Cancel, and with it Escape or closing the box, ends in the default case, so an answer that
    // is neither Retry nor Save means Wait.
    switch (box.exec()) {
    case QMessageBox::Retry:
        return FolderChoice::Retry;
    case QMessageBox::Save:
        return FolderChoice::SaveElsewhere;
    default:
        return FolderChoice::Wait;
    }
}
