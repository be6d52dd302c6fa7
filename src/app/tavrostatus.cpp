#include "tavrostatus.h"

#include "tavroelidedlabel.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace {

// A field at the right of the bar; passing messages on the left do not hide it.
template<typename Label = QLabel>
Label *addField(QStatusBar *bar, const QString &objectName)
{
    auto *label = new Label(bar);
    label->setObjectName(objectName);
    // Room between the fields, which have no frames of their own.
    label->setContentsMargins(6, 0, 6, 0);
    bar->addPermanentWidget(label);
    return label;
}

} // namespace

TavroStatus::TavroStatus(QMainWindow *window)
    : QObject(window)
    , m_window(window)
{
    QStatusBar *bar = window->statusBar();
    // The window is resized by its frame; a grip in the bar would only take room.
    bar->setSizeGripEnabled(false);
    m_pageLabel = addField(bar, QStringLiteral("statusPage"));
    m_sizeLabel = addField(bar, QStringLiteral("statusSize"));
    m_saveLabel = addField<TavroElidedLabel>(bar, QStringLiteral("statusSave"));
}

void TavroStatus::showPage(int number, int count, int charHeight)
{
    if (number != m_number) {
        m_state = State::Saved;
        m_reason.clear();
    }
    m_number = number;
    m_count = count;
    m_charHeight = charHeight;
    refresh();
}

void TavroStatus::showSaved()
{
    setState(State::Saved);
}

void TavroStatus::showChanged()
{
    // A failed save is news the user still needs until a save succeeds.
    if (m_state != State::NotSaved) {
        setState(State::Changed);
    }
}

void TavroStatus::showNotSaved(const QString &reason)
{
    setState(State::NotSaved, reason);
}

void TavroStatus::showReadOnly(const QString &reason)
{
    setState(State::ReadOnly, reason);
}

void TavroStatus::showSaveState(bool saved, const QString &reason)
{
    if (saved) {
        showSaved();
    } else if (reason.isEmpty()) {
        showChanged();
    } else {
        showNotSaved(reason);
    }
}

void TavroStatus::showWritten(const QString &path)
{
    m_window->statusBar()->showMessage(
        QStringLiteral("Written to %1").arg(QDir::toNativeSeparators(path)));
}

void TavroStatus::showNotice(const QString &text)
{
    m_window->statusBar()->showMessage(text);
}

QString TavroStatus::title() const
{
    QString text = QStringLiteral("Tavro — page %1").arg(m_number);
    if (isReadOnly()) {
        text += QStringLiteral(" (read-only)");
    } else if (hasUnsavedChanges()) {
        text += QStringLiteral(" •");
    }
    return text;
}

QString TavroStatus::pageText() const
{
    return QStringLiteral("Page %1 of %2").arg(m_number).arg(m_count);
}

QString TavroStatus::sizeText() const
{
    return QStringLiteral("%1 px").arg(m_charHeight);
}

QString TavroStatus::saveText() const
{
    switch (m_state) {
    case State::Saved:
        return QStringLiteral("Saved");
    case State::Changed:
        return QStringLiteral("Not saved yet");
    case State::ReadOnly:
        return m_reason.isEmpty() ? QStringLiteral("Read-only")
                                  : QStringLiteral("Read-only: %1").arg(m_reason);
    case State::NotSaved:
        break;
    }
    return m_reason.isEmpty() ? QStringLiteral("Not saved")
                              : QStringLiteral("Not saved: %1").arg(m_reason);
}

void TavroStatus::setState(State state, const QString &reason)
{
    m_state = state;
    m_reason = reason;
    refresh();
}

void TavroStatus::refresh()
{
    m_window->setWindowTitle(title());
    m_pageLabel->setText(pageText());
    m_sizeLabel->setText(sizeText());
    // Fitted to the bar; the whole text is its tool tip.
    m_saveLabel->setFullText(saveText());
}
