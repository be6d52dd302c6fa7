// The find bar of the real window, offscreen in a temporary HOME: a word written in its pad
// with the mouse is found on pages of generated handwriting saved before the window opens.

#include "handwriter.h"
#include "inksimilarity.h"
#include "pageeditor.h"
#include "pagefind.h"
#include "tavrofind.h"
#include "tavrofindbar.h"
#include "tavrosession.h"
#include "tavrowritingpad.h"
#include "windowtesting.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QToolBar>

#include <sys/stat.h>

using namespace windowtesting;

namespace {

// A writer who prints letter by letter, so the query is several glyphs written in a row.
constexpr int PrintWriter = 1;
const QString Word = QStringLiteral("then");

// The words of each page; "then" stands on pages 0, 1 and 3 (twice there), never on page 2.
// The short words are never candidates for a four-glyph query; "than" and "them" look alike.
const QList<QStringList> PageWords = {
    { QStringLiteral("cat"), Word, QStringLiteral("sun") },
    { QStringLiteral("dog"), QStringLiteral("than"), Word },
    { QStringLiteral("sun"), QStringLiteral("them"), QStringLiteral("cat") },
    { Word, QStringLiteral("dog"), QStringLiteral("than"), Word },
};

struct Place
{
    int page;
    int index;
};

// Saves the pages as page files; returns where each "then" starts, in page order.
QList<Place> writePages()
{
    QList<Place> places;
    QDir().mkpath(pageFolder());
    for (int n = 0; n < PageWords.size(); ++n) {
        Handwriter writer(PrintWriter, Handwriter::Careful, quint32(10 + n));
        TavroDocument page;
        for (const QString &word : PageWords.at(n)) {
            if (word == Word) {
                places.append({ n, page.count() - 1 });
            }
            page.insertRun(page.count() - 1, writer.write(word));
            page.insertAt(page.count() - 1, TavroChar(QStringLiteral(" ")));
        }
        if (!savePageFile(page, pagePath(n))) {
            qFatal("cannot save page %d", n);
        }
    }
    return places;
}

} // namespace

class tst_FindBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editMenuHoldsTheFindEntries();
    void findNextGoesAcrossPagesAndWraps();
    void matchesAreHighlightedBehindTheInk();
    void resultsFollowAnEditAndADeletedPage();
    void wordWrittenOnThePageShownIsFound();
    void matchFarDownThePageIsScrolledIntoView();
    void escapeClosesAndGivesThePageTheKeyboard();
    void similarityChangesTheCount();
    void similarityIsKeptBetweenRuns_data();
    void similarityIsKeptBetweenRuns();
    void clearEmptiesTheQuery();
    void pageThatCannotBeReadIsSearchedAsEmpty();

private:
    void openWindow();
    // Opens the bar and writes the word in its pad with the mouse, glyph by glyph, then waits
    // for the search.
    void writeQuery(const QString &word);
    void waitForSearch();
    TavroFind *find() const { return m_window->find(); }
    TavroFindBar *bar() const { return find()->bar(); }
    int matchCount() const { return int(find()->pageFind()->matches().size()); }
    // The page shown and its selection, as (page, start, length).
    QList<int> shownSelection() const;

    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<Tavro> m_window;
    QList<Place> m_places;
};

void tst_FindBar::initTestCase()
{
    if (!Handwriter(PrintWriter, Handwriter::Careful, 0).isValid()) {
        QFAIL("the Hershey fonts of hershey-fonts-data are missing (scripts/install-deps.sh)");
    }
    QCOMPARE(Handwriter(PrintWriter, Handwriter::Careful, 0).hand(), Handwriter::Hand::Print);
}

void tst_FindBar::init()
{
    m_home = std::make_unique<TemporaryHome>();
    m_places = writePages();
    openWindow();
}

void tst_FindBar::cleanup()
{
    m_window.reset();
    m_home.reset();
}

void tst_FindBar::openWindow()
{
    m_window = std::make_unique<Tavro>();
    m_window->resize(900, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(m_window->pageCount(), int(PageWords.size()));
    bar()->pad()->strokeCapture()->setCommitDelay(20);
    find()->pageFind()->setRefreshDelay(10);
}

void tst_FindBar::waitForSearch()
{
    QTRY_VERIFY(!find()->pageFind()->isBusy());
}

void tst_FindBar::writeQuery(const QString &word)
{
    QAction *const findEntry = menuAction(*m_window, QStringLiteral("Find…"));
    QVERIFY(findEntry);
    findEntry->trigger();
    QVERIFY(find()->isOpen());
    TavroWritingPad *const pad = bar()->pad();
    QTRY_VERIFY(pad->isVisible());

    Handwriter writer(PrintWriter, Handwriter::Careful, 99);
    writer.setSurfaceHeight(pad->height());
    writer.setThinningDistance(4);
    writer.setOrigin(QPoint(10, pad->height() / 2));
    writer.setScale(0.5);
    const QList<TavroChar> glyphs = writer.write(word);
    for (int g = 0; g < glyphs.size(); ++g) {
        const QPolygon points = glyphs.at(g).points();
        const QBitArray joined = glyphs.at(g).connections();
        for (int i = 0; i < points.size(); ++i) {
            const QPoint p = points.at(i);
            if (!joined.testBit(i)) {
                if (i > 0) {
                    QTest::mouseRelease(pad, Qt::LeftButton, Qt::NoModifier, points.at(i - 1));
                }
                QTest::mousePress(pad, Qt::LeftButton, Qt::NoModifier, p);
            } else {
                QMouseEvent move(QEvent::MouseMove, QPointF(p), pad->mapToGlobal(QPointF(p)),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(pad, &move);
            }
        }
        QTest::mouseRelease(pad, Qt::LeftButton, Qt::NoModifier, points.constLast());
        // The capture's commit delay ends the glyph before the next one starts.
        QTRY_COMPARE(pad->glyphs().size(), g + 1);
    }
    waitForSearch();
}

QList<int> tst_FindBar::shownSelection() const
{
    const int n = m_window->session()->currentPage();
    const PageSelection selection = m_window->session()->editor(n)->selection();
    return { n, selection.start(), selection.length() };
}

void tst_FindBar::editMenuHoldsTheFindEntries()
{
    QMenu *edit = nullptr;
    for (QAction *entry : m_window->findChild<QMenuBar *>()->actions()) {
        if (entry->text().remove(QLatin1Char('&')) == QLatin1String("Edit")) {
            edit = entry->menu();
        }
    }
    QVERIFY(edit);
    const QList<QAction *> entries = edit->actions();
    QVERIFY(entries.contains(find()->findAction()));
    QVERIFY(entries.contains(find()->findNextAction()));
    QVERIFY(entries.contains(find()->findPreviousAction()));
    QCOMPARE(find()->findAction()->text(), QStringLiteral("Find…"));
    QCOMPARE(find()->findAction()->shortcuts().constFirst().isEmpty(), false);
    QVERIFY(!find()->isOpen());
    QVERIFY(!find()->pageFind()->isActive());

    // Chosen in the menu, the entry opens the bar with the keyboard in it, to stay.
    edit->popup(m_window->mapToGlobal(QPoint(20, 20)));
    QTRY_VERIFY(edit->isVisible());
    edit->setActiveAction(find()->findAction());
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!edit->isVisible());
    QVERIFY(find()->isOpen());
    // The window's focus: offscreen, the window may not be active again after the popup.
    QTRY_COMPARE(m_window->focusWidget(), bar());
    QTest::qWait(50);
    QCOMPARE(m_window->focusWidget(), bar());

    // Open, the bar fits the window at a handheld's width.
    find()->open();
    m_window->resize(480, 640);
    QTRY_COMPARE(m_window->width(), 480);
    QVERIFY(bar()->pad()->width() >= bar()->pad()->minimumWidth());
    QVERIFY(bar()->nextButton()->isVisible());
}

void tst_FindBar::findNextGoesAcrossPagesAndWraps()
{
    writeQuery(Word);
    QCOMPARE(matchCount(), 4);
    QCOMPARE(bar()->resultText(), QStringLiteral("4 found, on 3 pages"));

    // Return in the bar, the button and the window's key each go on to the next match.
    const QList<std::function<void()>> nexts = {
        [this] { QTest::keyClick(bar(), Qt::Key_Return); },
        [this] { bar()->nextButton()->click(); },
        [this] { find()->findNextAction()->trigger(); },
        [this] { QTest::keyClick(bar(), Qt::Key_Enter); },
    };
    for (int i = 0; i < m_places.size(); ++i) {
        nexts.at(i)();
        const Place place = m_places.at(i);
        QCOMPARE(shownSelection(), QList<int>({ place.page, place.index, 4 }));
        QCOMPARE(m_window->tabs()->currentIndex(), place.page);
        QCOMPARE(m_window->currentPage()->pageNumber(), place.page);
        QCOMPARE(bar()->resultText(), QStringLiteral("%1 of 4, on 3 pages").arg(i + 1));
    }
    // Past the last match, the first; before the first, the last.
    bar()->nextButton()->click();
    QCOMPARE(shownSelection(), QList<int>({ m_places.at(0).page, m_places.at(0).index, 4 }));
    QCOMPARE(bar()->resultText(), QStringLiteral("1 of 4, on 3 pages"));
    find()->findPreviousAction()->trigger();
    QCOMPARE(shownSelection(), QList<int>({ m_places.at(3).page, m_places.at(3).index, 4 }));
    QCOMPARE(bar()->resultText(), QStringLiteral("4 of 4, on 3 pages"));
    QTest::keyClick(bar(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(shownSelection(), QList<int>({ m_places.at(2).page, m_places.at(2).index, 4 }));
    // The keyboard stays in the bar for the next Return.
    QCOMPARE(QApplication::focusWidget(), bar());
}

void tst_FindBar::matchesAreHighlightedBehindTheInk()
{
    TavroWidget *const page3 = page(*m_window, 3);
    m_window->tabs()->setCurrentIndex(3);
    QCOMPARE(m_window->currentPage(), page3);
    // The bar takes its rows from the page: the page is seen as it is with the bar open.
    find()->open();
    QCoreApplication::processEvents();
    const QImage plain = page3->grab().toImage();

    writeQuery(Word);
    // Both matches of the page shown are filled; the rest of the page keeps its pixels.
    QCOMPARE(page3->highlights().size(), 2);
    const QImage found = page3->grab().toImage();
    QVERIFY(found != plain);
    int changed = 0;
    int inkKept = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb before = plain.pixel(x, y);
            const QRgb after = found.pixel(x, y);
            if (before != after) {
                ++changed;
                // Only white paper takes the fill; ink and ruled lines stay on top.
                QCOMPARE(before, qRgb(255, 255, 255));
            } else if (qGray(before) < 128) {
                ++inkKept;
            }
        }
    }
    QVERIFY(changed > 0);
    QVERIFY(inkKept > 0);

    // The match gone to is filled in a colour of its own.
    bar()->nextButton()->click();
    QCOMPARE(shownSelection(), QList<int>({ 3, m_places.at(2).index, 4 }));
    const QList<TavroWidget::Highlight> highlights = page3->highlights();
    QCOMPARE(highlights.size(), 2);
    QVERIFY(highlights.at(0).color != highlights.at(1).color);

    // Closed, the page is as it was.
    QTest::keyClick(bar(), Qt::Key_Escape);
    QVERIFY(page3->highlights().isEmpty());
    // The cursor went to the match; back where it stood, the page paints as before.
    page3->editor()->dropSelection();
    page3->setCursorAt(0, 0);
    QCOMPARE(page3->grab().toImage().copy(plain.rect()), plain);
}

void tst_FindBar::resultsFollowAnEditAndADeletedPage()
{
    writeQuery(Word);
    QCOMPARE(matchCount(), 4);

    // A glyph of page 1's "then" goes: that page holds no match any more.
    bar()->nextButton()->click();
    bar()->nextButton()->click();
    QCOMPARE(shownSelection().constFirst(), 1);
    const Place onPage1 = m_places.at(1);
    m_window->session()->editor(1)->dropSelection();
    m_window->session()->editor(1)->backspace(onPage1.index + 2);
    QTRY_COMPARE(matchCount(), 3);
    waitForSearch();
    QCOMPARE(bar()->resultText(), QStringLiteral("3 found, on 2 pages"));

    // Page 0 is deleted: the pages after it move down, and so do their matches.
    m_window->tabs()->setCurrentIndex(0);
    BoxAnswer answer(BoxAnswer::Ok);
    menuAction(*m_window, QStringLiteral("Del Page"))->trigger();
    QVERIFY(answer.answered());
    QCOMPARE(m_window->pageCount(), 3);
    waitForSearch();
    QCOMPARE(matchCount(), 2);
    QCOMPARE(bar()->resultText(), QStringLiteral("2 found, on 1 page"));
    bar()->nextButton()->click();
    QCOMPARE(shownSelection(), QList<int>({ 2, m_places.at(2).index, 4 }));
    QCOMPARE(m_window->tabs()->currentIndex(), 2);
    QCOMPARE(bar()->resultText(), QStringLiteral("1 of 2, on 1 page"));
}

void tst_FindBar::wordWrittenOnThePageShownIsFound()
{
    writeQuery(Word);
    QCOMPARE(matchCount(), 4);
    // Page 2 is shown after its features were read from its file, then the word is written
    // on it.
    m_window->tabs()->setCurrentIndex(2);
    QCOMPARE(m_window->session()->currentPage(), 2);
    Handwriter writer(PrintWriter, Handwriter::Careful, 50);
    m_window->session()->editor(2)->paste(0, writer.write(Word) << TavroChar(QStringLiteral(" ")));
    QTRY_COMPARE(matchCount(), 5);
    waitForSearch();
    QCOMPARE(bar()->resultText(), QStringLiteral("5 found, on 4 pages"));
    QCOMPARE(m_window->currentPage()->highlights().size(), 1);

    // A page before it goes; the page shown keeps what was written on it.
    QVERIFY(m_window->session()->deletePage(0).ok());
    QCOMPARE(m_window->session()->currentPage(), 1);
    waitForSearch();
    QCOMPARE(bar()->resultText(), QStringLiteral("4 found, on 3 pages"));
    QList<QList<int>> shownMatches;
    for (const InkMatch &match : find()->pageFind()->matches()) {
        if (match.page == 1) {
            shownMatches.append({ match.index, match.count });
        }
    }
    QCOMPARE(shownMatches, QList<QList<int>>({ { 0, 4 } }));
    QCOMPARE(m_window->currentPage()->highlights().size(), 1);
}

void tst_FindBar::matchFarDownThePageIsScrolledIntoView()
{
    writeQuery(Word);
    // Page 2 gets the word at the end of many lines.
    m_window->tabs()->setCurrentIndex(2);
    TavroWidget *const shown = m_window->currentPage();
    QList<TavroChar> run(80, TavroChar(QStringLiteral("\n")));
    run << Handwriter(PrintWriter, Handwriter::Careful, 51).write(Word);
    const int wordAt = m_window->document()->count() - 1 + 80;
    shown->editor()->paste(m_window->document()->count() - 1, run);
    QTRY_COMPARE(matchCount(), 5);
    waitForSearch();
    shown->setCursorAt(0, 0);
    QCOMPARE(shown->scrollOffset(), 0);

    bar()->nextButton()->click();
    QCOMPARE(shownSelection(), QList<int>({ 2, wordAt, 4 }));
    QVERIFY(shown->scrollOffset() > 0);
    // The match's line, whose baseline the cursor stands on, is in view.
    const int baseline = shown->cursorPos().y() - shown->scrollOffset();
    QVERIFY2(baseline > 0 && baseline <= shown->height(), qPrintable(QString::number(baseline)));
}

void tst_FindBar::escapeClosesAndGivesThePageTheKeyboard()
{
    writeQuery(Word);
    bar()->nextButton()->click();
    QCOMPARE(QApplication::focusWidget(), bar());
    QTest::keyClick(bar(), Qt::Key_Escape);
    QVERIFY(!find()->isOpen());
    QVERIFY(!bar()->isVisible());
    QVERIFY(!find()->pageFind()->isActive());
    QTRY_COMPARE(QApplication::focusWidget(), m_window->currentPage());

    // Opened again, the query is still there and so are its matches.
    QTest::keySequence(m_window.get(), find()->findAction()->shortcut());
    QVERIFY(find()->isOpen());
    QCOMPARE(QApplication::focusWidget(), bar());
    waitForSearch();
    QCOMPARE(matchCount(), 4);

    // Writing on the pad brings the keyboard back from the page to the bar.
    m_window->currentPage()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_window->currentPage());
    QTest::mouseClick(bar()->pad(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_COMPARE(QApplication::focusWidget(), bar());
}

void tst_FindBar::similarityChangesTheCount()
{
    writeQuery(Word);
    QSlider *const slider = bar()->similaritySlider();
    QCOMPARE(slider->value(), InkSimilarity::DefaultPosition);
    QCOMPARE(find()->pageFind()->threshold(), DefaultInkThreshold);
    QCOMPARE(matchCount(), 4);

    // Loose takes the look-alikes in; strict keeps at most the word's own.
    slider->setValue(InkSimilarity::Steps);
    QCOMPARE(find()->pageFind()->threshold(), InkSimilarity::LoosestThreshold);
    waitForSearch();
    QVERIFY2(matchCount() > 4, qPrintable(bar()->resultText()));
    slider->setValue(0);
    waitForSearch();
    QVERIFY2(matchCount() <= 4, qPrintable(bar()->resultText()));
}

void tst_FindBar::similarityIsKeptBetweenRuns_data()
{
    QTest::addColumn<QVariant>("stored"); // written into the settings file; null: the slider
    QTest::addColumn<int>("position");

    QTest::newRow("moved in the last run") << QVariant() << 2;
    QTest::newRow("loosest") << QVariant() << InkSimilarity::Steps;
    QTest::newRow("not a number") << QVariant(QStringLiteral("loose"))
                                  << InkSimilarity::DefaultPosition;
    QTest::newRow("past the loose end")
        << QVariant(InkSimilarity::Steps + 1) << InkSimilarity::DefaultPosition;
    QTest::newRow("below the strict end") << QVariant(-1) << InkSimilarity::DefaultPosition;
}

void tst_FindBar::similarityIsKeptBetweenRuns()
{
    QFETCH(QVariant, stored);
    QFETCH(int, position);

    if (stored.isNull()) {
        bar()->similaritySlider()->setValue(position);
        m_window.reset();
    } else {
        m_window.reset();
        QSettings settings(TavroSession::settingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("find/similarity"), stored);
        settings.sync();
    }
    openWindow();
    QCOMPARE(bar()->similaritySlider()->value(), position);
    QCOMPARE(find()->pageFind()->threshold(), InkSimilarity::threshold(position));
}

void tst_FindBar::clearEmptiesTheQuery()
{
    writeQuery(Word);
    QCOMPARE(matchCount(), 4);
    bar()->clearButton()->click();
    QVERIFY(bar()->pad()->isEmpty());
    waitForSearch();
    QCOMPARE(matchCount(), 0);
    QCOMPARE(bar()->resultText(), QString());
    QVERIFY(!bar()->nextButton()->isEnabled());
    QVERIFY(m_window->currentPage()->highlights().isEmpty());
}

// Below the window: a page whose file is a pipe is read on a worker without waiting on it,
// and searched as the empty page it shows.
void tst_FindBar::pageThatCannotBeReadIsSearchedAsEmpty()
{
    m_window.reset();
    QVERIFY(QFile::remove(pagePath(1)));
    QCOMPARE(::mkfifo(QFile::encodeName(pagePath(1)).constData(), 0600), 0);
    PageSession session;
    QCOMPARE(session.open(), int(PageWords.size()));

    PageFind find(&session);
    Handwriter writer(PrintWriter, Handwriter::Careful, 99);
    find.setQuery(InkQuery(writer.write(Word)));
    find.setActive(true);
    QTRY_VERIFY(!find.isBusy());
    QList<int> pages;
    for (const InkMatch &match : find.matches()) {
        pages.append(match.page);
    }
    QCOMPARE(pages, QList<int>({ 0, 3, 3 }));
}

QTEST_MAIN(tst_FindBar)
#include "tst_findbar.moc"
