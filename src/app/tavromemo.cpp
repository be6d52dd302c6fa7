#include "tavromemo.h"

#include "pagegeometry.h"
#include "pageversionguard.h"
#include "tavrodocument.h"
#include "tavropaths.h"
#include "tavrowidget.h"

#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextDocument>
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

// The editor's text with its lines joined by '\n' and every other character as it is:
// toPlainText() would turn a no-break space into a space and U+2028 into a line break.
QString memoTextOf(const QPlainTextEdit &editor)
{
    return editor.document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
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

void TavroMemoView::setPageOptions(const PageOptions &options)
{
    m_preview->setPageOptions(options);
    fitPreview();
}

void TavroMemoView::resizeEvent(QResizeEvent *event)
{
    fitPreview();
    QScrollArea::resizeEvent(event);
}

void TavroMemoView::fitPreview()
{
    // The preview shows the page as the export pictures it, at the viewport's width.
    const qint64 height
        = pageGeometry(*m_document, viewport()->width(), m_charHeight, m_preview->pageOptions())
              .height();
    // A page too long for one widget is cut at the largest height a widget may have.
    m_preview->setFixedSize(viewport()->width(), int(std::min<qint64>(height, QWIDGETSIZE_MAX)));
}

TavroMemo::TavroMemo(QWidget *parent, const char *name, int pageNumber, TavroDocument *document,
                     int charHeight)
    : QDialog(parent)
    , m_pageNumber(pageNumber)
    , m_file(memoPath(pageNumber))
{
    setObjectName(QString::fromLatin1(name));
    setModal(true);
    setWindowTitle(pageTitle());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(this);
    layout->addWidget(m_editor);
    m_view = new TavroMemoView(this, document, charHeight);
    layout->addWidget(m_view);

    load();

    m_autosave.setSingleShot(true);
    connect(&m_autosave, &QTimer::timeout, this, &TavroMemo::autosave);
    // Made after the text is in place: loading it is no edit.
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TavroMemo::scheduleAutosave);
}

TavroMemo::~TavroMemo()
{
    // A dialog destroyed without being closed keeps its text all the same.
    if (!m_closed) {
        QString error;
        save(error);
    }
}

void TavroMemo::done(int result)
{
    m_autosave.stop();
    QString error;
    if (!save(error)) {
        // Cancel, the default, keeps the dialog open, so the text can still be copied out.
        QMessageBox box(
            QMessageBox::Warning, QStringLiteral("Memo"),
            QStringLiteral("The memo of page %1 could not be saved to %2: %3.\n"
                           "Close it anyway and lose its text?")
                .arg(QString::number(m_pageNumber), QDir::toNativeSeparators(m_file.path()), error),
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

// Reads the memo file into the editor, one editor line per file line. A file that is missing
// gives an empty memo; one that is there but cannot be read as a memo (not a plain file,
// unreadable, too large) is shown empty, read-only, and left alone on disk.
void TavroMemo::load()
{
    const MemoFile::State state = m_file.read();
    m_savedStamp = FileStamp::of(m_file.path());
    if (state == MemoFile::Missing) {
        return;
    }
    if (!m_file.mayWrite()) {
        setUnreadable();
        return;
    }
    if (longestUnbrokenRun(m_file.text()) > LongestWrappableRun) {
        m_editor->setWordWrapMode(QTextOption::WrapAnywhere);
    }
    // One call lays the text out once, not once per line.
    m_editor->setPlainText(m_file.text());
    // What later edits are told from: the editor's own rendition of the text.
    m_savedText = memoTextOf(*m_editor);
}

void TavroMemo::setUnreadable()
{
    m_editor->setReadOnly(true);
    m_editor->setPlaceholderText(
        QStringLiteral("The memo file %1 %2; it is left as it is.")
            .arg(QDir::toNativeSeparators(m_file.path()), m_file.problem()));
}

void TavroMemo::scheduleAutosave()
{
    if (!m_autosave.isActive()) {
        m_firstUnsaved.start();
    }
    const qint64 latest = m_timing.latest - m_firstUnsaved.elapsed();
    m_autosave.start(int(qBound(qint64(0), latest, qint64(m_timing.delay))));
}

// A failure is shown in the title, not in a box: the user is typing, and the next edit or
// the close tries again.
void TavroMemo::autosave()
{
    QString error;
    if (save(error)) {
        setWindowTitle(pageTitle());
    } else {
        setWindowTitle(QStringLiteral("Memo of page %1 not saved: %2")
                           .arg(QString::number(m_pageNumber), error));
    }
}

void TavroMemo::tellOtherVersionKept(const QString &kept)
{
    auto *box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("Memo"),
        QStringLiteral("Another program had changed the memo of page %1 since it was opened.\n"
                       "That version is kept as %2; the memo file now holds the text shown here.")
            .arg(QString::number(m_pageNumber), QDir::toNativeSeparators(kept)),
        QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("tavro/memoVersionKept"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: typing goes on.
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QString TavroMemo::pageTitle() const
{
    return QStringLiteral("Memo — page %1").arg(m_pageNumber);
}

void TavroMemo::setReadOnly(const QString &reason)
{
    m_readOnly = true;
    m_autosave.stop();
    m_editor->setReadOnly(true);
    if (m_editor->toPlainText().isEmpty()) {
        m_editor->setPlaceholderText(
            QStringLiteral("The memo cannot be changed now. %1").arg(reason));
    }
}

bool TavroMemo::save(QString &error)
{
    if (m_readOnly || !m_file.mayWrite()) {
        return true;
    }
    // A memo opened without a file gets one, empty if need be, as it always has.
    const QString text = memoTextOf(*m_editor);
    if (m_file.state() != MemoFile::Missing && text == m_savedText) {
        return true;
    }
    const FileStamp now = FileStamp::of(m_file.path());
    if (now.exists() && now != m_savedStamp) {
        QString kept;
        const StoreResult keptAside = PageVersionGuard::keepAside(m_file.path(), kept);
        if (!keptAside.ok()) {
            error = QStringLiteral("another program changed it, and its version could not be "
                                   "kept as %1 (%2)")
                        .arg(QDir::toNativeSeparators(kept), keptAside.reason());
            return false;
        }
        tellOtherVersionKept(kept);
    }
    if (!m_file.write(text, error)) {
        return false;
    }
    m_savedText = text;
    m_savedStamp = FileStamp::of(m_file.path());
    return true;
}
