#ifndef MEMOFILE_H
#define MEMOFILE_H

#include <QByteArray>
#include <QString>

// The memo file of one page: read once, as text of lines joined by '\n', and written back in
// the file's own form, its line ends (LF, CR LF or CR, as its first line end is), its last
// line end or the lack of one, and its byte order mark; every other character goes back as
// it came. A file that is there but could not be read, or is not UTF-8, is never written.
// Failures are values, in words that fit a message.
class MemoFile
{
public:
    // Memo files larger than this (bytes) are not opened but left as they are: a memo is a
    // note, and the editor already needs a good part of a second to lay out a megabyte.
    static constexpr qint64 MaximumSize = 1024 * 1024;

    enum State {
        Missing, // no file yet: the memo is empty, and a write makes the file (and folders)
        Read, // text() holds the file's lines
        TooLarge, // the file is larger than MaximumSize
        Unreadable // the file is there but could not be read, or is not UTF-8 text
                   // (problem() tells why)
    };

    explicit MemoFile(const QString &path);

    // Reads the file.
    State read();

    const QString &path() const { return m_path; }
    State state() const { return m_state; }
    const QString &text() const { return m_text; }
    // Why the file was not read, in words that follow the file's name.
    const QString &problem() const { return m_problem; }
    bool mayWrite() const { return m_state == Missing || m_state == Read; }

    // Writes text (lines joined by '\n') in place of the file, atomically, in the form the
    // file had; a new file gets '\n' line ends and none after its last line. Makes the
    // folder when it is missing. Refuses a text whose file would be larger than
    // MaximumSize, as read() refuses such a file. On failure error holds the system's words.
    bool write(const QString &text, QString &error);

private:
    QString m_path;
    State m_state = Missing;
    QString m_text;
    QString m_problem;
    QByteArray m_lineEnd = "\n";
    bool m_finalLineEnd = false;
    bool m_byteOrderMark = false;
};

#endif // MEMOFILE_H
