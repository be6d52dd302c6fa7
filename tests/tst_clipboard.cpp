// Selecting, cutting, copying and pasting in the main window, through its keys, its "Edit"
// entries and the application's clipboard: what each selects, what the clipboard carries,
// what each edit leaves in the page's file and what undo and redo bring back, what damaged
// or foreign clipboard data does, and the highlight's pixels.

#include "charactercodec.h"
#include "clipboardcharacters.h"
#include "pagelayout.h"
#include "selectionmimedata.h"
#include "tavro.h"
#include "tavroclipboardactions.h"
#include "windowtesting.h"

#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace windowtesting;

namespace {

// The window's flow at size 16.
const int H = 16;
const int Pitch = H + H / 8;

// What a step leaves: the page as its file holds it once saved, the cursor and the selection.
struct PageState
{
    QByteArray bytes;
    int cursor = -1;
    PageSelection selection;

    bool operator==(const PageState &other) const
    {
        return bytes == other.bytes && cursor == other.cursor && selection == other.selection;
    }
};

PageState pageState(Tavro &window)
{
    TavroWidget *const page = window.currentPage();
    if (!window.savePage(page->pageNumber())) {
        return {};
    }
    return { readFile(pagePath(page->pageNumber())), page->cursorIndex(),
             page->editor()->selection() };
}

PageSelection selectionOf(const Tavro &window)
{
    return window.currentPage()->editor()->selection();
}

QClipboard *clipboard()
{
    return QApplication::clipboard();
}

// Where a tap places the cursor before character `index`: the left edge of its cell, in the
// middle of its line's rows, in widget coordinates of the page shown.
QPoint pointOf(TavroWidget *page, int index)
{
    page->pageLayout().setFlow(page->surfaceWidth(), page->charHeight(), page->charSpacing());
    const QPoint baseline = page->pageLayout().cursorPosition(index, page->lineSpacing());
    return QPoint(baseline.x(), baseline.y() - Pitch / 2 - page->scrollOffset());
}

void sendMove(QWidget *widget, const QPoint &p)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(p), widget->mapToGlobal(QPointF(p)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// One key of a table row: "Left", "S+Left" (with Shift), "C+S+End" (with Ctrl and Shift),
// or a standard key by its name ("SelectAll", "Copy", "Cut", "Paste").
void press(QWidget *page, const QString &name)
{
    static const QMap<QString, QKeySequence::StandardKey> standard
        = { { QStringLiteral("SelectAll"), QKeySequence::SelectAll },
            { QStringLiteral("Copy"), QKeySequence::Copy },
            { QStringLiteral("Cut"), QKeySequence::Cut },
            { QStringLiteral("Paste"), QKeySequence::Paste } };
    if (standard.contains(name)) {
        QTest::keySequence(page, QKeySequence::keyBindings(standard.value(name)).value(0));
        return;
    }
    static const QMap<QString, Qt::Key> keys = {
        { QStringLiteral("Left"), Qt::Key_Left },
        { QStringLiteral("Right"), Qt::Key_Right },
        { QStringLiteral("Up"), Qt::Key_Up },
        { QStringLiteral("Down"), Qt::Key_Down },
        { QStringLiteral("Home"), Qt::Key_Home },
        { QStringLiteral("End"), Qt::Key_End },
        { QStringLiteral("PageUp"), Qt::Key_PageUp },
        { QStringLiteral("PageDown"), Qt::Key_PageDown },
        { QStringLiteral("Escape"), Qt::Key_Escape },
        { QStringLiteral("Delete"), Qt::Key_Delete },
        { QStringLiteral("Backspace"), Qt::Key_Backspace },
        { QStringLiteral("Space"), Qt::Key_Space },
        { QStringLiteral("Return"), Qt::Key_Return },
    };
    QStringList parts = name.split(QLatin1Char('+'));
    const QString key = parts.takeLast();
    QVERIFY2(keys.contains(key), qPrintable(name));
    Qt::KeyboardModifiers modifiers;
    for (const QString &modifier : parts) {
        modifiers |= modifier == QLatin1String("S") ? Qt::ShiftModifier : Qt::ControlModifier;
    }
    QTest::keyClick(page, keys.value(key), modifiers);
}

void pressAll(QWidget *page, const QStringList &names)
{
    for (const QString &name : names) {
        press(page, name);
    }
}

// "a b|cd": a Text character for each letter, ' ' a space, '|' a line break.
QStringList charactersOf(const QString &pattern)
{
    QStringList characters;
    for (const QChar c : pattern) {
        characters << (c == QLatin1Char('|') ? QStringLiteral("\n") : QString(c));
    }
    return characters;
}

QStringList pageOf(const QString &pattern)
{
    return charactersOf(pattern) << QString();
}

} // namespace

class TestClipboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void editMenuEntries();
    void keysSelect_data();
    void keysSelect();
    void pointDragSelectsAndTapPlacesTheCursor();
    void doubleTapSelectsTheWord();
    void copyPutsCharactersAndPicture();
    void paste_data();
    void paste();
    void editsOfASelection_data();
    void editsOfASelection();
    void damagedClipboardPastesNothing_data();
    void damagedClipboardPastesNothing();
    void foreignClipboardPastesNothing_data();
    void foreignClipboardPastesNothing();
    void pasteBetweenWindowsOnTwoFolders();
    void highlightLiesBehindTheSelectedCells();
    void selectionSurvivesScrollingAndNotATabSwitch();
    void unreadablePageTakesNoPaste();

private:
    // A window on the pages written before, shown, active and ready for the keys.
    void openWindow();
    TavroClipboardActions *actions() const { return m_window->clipboardActions(); }

    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<Tavro> m_window;
};

void TestClipboard::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    clipboard()->clear();
}

void TestClipboard::cleanup()
{
    m_window.reset();
    m_home.reset();
}

void TestClipboard::openWindow()
{
    m_window = std::make_unique<Tavro>();
    m_window->resize(480, 640);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->currentPage()->setFocus();
}

void TestClipboard::editMenuEntries()
{
    QVERIFY(writePage(0, charactersOf("ab")));
    openWindow();
    Tavro &window = *m_window;
    QMenu *edit = window.findChild<QMenuBar *>()->actions().at(1)->menu();
    QStringList entries;
    for (const QAction *action : edit->actions()) {
        entries << action->text();
    }
    QCOMPARE(entries,
             QStringList({ "Undo", "Redo", "", "Cut", "Copy", "Paste", "Delete", "", "Select All",
                           "", "Find…", "Find Next", "Find Previous", "", "Writing Size…" }));
    const QList<std::pair<QAction *, QKeySequence::StandardKey>> keys
        = { { actions()->cutAction(), QKeySequence::Cut },
            { actions()->copyAction(), QKeySequence::Copy },
            { actions()->pasteAction(), QKeySequence::Paste },
            { actions()->deleteAction(), QKeySequence::Delete },
            { actions()->selectAllAction(), QKeySequence::SelectAll } };
    for (const auto &[action, key] : keys) {
        QCOMPARE(action->shortcuts(), QKeySequence::keyBindings(key));
    }

    // Nothing selected and nothing to paste.
    QVERIFY(!actions()->cutAction()->isEnabled());
    QVERIFY(!actions()->copyAction()->isEnabled());
    QVERIFY(!actions()->deleteAction()->isEnabled());
    QVERIFY(!actions()->pasteAction()->isEnabled());
    QVERIFY(actions()->selectAllAction()->isEnabled());

    press(window.currentPage(), "S+Right");
    QVERIFY(actions()->cutAction()->isEnabled());
    QVERIFY(actions()->copyAction()->isEnabled());
    QVERIFY(actions()->deleteAction()->isEnabled());
    actions()->copyAction()->trigger();
    QVERIFY(actions()->pasteAction()->isEnabled());

    // The entries follow the clipboard, whoever changes it.
    clipboard()->setText(QStringLiteral("words"));
    QVERIFY(!actions()->pasteAction()->isEnabled());
    auto *own = new QMimeData;
    own->setData(CharacterCodec::mimeType(), CharacterCodec::encode({ TavroChar("x") }));
    clipboard()->setMimeData(own);
    QVERIFY(actions()->pasteAction()->isEnabled());

    press(window.currentPage(), "Escape");
    QCOMPARE(selectionOf(window), PageSelection());
    QVERIFY(!actions()->cutAction()->isEnabled());
    QVERIFY(!actions()->copyAction()->isEnabled());
}

void TestClipboard::keysSelect_data()
{
    QTest::addColumn<QString>("page");
    // Keys that place the cursor first, and the keys that select.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("cursor");

    // Lines of "abc|" are four characters each: line k starts at 4k.
    const QString lines = "abc|def|ghi";
    QTest::newRow("shift right") << lines << QStringList() << QStringList({ "S+Right", "S+Right" })
                                 << 0 << 2;
    QTest::newRow("shift left") << lines << QStringList({ "Right", "Right", "Right" })
                                << QStringList({ "S+Left" }) << 3 << 2;
    QTest::newRow("shift down") << lines << QStringList({ "Right" }) << QStringList({ "S+Down" })
                                << 1 << 5;
    QTest::newRow("shift up") << lines << QStringList({ "Down", "Down", "Right" })
                              << QStringList({ "S+Up" }) << 9 << 5;
    QTest::newRow("shift end") << lines << QStringList({ "Down", "Right" })
                               << QStringList({ "S+End" }) << 5 << 7;
    QTest::newRow("shift home") << lines << QStringList({ "Down", "Right", "Right" })
                                << QStringList({ "S+Home" }) << 6 << 4;
    QTest::newRow("ctrl shift end")
        << lines << QStringList({ "Right" }) << QStringList({ "C+S+End" }) << 1 << 11;
    QTest::newRow("ctrl shift home")
        << lines << QStringList({ "Down", "Right" }) << QStringList({ "C+S+Home" }) << 5 << 0;
    QTest::newRow("a run of shifted keys keeps its anchor")
        << lines << QStringList({ "Right" }) << QStringList({ "S+Down", "S+Right", "S+Down" }) << 1
        << 10;
    QTest::newRow("back to the anchor is no selection")
        << lines << QStringList() << QStringList({ "S+Right", "S+Left" }) << 0 << 0;
    QTest::newRow("a move without shift drops it")
        << lines << QStringList() << QStringList({ "S+Right", "S+Right", "Right" }) << 0 << 0;
    QTest::newRow("escape drops it")
        << lines << QStringList() << QStringList({ "S+Right", "Escape" }) << 0 << 0;
    QTest::newRow("select all") << lines << QStringList({ "Right" }) << QStringList({ "SelectAll" })
                                << 0 << 11;

    // 60 lines of one glyph: the window's page of 640 rows shows about 30 of them.
    QString tall;
    for (int i = 0; i < 60; ++i) {
        tall += i == 0 ? "a" : "|a";
    }
    QTest::newRow("shift page down")
        << tall << QStringList() << QStringList({ "S+PageDown" }) << 0 << -1;
    QTest::newRow("shift page up")
        << tall << QStringList({ "C+End" }) << QStringList({ "S+PageUp" }) << 119 << -1;
}

void TestClipboard::keysSelect()
{
    QFETCH(QString, page);
    QFETCH(QStringList, before);
    QFETCH(QStringList, keys);
    QFETCH(int, anchor);
    QFETCH(int, cursor);
    QVERIFY(writePage(0, charactersOf(page)));
    openWindow();
    TavroWidget *const surface = m_window->currentPage();
    const QByteArray bytes = pageState(*m_window).bytes;
    pressAll(surface, before);
    const int start = surface->cursorIndex();
    pressAll(surface, keys);

    const PageSelection selection = selectionOf(*m_window);
    if (cursor < 0) {
        // A page's move: from the cursor as it stood to where the move took it, lines away.
        QCOMPARE(selection.anchor(), anchor);
        QVERIFY(qAbs(selection.cursor() - start) > 20);
    } else if (anchor == cursor) {
        QVERIFY(selection.isEmpty());
    } else {
        QCOMPARE(selection, PageSelection(anchor, cursor));
    }
    if (!selection.isEmpty()) {
        QCOMPARE(surface->cursorIndex(), selection.cursor());
    } else if (keys.last() == QLatin1String("Right")) {
        QCOMPARE(surface->cursorIndex(), 3);
    }
    // Selecting changes nothing of the page.
    QCOMPARE(pageState(*m_window).bytes, bytes);
}

void TestClipboard::pointDragSelectsAndTapPlacesTheCursor()
{
    QVERIFY(writePage(0, charactersOf("abc def|ghi")));
    openWindow();
    Tavro &window = *m_window;
    TavroWidget *const surface = window.currentPage();
    const QByteArray bytes = pageState(window).bytes;
    QToolButton *const point = button(window, "tavro/point");

    // Down before "b", dragged across the line break, up before "h".
    point->click();
    QTest::mousePress(surface, Qt::LeftButton, {}, pointOf(surface, 1));
    sendMove(surface, pointOf(surface, 5));
    QCOMPARE(selectionOf(window), PageSelection(1, 5));
    sendMove(surface, pointOf(surface, 9));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, pointOf(surface, 9));
    QCOMPARE(selectionOf(window), PageSelection(1, 9));
    QCOMPARE(surface->cursorIndex(), 9);
    QVERIFY(!surface->pointSelection());
    QVERIFY(point->isEnabled());
    QVERIFY(!surface->hasPendingGlyph());

    // A drag back to where it started selects nothing.
    point->click();
    QTest::mousePress(surface, Qt::LeftButton, {}, pointOf(surface, 6));
    sendMove(surface, pointOf(surface, 2));
    sendMove(surface, pointOf(surface, 6));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, pointOf(surface, 6));
    QVERIFY(selectionOf(window).isEmpty());
    QCOMPARE(surface->cursorIndex(), 6);

    // A tap places the cursor and drops a selection.
    press(surface, "S+Left");
    QVERIFY(!selectionOf(window).isEmpty());
    point->click();
    QTest::mouseClick(surface, Qt::LeftButton, {}, pointOf(surface, 2));
    QVERIFY(selectionOf(window).isEmpty());
    QCOMPARE(surface->cursorIndex(), 2);
    QVERIFY(!surface->hasPendingGlyph());
    QCOMPARE(pageState(window).bytes, bytes);

    // While a glyph waits, a drag only places the cursor, where the glyph then lands.
    writeStroke(surface, QPoint(100, 200), QPoint(120, 260));
    QVERIFY(surface->hasPendingGlyph());
    point->click();
    QTest::mousePress(surface, Qt::LeftButton, {}, pointOf(surface, 1));
    sendMove(surface, pointOf(surface, 9));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, pointOf(surface, 9));
    QVERIFY(selectionOf(window).isEmpty());
    QCOMPARE(surface->cursorIndex(), 9);
    surface->commitPendingGlyph();
    QCOMPARE(texts(*window.document()).at(9), QString("<stroke>"));
}

void TestClipboard::doubleTapSelectsTheWord()
{
    QVERIFY(writePage(0, charactersOf("ab cde|fg")));
    openWindow();
    Tavro &window = *m_window;
    TavroWidget *const surface = window.currentPage();
    const QByteArray bytes = pageState(window).bytes;

    // As a double click reaches a widget: press, release, double click, release.
    const auto doubleTap = [&](const QPoint &p) {
        button(window, "tavro/point")->click();
        QTest::mouseClick(surface, Qt::LeftButton, {}, p);
        QTest::mouseDClick(surface, Qt::LeftButton, {}, p);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, p);
    };
    doubleTap(pointOf(surface, 4) + QPoint(2, 0));
    QCOMPARE(selectionOf(window), PageSelection(3, 6));
    QCOMPARE(surface->cursorIndex(), 6);
    doubleTap(pointOf(surface, 7));
    QCOMPARE(selectionOf(window), PageSelection(7, 9));
    QVERIFY(!surface->hasPendingGlyph());
    QCOMPARE(pageState(window).bytes, bytes);

    // Out of point-selection mode a double click writes, as before.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(surface->hasPendingGlyph());
}

void TestClipboard::copyPutsCharactersAndPicture()
{
    QVERIFY(writePage(0, charactersOf("ab|cd|ef")));
    openWindow();
    Tavro &window = *m_window;
    TavroWidget *const surface = window.currentPage();
    const QByteArray bytes = pageState(window).bytes;
    // "b", the line break, "c" and "d": two lines.
    pressAll(surface, { "Right", "S+Right", "S+Right", "S+Right", "S+Right", "Copy" });
    QCOMPARE(selectionOf(window), PageSelection(1, 5));

    const QMimeData *data = clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasFormat(CharacterCodec::mimeType()));
    QVERIFY(data->hasImage());
    const CharacterCodec::Decoded decoded
        = CharacterCodec::decode(data->data(CharacterCodec::mimeType()));
    QVERIFY(decoded.isValid());
    QCOMPARE(texts(pageOf(decoded.characters)), QStringList({ "b", "\n", "c", "d", "" }));
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    QCOMPARE(picture.size(), QSize(surface->surfaceWidth(), 2 * Pitch));
    // The handwriting on white, without the highlight.
    QCOMPARE(picture.pixelColor(picture.width() - 1, 0), QColor(Qt::white));
    QVERIFY(picture.pixelColor(0, 0) != PageLayout::selectionColor());

    // Copying leaves the page and the selection.
    QCOMPARE(pageState(window).bytes, bytes);
    QCOMPARE(selectionOf(window), PageSelection(1, 5));
}

void TestClipboard::paste_data()
{
    QTest::addColumn<QStringList>("copyKeys");
    // Keys on the page pasted onto (page 1 when onAnotherPage), before Paste.
    QTest::addColumn<QStringList>("pasteKeys");
    QTest::addColumn<bool>("onAnotherPage");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursor");

    // Page 0 is "ab cd", page 1 "xyz".
    QTest::newRow("at the end") << QStringList({ "S+Right", "S+Right" }) << QStringList({ "C+End" })
                                << false << "ab cdab" << 7;
    QTest::newRow("in the middle")
        << QStringList({ "Right", "Right", "Right", "S+Right", "S+Right" })
        << QStringList({ "Left" }) << false << "ab ccdd" << 6;
    QTest::newRow("at the start") << QStringList({ "C+S+End" }) << QStringList({ "C+Home" })
                                  << false << "ab cdab cd" << 5;
    QTest::newRow("over a selection")
        << QStringList({ "S+Right", "S+Right" }) << QStringList({ "C+End", "S+Left", "S+Left" })
        << false << "ab ab" << 5;
    QTest::newRow("on another page") << QStringList({ "Right", "S+Right", "S+Right" })
                                     << QStringList({ "Right" }) << true << "xb yz" << 3;
    QTest::newRow("over a selection on another page")
        << QStringList({ "S+Right", "S+Right" }) << QStringList({ "SelectAll" }) << true << "ab"
        << 2;
}

void TestClipboard::paste()
{
    QFETCH(QStringList, copyKeys);
    QFETCH(QStringList, pasteKeys);
    QFETCH(bool, onAnotherPage);
    QFETCH(QString, expected);
    QFETCH(int, cursor);
    QVERIFY(writePage(0, charactersOf("ab cd")));
    QVERIFY(writePage(1, charactersOf("xyz")));
    openWindow();
    Tavro &window = *m_window;
    pressAll(window.currentPage(), copyKeys);
    const int copied = int(window.currentPage()->editor()->selectedCharacters().size());
    press(window.currentPage(), "Copy");
    if (onAnotherPage) {
        window.tabs()->setCurrentIndex(1);
    }
    TavroWidget *const surface = window.currentPage();
    pressAll(surface, pasteKeys);
    const PageState before = pageState(window);
    press(surface, "Paste");
    QCOMPARE(texts(*window.document()), pageOf(expected));
    QCOMPARE(surface->cursorIndex(), cursor);
    QVERIFY(selectionOf(window).isEmpty());
    const PageState after = pageState(window);
    QCOMPARE(window.undoAction()->text(), QString("Undo Paste"));

    // One step, back to the very bytes, cursor and selection, and made again.
    window.undoAction()->trigger();
    QCOMPARE(pageState(window), before);
    window.redoAction()->trigger();
    QCOMPARE(pageState(window), after);
    // The clipboard still holds the run for a second paste, at the cursor now.
    press(surface, "Paste");
    QCOMPARE(surface->cursorIndex(), cursor + copied);
}

void TestClipboard::editsOfASelection_data()
{
    QTest::addColumn<QStringList>("keys");
    // What the edit does: a key, "cut", "delete" (the entry) or "glyph" (written).
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("undoText");

    // The page is "ab cd|ef"; "b c" is selected from its end.
    const QStringList select
        = { "C+Home", "Right", "Right", "Right", "Right", "S+Left", "S+Left", "S+Left" };
    QTest::newRow("cut") << select << "cut"
                         << "ad|ef" << 1 << "Undo Cut";
    QTest::newRow("cut key") << select << "Cut"
                             << "ad|ef" << 1 << "Undo Cut";
    QTest::newRow("backspace") << select << "Backspace"
                               << "ad|ef" << 1 << "Undo Delete";
    QTest::newRow("delete key") << select << "Delete"
                                << "ad|ef" << 1 << "Undo Delete";
    QTest::newRow("delete entry") << select << "delete"
                                  << "ad|ef" << 1 << "Undo Delete";
    QTest::newRow("space") << select << "Space"
                           << "a d|ef" << 2 << "Undo Space";
    QTest::newRow("line break") << select << "Return"
                                << "a|d|ef" << 2 << "Undo Line Break";
    QTest::newRow("glyph") << select << "glyph"
                           << "a*d|ef" << 2 << "Undo Glyph";
    QTest::newRow("all, cut") << QStringList({ "SelectAll" }) << "cut"
                              << "" << 0 << "Undo Cut";
    QTest::newRow("across a line break, backspace") << QStringList(
        { "C+Home", "Right", "Right", "Right", "Right", "Right", "S+Right", "S+Right" })
                                                    << "Backspace"
                                                    << "ab cdf" << 5 << "Undo Delete";
}

void TestClipboard::editsOfASelection()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, edit);
    QFETCH(QString, expected);
    QFETCH(int, cursor);
    QFETCH(QString, undoText);
    QVERIFY(writePage(0, charactersOf("ab cd|ef")));
    openWindow();
    Tavro &window = *m_window;
    TavroWidget *const surface = window.currentPage();
    pressAll(surface, keys);
    const PageState before = pageState(window);
    QVERIFY(!before.selection.isEmpty());
    const QStringList selected = texts(pageOf(surface->editor()->selectedCharacters()));

    if (edit == QLatin1String("cut")) {
        actions()->cutAction()->trigger();
    } else if (edit == QLatin1String("delete")) {
        actions()->deleteAction()->trigger();
    } else if (edit == QLatin1String("glyph")) {
        writeStroke(surface, QPoint(100, 200), QPoint(120, 260));
        surface->commitPendingGlyph();
    } else {
        press(surface, edit);
    }
    QStringList page = pageOf(expected);
    page.replaceInStrings(QStringLiteral("*"), QStringLiteral("<stroke>"));
    QCOMPARE(texts(*window.document()), page);
    QCOMPARE(surface->cursorIndex(), cursor);
    QVERIFY(selectionOf(window).isEmpty());
    QVERIFY(!actions()->cutAction()->isEnabled());
    QCOMPARE(window.undoAction()->text(), undoText);
    if (edit.compare(QLatin1String("cut"), Qt::CaseInsensitive) == 0) {
        const ClipboardCharacters::Reading reading
            = ClipboardCharacters::paste(clipboard()->mimeData());
        QVERIFY(reading.isValid());
        QCOMPARE(texts(pageOf(reading.characters)), selected);
    } else {
        QVERIFY(!ClipboardCharacters::canPaste(clipboard()->mimeData()));
    }
    const PageState after = pageState(window);

    // One step: undo brings back the bytes, the cursor and the selection.
    window.undoAction()->trigger();
    QCOMPARE(pageState(window), before);
    QVERIFY(actions()->cutAction()->isEnabled());
    window.redoAction()->trigger();
    QCOMPARE(pageState(window), after);
}

void TestClipboard::damagedClipboardPastesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good = CharacterCodec::encode(
        { TavroChar("a"), strokeGlyph(H, QPolygon({ QPoint(0, 0), QPoint(5, 9) })) });
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a header cut short") << good.left(5);
    QTest::newRow("a record cut short") << good.left(good.size() - 3);
    QTest::newRow("not Tavro's header") << QByteArray("GIF89a") + good.mid(6);
    QTest::newRow("bytes after the run") << good + QByteArray(3, '\xff');
    QTest::newRow("an end marker in the run") << good + QByteArray::fromHex("53540000000045");
    // A stroke that says it has four thousand million points, of which none follow.
    QByteArray huge = good.left(good.size() - 1);
    huge += QByteArray::fromHex("ffffffff");
    QTest::newRow("a stroke of four thousand million points") << huge;
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        noise[i] = char((i * 7919) >> 3);
    }
    QTest::newRow("noise") << noise;
}

void TestClipboard::damagedClipboardPastesNothing()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writePage(0, charactersOf("ab")));
    openWindow();
    Tavro &window = *m_window;
    press(window.currentPage(), "S+Right");
    const PageState before = pageState(window);

    auto *data = new QMimeData;
    data->setData(CharacterCodec::mimeType(), bytes);
    clipboard()->setMimeData(data);
    const ClipboardCharacters::Reading reading
        = ClipboardCharacters::paste(clipboard()->mimeData());
    QVERIFY2(!reading.isValid(), "the payload is not damaged");
    // Tavro's own format: Paste is offered, and says what was wrong.
    QVERIFY(actions()->pasteAction()->isEnabled());
    press(window.currentPage(), "Paste");
    QCOMPARE(pageState(window), before);
    QVERIFY(!window.undoAction()->isEnabled());
    QCOMPARE(window.statusBar()->currentMessage(),
             QString("Nothing pasted: the clipboard holds damaged Tavro data: the data ")
                 + reading.damage);
}

void TestClipboard::foreignClipboardPastesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("image") << "image"
                           << "Nothing pasted: the clipboard holds an image";
    QTest::newRow("text") << "text"
                          << "Nothing pasted: the clipboard holds text";
    QTest::newRow("nothing") << "nothing"
                             << "Nothing pasted: the clipboard is empty";
}

void TestClipboard::foreignClipboardPastesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QVERIFY(writePage(0, charactersOf("ab")));
    openWindow();
    Tavro &window = *m_window;
    // The page's own copy first, which the foreign data replaces.
    pressAll(window.currentPage(), { "S+Right", "Copy" });
    if (kind == QLatin1String("image")) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard()->setImage(image);
    } else if (kind == QLatin1String("text")) {
        clipboard()->setText(QStringLiteral("typed words"));
    } else {
        clipboard()->clear();
    }
    QVERIFY(!actions()->pasteAction()->isEnabled());
    const PageState before = pageState(window);
    press(window.currentPage(), "Paste");
    QCOMPARE(pageState(window), before);
    QCOMPARE(window.statusBar()->currentMessage(), message);
}

// Two windows on two page folders in one program, as two running programs would be but for
// the clipboard, which is the program's: the first copies, the second pastes, from the data
// as copied and from its bytes alone, as another program's copy reaches it.
void TestClipboard::pasteBetweenWindowsOnTwoFolders()
{
    const TavroChar ink = strokeGlyph(H, QPolygon({ QPoint(0, 0), QPoint(9, 15), QPoint(3, 2) }));
    QDir().mkpath(pageFolder());
    QVERIFY(savePageFile(pageOf(QList<TavroChar>({ TavroChar("a"), ink, TavroChar(" ") })),
                         pagePath(0)));
    openWindow();
    Tavro &first = *m_window;
    press(first.currentPage(), "SelectAll");
    press(first.currentPage(), "Copy");
    const QByteArray copiedBytes = clipboard()->mimeData()->data(CharacterCodec::mimeType());

    TemporaryHome secondHome;
    QVERIFY(writePage(0, charactersOf("xy")));
    Tavro second;
    second.resize(480, 640);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    second.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&second));
    QVERIFY(second.store().pageFolder() != first.store().pageFolder());
    TavroWidget *const surface = second.currentPage();
    surface->setFocus();
    QVERIFY(second.clipboardActions()->pasteAction()->isEnabled());
    press(surface, "C+End");
    const PageState before = pageState(second);
    press(surface, "Paste");

    // The bytes of "xy" with the run behind it, the glyph's points and all.
    const QString expectedPath = secondHome.filePath(QStringLiteral("expected.tavro"));
    QVERIFY(savePageFile(pageOf(QList<TavroChar>({ TavroChar("x"), TavroChar("y"), TavroChar("a"),
                                                   ink, TavroChar(" ") })),
                         expectedPath));
    const QByteArray expected = readFile(expectedPath);
    QCOMPARE(pageState(second).bytes, expected);
    QCOMPARE(surface->cursorIndex(), 5);

    second.undoAction()->trigger();
    QCOMPARE(pageState(second), before);
    auto *bytesOnly = new QMimeData;
    bytesOnly->setData(CharacterCodec::mimeType(), copiedBytes);
    clipboard()->setMimeData(bytesOnly);
    press(surface, "Paste");
    QCOMPARE(pageState(second).bytes, expected);
    // The first window's page is as it was.
    QCOMPARE(texts(*first.document()), QStringList({ "a", "<stroke>", " ", "" }));
}

// The highlight fills the selected characters' cells where the page is white, and leaves the
// ink, the ruled lines and every pixel outside the cells as the page shows them unselected.
// The pixels are those the window shows, painted row by row as the selection changed, and
// those of a full paint.
void TestClipboard::highlightLiesBehindTheSelectedCells()
{
    QVERIFY(writePage(0, charactersOf("ab cd|ef")));
    openWindow();
    Tavro &window = *m_window;
    TavroWidget *const surface = window.currentPage();
    const auto shown = [&] {
        const QRect area(surface->mapTo(&window, QPoint(0, 0)),
                         QSize(surface->surfaceWidth(), surface->height()));
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32)
            .copy(area);
    };
    // "b c", from its end; the page without it has the cursor where the selection left it.
    pressAll(surface, { "Right", "Right", "Right", "Right", "S+Left", "S+Left", "S+Left" });
    QCOMPARE(selectionOf(window), PageSelection(4, 1));
    QCoreApplication::processEvents();
    const QImage selected = shown();
    // A full paint gives the same as the rows painted as the selection grew.
    QCOMPARE(surface->grab().toImage().convertToFormat(QImage::Format_RGB32), selected);
    press(surface, "Escape");
    QCOMPARE(surface->cursorIndex(), 1);
    QCoreApplication::processEvents();
    const QImage plain = shown();
    QCOMPARE(surface->grab().toImage().convertToFormat(QImage::Format_RGB32), plain);
    const QRect cells(QPoint(pointOf(surface, 1).x(), 0),
                      QPoint(pointOf(surface, 4).x() - 1, Pitch - 1));
    QVERIFY(cells.width() > 0);

    const QRgb white = qRgb(255, 255, 255);
    const QRgb highlight = PageLayout::selectionColor().rgb();
    int filled = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb before = plain.pixel(x, y);
            const QRgb after = selected.pixel(x, y);
            if (cells.contains(x, y) && before == white) {
                QVERIFY2(after == highlight, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                ++filled;
            } else {
                QVERIFY2(after == before, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
        }
    }
    QVERIFY(filled > cells.width() * cells.height() / 2);
}

void TestClipboard::selectionSurvivesScrollingAndNotATabSwitch()
{
    QStringList tall;
    for (int i = 0; i < 60; ++i) {
        tall << QStringLiteral("a") << QStringLiteral("\n");
    }
    QVERIFY(writePage(0, tall));
    QVERIFY(writePage(1, charactersOf("b")));
    openWindow();
    Tavro &window = *m_window;
    TavroWidget *const surface = window.currentPage();
    pressAll(surface, { "S+Down", "S+Down" });
    const PageSelection selection = selectionOf(window);
    QCOMPARE(selection, PageSelection(0, 4));
    QVERIFY(surface->scrollBar()->isVisible());
    surface->scrollBar()->setValue(surface->scrollBar()->maximum());
    QVERIFY(surface->scrollOffset() > 0);
    QCOMPARE(selectionOf(window), selection);
    surface->scrollBar()->setValue(0);
    QCOMPARE(selectionOf(window), selection);
    QVERIFY(actions()->copyAction()->isEnabled());

    window.tabs()->setCurrentIndex(1);
    QVERIFY(!actions()->copyAction()->isEnabled());
    window.tabs()->setCurrentIndex(0);
    QVERIFY(selectionOf(window).isEmpty());
    QVERIFY(!actions()->copyAction()->isEnabled());
}

// A folder where page 0's file should be: the page cannot change, so nothing is pasted on it,
// and the Paste keys say nothing about a clipboard that could not have been pasted anyway.
void TestClipboard::unreadablePageTakesNoPaste()
{
    QVERIFY(QDir().mkpath(pagePath(0)));
    openWindow();
    Tavro &window = *m_window;
    QVERIFY(window.currentPage()->editor()->isReadOnly());
    auto *own = new QMimeData;
    own->setData(CharacterCodec::mimeType(), CharacterCodec::encode({ TavroChar("x") }));
    clipboard()->setMimeData(own);
    QVERIFY(!actions()->pasteAction()->isEnabled());
    const QString message = window.statusBar()->currentMessage();
    press(window.currentPage(), "Paste");
    press(window.currentPage(), "SelectAll");
    press(window.currentPage(), "Delete");
    QCOMPARE(texts(*window.document()), QStringList({ "" }));
    QCOMPARE(window.statusBar()->currentMessage(), message);
    QVERIFY(!window.undoAction()->isEnabled());
}

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
