/*
 * Splits the session's pages into those that can be read and those that cannot, and asks the user
 * before going on without the latter.
 */
#include "tavroexportpages.h"

#include "pagesession.h"

#include <QDir>
#include <QMessageBox>
#include <QStringList>

std::optional<QList<TavroDocument>>
gatherExportPages(QWidget *window, const PageSession &session, const QString &title,
                  const char *boxName, const std::function<QString(const QString &)> &question)
{
    QList<TavroDocument> pages;
    QStringList unreadable;
    const std::vector<LoadedPage> loaded = session.pagesForExport();
    // The index keeps the page order and names a bad page, counted from 0.
    for (size_t n = 0; n < loaded.size(); ++n) {
        if (loaded[n].isUsable()) {
            pages.append(loaded[n].document);
        } else {
            unreadable << QStringLiteral("Page %1 cannot be read: its file %2 %3.")
                              .arg(QString::number(n), QDir::toNativeSeparators(loaded[n].path),
                                   loaded[n].read.reason);
        }
    }
    // With every page readable no box appears.
    if (unreadable.isEmpty()) {
        return pages;
    }
    const QString which
        = unreadable.size() == 1 ? QStringLiteral("that page") : QStringLiteral("those pages");
    QMessageBox box(QMessageBox::Warning, title,
                    unreadable.join(QLatin1Char('\n')) + QLatin1Char('\n') + question(which),
                    QMessageBox::Ok | QMessageBox::Cancel, window);
    box.setObjectName(QLatin1String(boxName));
    // Return and Escape both land on Cancel, so leaving pages out takes a deliberate Ok.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    if (box.exec() != QMessageBox::Ok) {
        return std::nullopt;
    }
    // This list is empty when no page was readable and the user agreed; exportPdf() checks for
    // that.
    return pages;
}
