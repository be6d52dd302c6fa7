// Pages whose file could not be read whole: the window tells the user once, keeps a page
// that could not be read at all from being edited or saved, and asks in words of its own
// before such a page is deleted. The store keeps the files themselves safe.

#include "tavro.h"

#include "pageeditor.h"
#include "tavrostatus.h"
#include "tavrowidget.h"

#include <QDir>
#include <QMessageBox>
#include <QTimer>

void Tavro::tellReadProblem(int n, const PageReadResult &result)
{
    const QString path = m_store.pagePath(n);
    const QString problem = path + QLatin1Char('\n') + result.reason + QLatin1Char('\n')
        + QString::number(result.damageOffset);
    if (m_toldReadProblems.contains(problem)) {
        return;
    }
    m_toldReadProblems.insert(problem);

    QString caption;
    QString text;
    if (result.status == PageReadResult::Damaged) {
        caption = QStringLiteral("Damaged Page");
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
    auto *box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("tavro/readProblem"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Shown once the window itself is, when this runs during start-up.
    QTimer::singleShot(0, box, &QWidget::show);
}

bool Tavro::isUnreadable(int n) const
{
    return m_store.guard().readOf(n).status == PageReadResult::Unreadable;
}

void Tavro::followReadState()
{
    const int n = m_currentPage->pageNumber();
    const PageReadResult read = m_store.guard().readOf(n);
    const bool unreadable = read.status == PageReadResult::Unreadable;
    m_currentPage->editor()->setReadOnly(unreadable);
    if (unreadable) {
        m_status->showNotSaved(QStringLiteral("read-only, because its file %1").arg(read.reason));
    }
}

bool Tavro::confirmDeletePage()
{
    const int n = m_currentPage->pageNumber();
    const PageReadResult read = m_store.guard().readOf(n);
    if (read.status != PageReadResult::Unreadable) {
        return confirm(QStringLiteral("Delete Page"));
    }
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Delete Page"),
        QStringLiteral("The file of page %1, %2, could not be read: it %3.\n"
                       "Deleting the page removes that file for good. Are you sure?")
            .arg(QString::number(n), QDir::toNativeSeparators(m_store.pagePath(n)), read.reason),
        QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}
