/*
 * Checks that a page's memo survives opening, editing and each way of closing its dialog, that
 * files the dialog cannot take stay as they are, and that the preview shows the page's glyphs. A
 * test writes the memo file first, opens the dialog, which reads it, and compares the file after
 * closing, when it is written. The dialog is either built directly on a document shared by the
 * tests or started through the main window. Message boxes block the call that opens them, so their
 * answers are set up before that call.
 */
#include "tavro.h"
#include "tavrodocument.h"
#include "tavromemo.h"
#include "tavropaths.h"
#include "tavrowidget.h"
#include "testbuilders.h"
#include "windowtesting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace windowtesting;

namespace {

// How a memo dialog is closed.
enum class Closing { Escape, FrameClose, Accept };

// Three ways out of the dialog, which all have to save alike. Escape is sent to the editor and not
// to the dialog, so it also has to get through the editor; close() stands for the button in the
// window frame.
void closeMemo(TavroMemo *memo, Closing closing)
{
    switch (closing) {
    case Closing::Escape:
        QTest::keyClick(memo->editor(), Qt::Key_Escape);
        break;
    case Closing::FrameClose:
        memo->close();
        break;
    case Closing::Accept:
        memo->accept();
        break;
    }
}

} // namespace

// Qt Test uses one object of this class for all tests and data rows, so every member has to be
// brought back to a fresh state between them.
class tst_Memo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingMemoGivesEmptyFile_data();
    void missingMemoGivesEmptyFile();
    void writtenWhenDestroyedOpen();
    void linesReadAndKept_data();
    void linesReadAndKept();
    void editedTextWritten_data();
    void editedTextWritten();
    void oddFilesOpen_data();
    void oddFilesOpen();
    void memoNotInUtf8OpensReadOnly_data();
    void memoNotInUtf8OpensReadOnly();
    void unreadableMemoLeftAlone_data();
    void unreadableMemoLeftAlone();
    void largestMemoOpens();
    void memoGrowingPastTheLimitIsNotWritten();
    void wrapModeFollowsLongestRun_data();
    void wrapModeFollowsLongestRun();
    void createsMissingFolders();
    void failedWriteAsks_data();
    void failedWriteAsks();

    void previewDimensions_data();
    void previewDimensions();
    void resizeReflowsPreview();
    void previewShowsDocumentInMemory();
    void previewIgnoresStrokes();

    void slotMemoShowsCurrentPage();
    void slotMemoCommitsPendingGlyph();
    void memoAfterDeletion();

private:
    // The dialog keeps working on m_document, so a test has to let go of the returned pointer
    // before it ends. Destroying a dialog that is still open writes its text.
    std::unique_ptr<TavroMemo> openMemo(int pageNumber = 0, int charHeight = 16);
    void createWindow();
    // Runs the window's memo dialog, hands it to action, then closes it with Escape.
    void runMemo(std::function<void(TavroMemo *)> action);

    std::unique_ptr<TemporaryHome> m_home;
    // Used by the dialogs from openMemo(); the tests that call createWindow() work on the window's
    // own document instead.
    TavroDocument m_document;
    // Null in the tests that open the dialog without a main window.
    std::unique_ptr<Tavro> m_window;
    // Handed to whenModal() and runMemoDialog() and replaced for every test, so nothing tied to it
    // reaches into the next one.
    std::unique_ptr<QObject> m_watchers;
};

void tst_Memo::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    // Takes out the glyphs that an earlier preview test or data row put in. After this the
    // document holds only its closing element.
    m_document.reset();
    m_watchers = std::make_unique<QObject>();
}

void tst_Memo::cleanup()
{
    // The window goes first, because closing it can still write files, and those have to land in
    // the temporary home, which is removed last.
    m_window.reset();
    m_watchers.reset();
    m_home.reset();
}

std::unique_ptr<TavroMemo> tst_Memo::openMemo(int pageNumber, int charHeight)
{
    auto memo = std::make_unique<TavroMemo>(nullptr, nullptr, pageNumber, &m_document, charHeight);
    memo->resize(400, 500);
    // open() returns at once, unlike exec(), so the test itself can type into the dialog and close
    // it. The memo has been read by the time this function returns, so its file has to be written
    // before the call.
    memo->open();
    return memo;
}

void tst_Memo::createWindow()
{
    // Kept in a member, so that runMemo() can reach the window and cleanup() can destroy it before
    // the home is removed.
    m_window = std::make_unique<Tavro>();
    m_window->resize(480, 640);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_Memo::runMemo(std::function<void(TavroMemo *)> action)
{
    // Returns when the dialog has closed. Callers may therefore read the memo file right
    // afterwards, and action may hold references to their local variables.
    runMemoDialog(*m_window, m_watchers.get(), action);
}

void tst_Memo::missingMemoGivesEmptyFile_data()
{
    // The column holds the enum as an int, a type that test data knows without any registration;
    // the test casts it back.
    QTest::addColumn<int>("closing");
    QTest::newRow("Escape") << int(Closing::Escape);
    QTest::newRow("frame close") << int(Closing::FrameClose);
    QTest::newRow("accepted") << int(Closing::Accept);
}

// Opening alone must not create a file; closing creates an empty one. Page 2 has a memo of its
// own, which shows that page 3 neither reads nor writes a neighbour's file.
void tst_Memo::missingMemoGivesEmptyFile()
{
    QFETCH(int, closing);
    writeFile(memoPath(2), "the memo of another page");
    auto memo = openMemo(3);
    QVERIFY(memo->editor()->toPlainText().isEmpty());
    QVERIFY(!QFileInfo::exists(memoPath(3)));

    closeMemo(memo.get(), Closing(closing));

    QVERIFY(!memo->isVisible());
    QVERIFY(QFileInfo(memoPath(3)).isFile());
    QCOMPARE(readFile(memoPath(3)), QByteArray());
    // Written once, as it closed; destroying it does not write again.
    QVERIFY(QFile::remove(memoPath(3)));
    memo.reset();
    QVERIFY(!QFileInfo::exists(memoPath(3)));
    QCOMPARE(readFile(memoPath(2)), QByteArray("the memo of another page"));
}

// Nothing closes the dialog here, so the write has to come from its destruction.
void tst_Memo::writtenWhenDestroyedOpen()
{
    auto memo = openMemo(1);
    memo->editor()->setPlainText(QStringLiteral("kept"));
    memo.reset();
    QCOMPARE(readFile(memoPath(1)), QByteArray("kept"));
}

void tst_Memo::linesReadAndKept_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("lines");
    // An empty file and one with a single line end look the same in the editor, which has at least
    // one line in any case.
    QTest::newRow("empty file") << QByteArray() << QStringList { QString() };
    QTest::newRow("one line end") << QByteArray("\n") << QStringList { QString() };
    QTest::newRow("one line") << QByteArray("one") << QStringList { "one" };
    QTest::newRow("final line end") << QByteArray("one\ntwo\n") << QStringList { "one", "two" };
    // Three line ends after "one" make three lines: "one" and two empty ones. The last line end
    // only closes the third line and opens no fourth.
    QTest::newRow("only the last line end is no line")
        << QByteArray("one\n\n\n") << QStringList { "one", "", "" };
    QTest::newRow("empty lines kept")
        << QByteArray("\none\n\ntwo") << QStringList { "", "one", "", "two" };
    QTest::newRow("CR LF line ends")
        << QByteArray("one\r\ntwo\r\n") << QStringList { "one", "two" };
    // The literal is split before the "e" because a hex escape takes in all hex digits that
    // follow, and "e" is one of them.
    QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                         "e\n\xe6\x97\xa5\xe6\x9c\xac\n")
                           << QStringList { QStringLiteral("Grüße"), QStringLiteral("日本") };
    QTest::newRow("tabs and spaces kept")
        << QByteArray("\t a  \n  ") << QStringList { "\t a  ", "  " };
}

// One editor line per file line; a memo that is not edited is not rewritten.
void tst_Memo::linesReadAndKept()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, lines);
    const QByteArray written = file;
    writeFile(memoPath(0), file);

    auto memo = openMemo(0);
    QCOMPARE(memo->editor()->blockCount(), lines.size());
    QCOMPARE(memo->editor()->toPlainText().split(QLatin1Char('\n')), lines);
    // Closing must not touch the file. The comparison is by bytes, so CR LF line ends and a
    // missing final line end also have to come back exactly.
    closeMemo(memo.get(), Closing::Escape);

    QCOMPARE(readFile(memoPath(0)), written);
}

void tst_Memo::editedTextWritten_data()
{
    QTest::addColumn<int>("closing");
    QTest::newRow("Escape") << int(Closing::Escape);
    QTest::newRow("frame close") << int(Closing::FrameClose);
    QTest::newRow("accepted") << int(Closing::Accept);
}

void tst_Memo::editedTextWritten()
{
    QFETCH(int, closing);
    writeFile(memoPath(4), "old\n");
    auto memo = openMemo(4);
    // With everything selected, the first typed character replaces "old". Typing then gives "new
    // é", a line break and "line"; with the final line end taken over from the old file this makes
    // "new é\nline\n", where é is two bytes.
    memo->editor()->selectAll();
    QTest::keyClicks(memo->editor(), QStringLiteral("new "));
    // keyClicks() knows only ASCII.
    memo->editor()->insertPlainText(QStringLiteral("é"));
    QTest::keyClick(memo->editor(), Qt::Key_Return);
    QTest::keyClicks(memo->editor(), QStringLiteral("line"));

    closeMemo(memo.get(), Closing(closing));

    // The old file's last line end stays.
    QCOMPARE(readFile(memoPath(4)), QByteArray("new \xc3\xa9\nline\n"));
    // The new file took the old one's place whole; nothing else is left in the folder.
    QCOMPARE(QDir(memoFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList { "tavro_4.txt" });
}

void tst_Memo::oddFilesOpen_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    // The length 5 is given because the text would otherwise end at the first NUL. The last byte
    // is a NUL and not a line end, so the editor shows all five characters.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\n\0", 5) << QString::fromUtf16(u"a\0b\n\0", 5);
    QTest::newRow("long line") << QByteArray(200000, 'x') << QString(200000, QLatin1Char('x'));
    // Each of the 100000 line ends closes an empty line, and the last one opens no further line.
    // That leaves 100000 lines, which toPlainText() joins with 99999 line feeds.
    QTest::newRow("many lines") << QByteArray(100000, '\n') << QString(99999, QLatin1Char('\n'));
    // The three bytes of the mark are not part of the text, but they stay in the file.
    QTest::newRow("UTF-8 byte order mark")
        << QByteArray("\xef\xbb\xbfone") << QStringLiteral("one");
}

// Whatever the bytes, the dialog opens and shows a defined text, and leaves the file as it
// is when it was not edited.
void tst_Memo::oddFilesOpen()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    const QByteArray written = file;
    writeFile(memoPath(0), file);

    auto memo = openMemo(0);
    // The dialog is really shown, so the long line and the many lines also have to be laid out.
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
    QVERIFY(memo->isWritable());
    QCOMPARE(memo->editor()->toPlainText(), text);
    closeMemo(memo.get(), Closing::FrameClose);

    QCOMPARE(readFile(memoPath(0)), written);
}

// A memo in another encoding would lose its other characters to replacement characters on
// the first typed letter: it opens read-only, and says why.
void tst_Memo::memoNotInUtf8OpensReadOnly_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("Latin-1") << QByteArray("Gr\xfc\xdf"
                                           "e aus K\xf6ln\n");
    // Two kinds of error: \xc3 starts a two-byte character but "(" cannot continue it, and \xff
    // does not occur in UTF-8 at all.
    QTest::newRow("cut-off UTF-8") << QByteArray("a\xc3(b\xff\n");
}

void tst_Memo::memoNotInUtf8OpensReadOnly()
{
    QFETCH(QByteArray, file);
    writeFile(memoPath(0), file);
    auto memo = openMemo(0);
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
    QVERIFY(!memo->isWritable());
    QVERIFY(memo->editor()->isReadOnly());
    QVERIFY(memo->editor()->placeholderText().contains(QLatin1String("is not UTF-8 text")));
    // Typing must have no effect. The dialog is then closed and also destroyed before the file is
    // compared, because both are moments at which a memo can be written.
    memo->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo->editor(), QStringLiteral("!"));
    closeMemo(memo.get(), Closing::Escape);
    memo.reset();
    QCOMPARE(readFile(memoPath(0)), file);
}

void tst_Memo::unreadableMemoLeftAlone_data()
{
    QTest::addColumn<bool>("directory");
    QTest::newRow("a folder where the memo file is") << true;
    QTest::newRow("a memo file over the size limit") << false;
}

void tst_Memo::unreadableMemoLeftAlone()
{
    QFETCH(bool, directory);
    // One byte over the limit, the smallest file that has to be refused.
    const QByteArray tooLarge(TavroMemo::MaximumFileSize + 1, '\n');
    if (directory) {
        // A folder at this path cannot be read as a file, whatever rights the test runs with.
        QVERIFY(QDir().mkpath(memoPath(0)));
    } else {
        writeFile(memoPath(0), tooLarge);
    }
    bool warned = false;
    // No box is expected. If one came up all the same, it would be answered, and the test would
    // fail at the check of warned instead of waiting for a click.
    whenModal<QMessageBox>(m_watchers.get(), [&warned](QMessageBox *box) {
        warned = true;
        box->button(QMessageBox::Ok)->click();
    });

    auto memo = openMemo(0);
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
    QVERIFY(!memo->isWritable());
    QVERIFY(memo->editor()->isReadOnly());
    QVERIFY(memo->editor()->toPlainText().isEmpty());
    QVERIFY(memo->editor()->placeholderText().contains(QDir::toNativeSeparators(memoPath(0))));
    closeMemo(memo.get(), Closing::Escape);
    memo.reset();

    QVERIFY(!warned);
    if (directory) {
        QVERIFY(QFileInfo(memoPath(0)).isDir());
    } else {
        QCOMPARE(readFile(memoPath(0)), tooLarge);
    }
}

// The limit on what is read holds for what is written: a memo of exactly the largest size
// does not grow past it, so it still opens next time.
void tst_Memo::memoGrowingPastTheLimitIsNotWritten()
{
    // The file is exactly as large as allowed and still opens for writing; the one character typed
    // at its end makes it a byte too large to save.
    const QByteArray file(TavroMemo::MaximumFileSize, 'x');
    writeFile(memoPath(0), file);
    QString asked;
    // Ok closes the dialog without saving. If no box appears, asked stays empty and the check of
    // its text fails.
    whenModal<QMessageBox>(m_watchers.get(), [&asked](QMessageBox *box) {
        asked = box->text();
        box->button(QMessageBox::Ok)->click();
    });

    auto memo = openMemo(0);
    QVERIFY(memo->isWritable());
    memo->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo->editor(), QStringLiteral("!"));
    closeMemo(memo.get(), Closing::Escape);
    memo.reset();

    QVERIFY2(asked.contains(QLatin1String("at most 1 MiB")), qPrintable(asked));
    QCOMPARE(readFile(memoPath(0)), file);
}

void tst_Memo::largestMemoOpens()
{
    // Lines of 40 characters and a line end, 41 bytes each. With the 1 MiB that the warning names,
    // 1048576 is 25575 times 41 plus 1, so a single "x" follows the last line end. That makes one
    // line more than there are line ends, as the block count below expects.
    QByteArray file(TavroMemo::MaximumFileSize, 'x');
    for (int i = 40; i < file.size(); i += 41) {
        file[i] = '\n';
    }
    writeFile(memoPath(0), file);

    auto memo = openMemo(0);
    QVERIFY(memo->isWritable());
    QCOMPARE(memo->editor()->blockCount(), int(file.count('\n')) + 1);
    closeMemo(memo.get(), Closing::Escape);

    QCOMPARE(readFile(memoPath(0)), file);
}

void tst_Memo::wrapModeFollowsLongestRun_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("mode");
    QByteArray prose;
    // Repeats a piece of 47 characters until the text passes 100000, on one line. The longest run
    // without a space is still only the 9 letters of "paragraph", so the length of the line alone
    // must not change the mode.
    while (prose.size() < 100000) {
        prose += "a paragraph of ordinary words on a single line ";
    }
    QTest::newRow("a long paragraph of words")
        << prose << int(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // This row and the next fix the limit: 1000 characters without a space still wrap at words,
    // 1001 do not.
    QTest::newRow("a run of 1000 characters")
        << QByteArray(1000, 'x') << int(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTest::newRow("a run of 1001 characters")
        << QByteArray(1001, 'x') << int(QTextOption::WrapAnywhere);
    QTest::newRow("the largest memo, one run")
        << QByteArray(TavroMemo::MaximumFileSize, 'x') << int(QTextOption::WrapAnywhere);
}

// Wrapping a long run without spaces at word boundaries takes time in the square of its
// length; a run of a megabyte would stall the dialog for minutes.
void tst_Memo::wrapModeFollowsLongestRun()
{
    QFETCH(QByteArray, file);
    QFETCH(int, mode);
    writeFile(memoPath(0), file);

    auto memo = openMemo(0);
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
    QCOMPARE(int(memo->editor()->wordWrapMode()), mode);
    // The rows are plain ASCII without line ends, so bytes and characters count the same, and a
    // text cut short would be noticed.
    QCOMPARE(memo->editor()->toPlainText().size(), file.size());
}

void tst_Memo::createsMissingFolders()
{
    // The new home has no Documents folder, so the write on closing has to create every folder on
    // the way to the memo file.
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("Documents"))));
    auto memo = openMemo(0);
    memo->editor()->setPlainText(QStringLiteral("first memo"));
    closeMemo(memo.get(), Closing::Escape);
    QCOMPARE(readFile(memoPath(0)), QByteArray("first memo"));
}

// The memo file lies in Documents/Text_Files. An ordinary file in place of either folder keeps
// that path from being created, so the write fails at one level or the other.
void tst_Memo::failedWriteAsks_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("a file where Documents is") << QStringLiteral("Documents");
    QTest::newRow("a file where Text_Files is") << QStringLiteral("Documents/Text_Files");
}

// The user may keep the dialog open (Cancel, the default, or Escape) and close it anyway
// (Ok); every attempt to close tries to write again.
void tst_Memo::failedWriteAsks()
{
    QFETCH(QString, blocker);
    writeFile(m_home->filePath(blocker), "in the way");
    auto memo = openMemo(5);
    memo->editor()->setPlainText(QStringLiteral("rescue me"));

    QStringList warnings;
    // Sets up the answer to the next message box and has to be called before each closeMemo(),
    // which does not return while the box is open. button is captured by value because the inner
    // function runs after this one has returned.
    const auto answer = [this, &warnings](QMessageBox::StandardButton button) {
        whenModal<QMessageBox>(m_watchers.get(), [&warnings, button](QMessageBox *box) {
            QCOMPARE(box->icon(), QMessageBox::Warning);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
            warnings.append(box->text());
            // Escape on the box has to mean the same as Cancel, so the key is used in place of the
            // button.
            if (button == QMessageBox::Cancel) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->button(button)->click();
            }
        });
    };

    // Three attempts follow: Cancel after the frame's close, Cancel after Escape, then Ok. The
    // number of warnings goes 1, 2, 3, so each attempt tries to write anew, and the text is still
    // in the editor after a refusal.
    answer(QMessageBox::Cancel);
    closeMemo(memo.get(), Closing::FrameClose);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.at(0).startsWith(QStringLiteral("The memo of page 5 could not be saved")),
             qPrintable(warnings.at(0)));
    QVERIFY(warnings.at(0).contains(QDir::toNativeSeparators(memoPath(5))));
    QVERIFY(memo->isVisible());
    QCOMPARE(memo->editor()->toPlainText(), QStringLiteral("rescue me"));

    answer(QMessageBox::Cancel);
    closeMemo(memo.get(), Closing::Escape);
    QCOMPARE(warnings.size(), 2);
    QVERIFY(memo->isVisible());

    answer(QMessageBox::Ok);
    closeMemo(memo.get(), Closing::Escape);
    QCOMPARE(warnings.size(), 3);
    QVERIFY(!memo->isVisible());
    QCOMPARE(memo->result(), int(QDialog::Rejected));
    // After Ok the dialog has to go without asking again, as no further answer is set up, and the
    // file in the way must stay untouched.
    memo.reset();
    QCOMPARE(readFile(m_home->filePath(blocker)), QByteArray("in the way"));
}

// In the preview one spacing, a quarter of the height, serves between characters and between
// lines. A page in the main window differs: at 16 it has 4 and 2, the preview 4 and 4.
void tst_Memo::previewDimensions_data()
{
    QTest::addColumn<int>("charHeight");
    QTest::addColumn<int>("spacing");
    QTest::newRow("24") << 24 << 6;
    QTest::newRow("16") << 16 << 4;
    QTest::newRow("12") << 12 << 3;
}

void tst_Memo::previewDimensions()
{
    QFETCH(int, charHeight);
    QFETCH(int, spacing);
    for (int i = 0; i < 30; ++i) {
        // The document's last element closes it, so count() - 1 puts each glyph in front of that
        // one and behind those already there.
        m_document.insertAt(m_document.count() - 1, diagonalGlyph(24, 24));
    }
    auto memo = openMemo(0, charHeight);
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));

    TavroMemoView *view = memo->view();
    QCOMPARE(view->charHeight(), charHeight);
    TavroWidget *preview = view->preview();
    QVERIFY(preview->isReadOnly());
    QCOMPARE(preview->charHeight(), charHeight);
    QCOMPARE(preview->charSpacing(), spacing);
    QCOMPARE(preview->lineSpacing(), spacing);
    const int width = view->viewport()->width();
    // The preview is as wide as the viewport and as high as its lines. At 24 a line takes 24 + 6 =
    // 30 pixels, so five lines would make 150.
    QCOMPARE(
        preview->size(),
        QSize(width, m_document.lineCount(width, charHeight, spacing) * (charHeight + spacing)));
}

void tst_Memo::resizeReflowsPreview()
{
    for (int i = 0; i < 40; ++i) {
        m_document.insertAt(m_document.count() - 1, diagonalGlyph(30, 24));
    }
    auto memo = openMemo(0, 24);
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
    TavroMemoView *view = memo->view();
    TavroWidget *preview = view->preview();
    // Computed anew at each call, because the number of lines depends on the current viewport
    // width. The 30 is the height 24 plus the spacing 6.
    const auto expected = [this, view] {
        const int width = view->viewport()->width();
        return QSize(width, m_document.lineCount(width, 24, 6) * 30);
    };

    QCOMPARE(preview->size(), expected());
    const int wideHeight = preview->height();
    // Narrower, wider, then back to the first width, so the lines have to be broken anew in both
    // directions.
    for (const int width : { 250, 700, 400 }) {
        memo->resize(width, 500);
        // The layout passes the new size down to the viewport within the resize event.
        QTRY_COMPARE(memo->width(), width);
        QCOMPARE(preview->size(), expected());
        QVERIFY(view->verticalScrollBar()->isVisible());
        QVERIFY(!view->horizontalScrollBar()->isVisible());
    }
    // At 250 fewer glyphs fit on a line than at the 400 at which wideHeight was taken, so the
    // preview has to grow.
    memo->resize(250, 500);
    QTRY_VERIFY(preview->height() > wideHeight);
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // With the bar always there, the viewport width does not depend on the height of the preview.
    // A bar that came and went would change the width, and with it the line breaks and the height
    // again.
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void tst_Memo::previewShowsDocumentInMemory()
{
    for (int i = 0; i < 12; ++i) {
        // The widths run from 20 to 75, so glyphs that were swapped or left out would change the
        // picture.
        m_document.insertAt(m_document.count() - 1, diagonalGlyph(20 + 5 * i, 24));
    }
    // Adds a forced line break to those that come from the width.
    m_document.insertAt(5, TavroChar(QStringLiteral("\n")));
    auto memo = openMemo(0, 24);
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
    TavroWidget *preview = memo->view()->preview();

    // The document paints the expected picture itself, with the preview's width and spacings, on
    // white. Both pictures are in the same format, so the comparison is about pixels only. No page
    // file is written in this test; the glyphs can come only from m_document.
    QImage expected(preview->size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    m_document.paintPage(&painter, 0, preview->width(), 24, 6, 6);
    painter.end();
    QCOMPARE(preview->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
}

void tst_Memo::previewIgnoresStrokes()
{
    m_document.insertAt(0, diagonalGlyph(30, 24));
    auto memo = openMemo(0, 24);
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
    TavroWidget *preview = memo->view()->preview();
    QCOMPARE(preview->focusPolicy(), Qt::NoFocus);

    QTest::mousePress(preview, Qt::LeftButton, {}, QPoint(5, 5));
    // A move with the left button held down: no button causes the event, but the left one is in
    // the set of pressed buttons. Together with the press and the release it makes a full stroke.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 20), preview->mapToGlobal(QPointF(40, 20)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(preview, &move);
    QTest::mouseRelease(preview, Qt::LeftButton, {}, QPoint(40, 20));

    QVERIFY(preview->strokePoints().isEmpty());
    QVERIFY(!preview->hasPendingGlyph());
    QCOMPARE(preview->cursorIndex(), 0);
    // The glyph put in above and the closing element; a stroke that was taken as writing could add
    // a third.
    QCOMPARE(m_document.count(), 2);
}

void tst_Memo::slotMemoShowsCurrentPage()
{
    createWindow();
    // Makes page 1 current, so a dialog that kept to page 0 or to the default size would fail the
    // checks below.
    m_window->slotNewPage();
    QCOMPARE(m_window->currentPage()->pageNumber(), 1);
    m_window->setPageSize(m_window->currentPage(), 24);
    writeFile(memoPath(1), "page one\n");

    runMemo([this](TavroMemo *memo) {
        QVERIFY(memo->isModal());
        QVERIFY(memo->windowState() & Qt::WindowMaximized);
        QCOMPARE(memo->parentWidget(), m_window.get());
        QCOMPARE(memo->pageNumber(), 1);
        QCOMPARE(memo->view()->charHeight(), 24);
        QCOMPARE(memo->editor()->toPlainText(), QStringLiteral("page one"));
        // Adds a line of its own after "page one". The file ended in a line end, so the saved text
        // does too: "page one\nmore\n".
        memo->editor()->appendPlainText(QStringLiteral("more"));
    });

    QCOMPARE(readFile(memoPath(1)), QByteArray("page one\nmore\n"));
}

// A stroke stays pending after the pen is lifted and is not yet in the document. Opening the memo
// has to commit it first, or the preview would lack the last glyph.
void tst_Memo::slotMemoCommitsPendingGlyph()
{
    createWindow();
    TavroWidget *page = m_window->currentPage();
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 80), page->mapToGlobal(QPointF(60, 80)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(page, &move);
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(60, 80));
    QVERIFY(page->hasPendingGlyph());

    int count = 0;
    // The count is taken while the dialog is open, which shows that the glyph was in the document
    // by then and not only after closing: the glyph and the closing element make 2.
    runMemo([this, &count](TavroMemo *) { count = m_window->document()->count(); });

    QCOMPARE(count, 2);
    QVERIFY(!page->hasPendingGlyph());
}

// Pages 0, 1, 2 with their memos; deleting page 1 makes the old page 2 page 1, and its memo
// goes with it.
void tst_Memo::memoAfterDeletion()
{
    createWindow();
    m_window->slotNewPage();
    m_window->slotNewPage();
    QCOMPARE(m_window->pageCount(), 3);
    writeFile(memoPath(0), "zero");
    writeFile(memoPath(1), "one");
    writeFile(memoPath(2), "two");

    m_window->tabs()->setCurrentIndex(1);
    QCOMPARE(m_window->currentPage()->pageNumber(), 1);
    // Set up before the deletion, because slotDeletePage() asks first and does not return until
    // the box is answered.
    whenModal<QMessageBox>(m_watchers.get(),
                           [](QMessageBox *box) { box->button(QMessageBox::Ok)->click(); });
    m_window->slotDeletePage();
    QCOMPARE(m_window->pageCount(), 2);

    // "one" has gone with its page, and "two" is now found under number 1.
    const QStringList expected { "zero", "two" };
    for (int n = 0; n < 2; ++n) {
        m_window->tabs()->setCurrentIndex(n);
        QCOMPARE(m_window->currentPage()->pageNumber(), n);
        QString text;
        runMemo([&text](TavroMemo *memo) { text = memo->editor()->toPlainText(); });
        QCOMPARE(text, expected.at(n));
    }
    // The memo was moved and not copied. The loop opened only the memos of pages 0 and 1, so it
    // cannot have created this file.
    QVERIFY(!QFileInfo::exists(memoPath(2)));
}

QTEST_MAIN(tst_Memo)
#include "tst_memo.moc"
