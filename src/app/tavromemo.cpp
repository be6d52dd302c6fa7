#include "tavromemo.h"

#include "savefile.h"
#include "tavrodocument.h"
#include "tavropaths.h"
#include "tavrowidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Laying out a run of characters without a space costs the editor time in the square of its
// length when it wraps at word boundaries; runs longer than this make it wrap anywhere.
constexpr qsizetype LongestWrappableRun = 1000;

qsizetype longestUnbrokenRun(const QString &text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

TavroMemoView::TavroMemoView(QWidget *parent, TavroDocument *document, int charHeight)
    : QScrollArea(parent)
    , m_document(document)
    , m_charHeight(charHeight)
{
    m_preview = new TavroWidget(this, nullptr, document, true);
    m_preview->setDimensions(charHeight, charHeight / 4, charHeight / 4);
    // The preview keeps the fixed size that fitPreview() gives it.
    setWidgetResizable(false);
    setWidget(m_preview);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fitPreview();
}

void TavroMemoView::resizeEvent(QResizeEvent *event)
{
    fitPreview();
    QScrollArea::resizeEvent(event);
}

void TavroMemoView::fitPreview()
{
    const int width = viewport()->width();
    const int spacing = m_charHeight / 4;
    const qint64 height
        = qint64(m_document->lineCount(width, m_charHeight, spacing)) * (m_charHeight + spacing);
    // A page too long for one widget is cut at the largest height a widget may have.
    m_preview->setFixedSize(width, int(std::min<qint64>(height, QWIDGETSIZE_MAX)));
}

TavroMemo::TavroMemo(QWidget *parent, const char *name, int pageNumber, TavroDocument *document,
                     int charHeight)
    : QDialog(parent)
    , m_pageNumber(pageNumber)
{
    setObjectName(QString::fromLatin1(name));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(this);
    layout->addWidget(m_editor);
    m_view = new TavroMemoView(this, document, charHeight);
    layout->addWidget(m_view);

    load();
}

TavroMemo::~TavroMemo()
{
    // A dialog destroyed without being closed keeps its text all the same.
    if (!m_closed) {
        save();
    }
}

void TavroMemo::done(int result)
{
    if (!save()) {
        // Cancel, the default, keeps the dialog open, so the text can still be copied out.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Memo"),
                        QStringLiteral("The memo of page %1 could not be saved to %2.\n"
                                       "Close it anyway and lose its text?")
                            .arg(QString::number(m_pageNumber),
                                 QDir::toNativeSeparators(memoPath(m_pageNumber))),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Ok) {
            return;
        }
    }
    m_closed = true;
    QDialog::done(result);
}

// Reads the memo file line by line into the editor, one editor line per file line. A file
// that is missing gives an empty memo; one that is there but cannot be read as a memo (not a
// plain file, unreadable, too large) is shown empty, read-only, and left alone on disk.
void TavroMemo::load()
{
    const QString path = memoPath(m_pageNumber);
    const QFileInfo info(path);
    if (!info.exists()) {
        return;
    }
    QFile file(path);
    if (!info.isFile() || info.size() > MaximumFileSize || !file.open(QIODevice::ReadOnly)) {
        setUnreadable(path);
        return;
    }
    // Bounded, in case the file has grown since it was measured.
    const QByteArray bytes = file.read(MaximumFileSize + 1);
    if (bytes.size() > MaximumFileSize) {
        setUnreadable(path);
        return;
    }
    // Bytes that are not UTF-8 show as replacement characters; writing those back would
    // destroy what the file held, so such a memo is only written once it has been edited.
    QStringDecoder utf8(QStringConverter::Utf8);
    QString decoded = utf8(bytes);
    m_writeOnlyIfEdited = utf8.hasError();
    QTextStream stream(&decoded, QIODevice::ReadOnly);
    QStringList lines;
    while (!stream.atEnd()) {
        lines.append(stream.readLine());
    }
    const QString text = lines.join(QLatin1Char('\n'));
    if (longestUnbrokenRun(text) > LongestWrappableRun) {
        m_editor->setWordWrapMode(QTextOption::WrapAnywhere);
    }
    // One call lays the text out once, not once per line.
    m_editor->setPlainText(text);
}

void TavroMemo::setUnreadable(const QString &path)
{
    m_writable = false;
    m_editor->setReadOnly(true);
    m_editor->setPlaceholderText(
        QStringLiteral("The memo file %1 cannot be opened here; it is left as it is.")
            .arg(QDir::toNativeSeparators(path)));
}

// Writes the editor's lines joined by line ends, without one after the last line, in place
// of the memo file. The folder is created when it is missing, and the old file stays whole
// until the new one is complete.
bool TavroMemo::save() const
{
    if (!m_writable || (m_writeOnlyIfEdited && !m_editor->document()->isModified())) {
        return true;
    }
    if (!QDir().mkpath(memoFolder())) {
        return false;
    }
    QSaveFile file(memoPath(m_pageNumber));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream << m_editor->toPlainText();
    stream.flush();
    return stream.status() == QTextStream::Ok && commitSaveFile(file);
}
