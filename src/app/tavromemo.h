#ifndef TAVROMEMO_H
#define TAVROMEMO_H

#include "filestamp.h"
#include "memofile.h"
#include "pageoptions.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTimer>

QT_BEGIN_NAMESPACE
class QPlainTextEdit;
QT_END_NAMESPACE

class TavroDocument;
class TavroWidget;

// A read-only preview of the page in memory, flowed at the width of its viewport with
// character height h and character and line spacing h / 4. Only the vertical scroll bar is
// ever shown, so the page never needs more width than the viewport has.
class TavroMemoView : public QScrollArea
{
    Q_OBJECT

public:
    TavroMemoView(QWidget *parent, TavroDocument *document, int charHeight);

    TavroWidget *preview() const { return m_preview; }
    int charHeight() const { return m_charHeight; }
    // The page set and drawn as the window's pages are ("Wrap Whole Words", "Smooth Ink").
    void setPageOptions(const PageOptions &options);

protected:
    // Also delivered for resizes of the viewport: sizes the preview to the lines it needs.
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitPreview();

    TavroDocument *m_document;
    TavroWidget *m_preview = nullptr;
    const int m_charHeight;
};

// The memo of one page, a plain-text file of its own, in an editor above a preview of the
// page. The memo is read when the dialog is built. While it is open, typed text reaches the
// file within two seconds, and it is written once more as the dialog closes, accepted or
// not; a memo that was not edited is never rewritten. When the write fails on closing the
// user may keep the dialog open to rescue the text. A memo file that another program has
// changed since it was read is kept as tavro_n.txt.conflict-<date>-<time> before the
// edited text replaces it, and the dialog says so.
class TavroMemo : public QDialog
{
    Q_OBJECT

public:
    static constexpr qint64 MaximumFileSize = MemoFile::MaximumSize;
    // An edit is written this long (milliseconds) after the last keystroke, and no later
    // than AutosaveLatest after the first one not yet written, however fast the typing.
    static constexpr int AutosaveDelay = 1000;
    static constexpr int AutosaveLatest = 2000;
    // The two waits above, in milliseconds; tests make them short.
    struct Timing
    {
        int delay = AutosaveDelay;
        int latest = AutosaveLatest;
    };

    TavroMemo(QWidget *parent, const char *name, int pageNumber, TavroDocument *document,
              int charHeight);
    ~TavroMemo() override;

    int pageNumber() const { return m_pageNumber; }
    QPlainTextEdit *editor() const { return m_editor; }
    TavroMemoView *view() const { return m_view; }
    // False when a memo file exists that could not be read; it is then never written.
    bool isWritable() const { return m_file.mayWrite(); }
    void setTiming(Timing timing) { m_timing = timing; }
    // Shows the memo as its file holds it and never writes it, for the reason given (the
    // page folder's lock is not this program's); call before the dialog runs.
    void setReadOnly(const QString &reason);
    // "Memo — page 2": the title while no autosave has failed.
    QString pageTitle() const;

    // Writes the memo before the dialog closes; a failed write asks first.
    void done(int result) override;
    // Writes the memo now, when it was edited, without asking anything: the program is
    // being ended from outside. True when nothing is left unwritten.
    bool writeNow()
    {
        QString error;
        return save(error);
    }

private:
    void load();
    // Shows the memo empty and read-only, with the reason, and keeps it from being written.
    void setUnreadable();
    void scheduleAutosave();
    void autosave();
    // Writes the editor's text when it differs from the file's, or when there is no file
    // yet; true when nothing had to be written. error gets the system's words.
    bool save(QString &error);
    // Tells, once for each version, that another program's memo was kept as kept.
    void tellOtherVersionKept(const QString &kept);

    const int m_pageNumber;
    QPlainTextEdit *m_editor = nullptr;
    TavroMemoView *m_view = nullptr;
    MemoFile m_file;
    // The text the file holds, as last read or written.
    QString m_savedText;
    // The file as it was then: another program's version is kept before ours replaces it.
    FileStamp m_savedStamp;
    QTimer m_autosave;
    Timing m_timing;
    QElapsedTimer m_firstUnsaved;
    // Set once done() has closed the dialog, so the destructor need not write again.
    bool m_closed = false;
    bool m_readOnly = false;
};

#endif // TAVROMEMO_H
