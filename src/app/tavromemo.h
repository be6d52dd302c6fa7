#ifndef TAVROMEMO_H
#define TAVROMEMO_H

#include <QDialog>
#include <QScrollArea>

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
// page. The memo is read when the dialog is built and written back each time it closes,
// accepted or not. When the write fails the user may keep the dialog open to rescue the text.
class TavroMemo : public QDialog
{
    Q_OBJECT

public:
    // Memo files larger than this (bytes) are not opened but left as they are: a memo is a
    // note, and the editor already needs a good part of a second to lay out a megabyte.
    static constexpr qint64 MaximumFileSize = 1024 * 1024;

    TavroMemo(QWidget *parent, const char *name, int pageNumber, TavroDocument *document,
              int charHeight);
    ~TavroMemo() override;

    int pageNumber() const { return m_pageNumber; }
    QPlainTextEdit *editor() const { return m_editor; }
    TavroMemoView *view() const { return m_view; }
    // False when a memo file exists that could not be read; it is then never written.
    bool isWritable() const { return m_writable; }

    // Writes the memo before the dialog closes; a failed write asks first.
    void done(int result) override;

private:
    void load();
    // Shows the memo empty and read-only, and keeps it from being written.
    void setUnreadable(const QString &path);
    bool save() const;

    const int m_pageNumber;
    QPlainTextEdit *m_editor = nullptr;
    TavroMemoView *m_view = nullptr;
    bool m_writable = true;
    // The file is not valid UTF-8: it is left as it is unless the memo is edited.
    bool m_writeOnlyIfEdited = false;
    // Set once done() has closed the dialog, so the destructor need not write again.
    bool m_closed = false;
};

#endif // TAVROMEMO_H
