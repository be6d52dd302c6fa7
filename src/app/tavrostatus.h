#ifndef TAVROSTATUS_H
#define TAVROSTATUS_H

#include <QObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QLabel;
class QMainWindow;
QT_END_NAMESPACE

class TavroElidedLabel;

// What the main window tells about the page it shows: the title ("Tavro — page 2", with
// " •" while the page has changes that are not in its file, " (read-only)" while it cannot
// be changed) and three fields at the right
// of the status bar: the page and the page count, the character height and the save state.
// The left of the status bar stays free for passing messages such as a written file's path.
class TavroStatus : public QObject
{
    Q_OBJECT

public:
    explicit TavroStatus(QMainWindow *window);

    // The page shown, by its number (its tab label), out of count pages; the character
    // height in pixels. A different page number starts with the state "Saved": the page
    // has just been loaded from its file.
    void showPage(int number, int count, int charHeight);
    // The page shown equals its file.
    void showSaved();
    // The page shown has changes that are not in its file yet, and no save has failed.
    void showChanged();
    // The last save of the page shown failed, for the reason given ("the folder cannot be
    // made"); the page keeps its changes.
    void showNotSaved(const QString &reason);
    // One of the three above: saved; changes not in the file yet (no reason); or the last
    // save failed for reason.
    void showSaveState(bool saved, const QString &reason);
    // The page shown cannot be changed, for the reason given ("its file is a folder"), so
    // it has nothing to save; a different page, or a state above, ends it.
    void showReadOnly(const QString &reason);
    // A passing message: a file the window has just written.
    void showWritten(const QString &path);
    // A passing message of the window's own.
    void showNotice(const QString &text);

    QString title() const;
    QString pageText() const;
    QString sizeText() const;
    QString saveText() const;
    // True while the page shown has changes that are not in its file.
    bool hasUnsavedChanges() const
    {
        return m_state == State::Changed || m_state == State::NotSaved;
    }
    bool isReadOnly() const { return m_state == State::ReadOnly; }

private:
    enum class State { Saved, Changed, NotSaved, ReadOnly };

    void setState(State state, const QString &reason = QString());
    void refresh();

    QMainWindow *m_window;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_sizeLabel = nullptr;
    // Reasons name paths, which may be longer than the bar.
    TavroElidedLabel *m_saveLabel = nullptr;
    int m_number = -1;
    int m_count = 0;
    int m_charHeight = 0;
    State m_state = State::Saved;
    QString m_reason;
};

#endif // TAVROSTATUS_H
