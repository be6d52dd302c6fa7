/*
 * Drives a page view through scripted edits and compares the pixels on screen with a reference
 * image painted from the document after an edit. A table row gives a page in shorthand, the
 * two-line flag and a list of action names; the page is built and shown, then the actions run one
 * at a time against the view. An event filter meanwhile records paint events, so a row can also
 * demand that no paint covered the full height. View and reference must use the same document and
 * dimensions, since the comparison is exact to the pixel.
 */
#include "tavrodocument.h"
#include "tavrowidget.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// The main window's dimensions for size 16: pitch 18, baselines at rows 17, 35, 53, ...
const int H = 16;
// A glyph takes 16 + 4 = 20 of the width, which is where twelve to a line of 240 comes from; the
// wrapping rows in the table count on it.
const int Spacing = 4;
const int LineSpacing = 2;
// 320 rows hold 17 whole lines of pitch 18 (306 rows), so the short pages fit without scrolling
// and one of 40 lines (720 rows) does not.
const QSize ViewSize(240, 320);

// A glyph that scales 1:1 at h = 16, 16 wide: twelve of them fill a line of 240.
TavroChar glyph()
{
    // The corners run from 0 to H - 1 = 15 both ways, 16 pixels, so no scaling blurs the
    // comparison. The bit array has one entry per point and starts all clear; bit 0 stays so.
    TavroChar c(H);
    QBitArray bits(3);
    bits.setBit(1);
    bits.setBit(2);
    c.setStroke(QPolygon({ QPoint(0, 0), QPoint(H - 1, H - 1), QPoint(0, H - 1) }), bits);
    return c;
}

// "g" a glyph, "n" a line break, anything else a Text character; "g*30" is 30 glyphs.
TavroDocument page(const QStringList &items)
{
    // The new document already holds its end marker, so count() - 1 is the marker's index.
    // Inserting there pushes the marker along and keeps the items in order: the first goes in at
    // 0, the second at 1.
    TavroDocument document;
    for (const QString &item : items) {
        const QStringList parts = item.split(QLatin1Char('*'));
        const int times = parts.size() == 2 ? parts.at(1).toInt() : 1;
        for (int i = 0; i < times; ++i) {
            const QString &name = parts.at(0);
            const TavroChar c = name == QLatin1String("g") ? glyph()
                : name == QLatin1String("n")               ? TavroChar(QStringLiteral("\n"))
                                                           : TavroChar(name);
            document.insertAt(document.count() - 1, c);
        }
    }
    return document;
}

// `lines` lines of two glyphs, ended by line breaks but for the last.
QStringList longPage(int lines)
{
    // Two glyphs need 40 of the width, so a line stays one line even when the scroll bar narrows
    // the page. For 3 lines the items are g*2, n, g*2, n, g*2.
    QStringList items;
    for (int k = 0; k < lines; ++k) {
        items << QStringLiteral("g*2");
        if (k + 1 < lines) {
            items << QStringLiteral("n");
        }
    }
    return items;
}

// Paint events and the rows they cover.
class PaintRecorder : public QObject
{
public:
    // The widget is watched, not owned, and must outlive the recorder's use of it. Counting starts
    // here, so paints that should not count must have been delivered before.
    explicit PaintRecorder(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    int count = 0;
    // A paint covered every row of the widget.
    bool sawFullHeight = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            // The bounding box is measured, not the area: one paint of a strip at the top and
            // another at the bottom counts as full height. Once set, the flag stays set.
            const QRect painted = static_cast<QPaintEvent *>(event)->region().boundingRect();
            sawFullHeight = sawFullHeight || painted.height() >= m_widget->height();
        }
        // False passes the event on; returning true would swallow the paint and leave the old
        // pixels in place.
        return false;
    }

private:
    QWidget *m_widget;
};

} // namespace

// After edits the view shows, left of its scroll bar, what a full paint of the page at its
// scroll offset gives, although an edit paints only the rows it changed. The pixels are read
// back from the window's backing store, which holds what was painted, and not from grab(),
// which would paint the whole widget afresh.
class tst_Repaint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void editsShowAsAFullPaint_data();
    void editsShowAsAFullPaint();
    void barRepaintsOnlyForItsRangeOrValue();

private:
    void showPage(const TavroDocument &document);
    void run(const QString &action);
    QImage shown() const;
    QImage fullPaint() const;

    // The view is given a plain pointer to this document. Declared first, the document is
    // destroyed last.
    std::unique_ptr<TavroDocument> m_document;
    std::unique_ptr<TavroWidget> m_view;
};

// Qt Test calls this before each data row, so no page, selection or undo step carries over from
// one row to the next.
void tst_Repaint::init()
{
    m_document = std::make_unique<TavroDocument>();
    m_view = std::make_unique<TavroWidget>(nullptr, "page", m_document.get(), false);
    m_view->setDimensions(H, Spacing, LineSpacing);
}

void tst_Repaint::cleanup()
{
    // The view goes first, while the document it points to still exists.
    m_view.reset();
    m_document.reset();
}

// The page is copied into the existing document, because the view holds that object's address. The
// events are processed at the end so that the first full paint is over before a recorder is
// installed; otherwise it would be counted as an edit's.
void tst_Repaint::showPage(const TavroDocument &document)
{
    *m_document = document;
    m_view->resize(ViewSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    m_view->setCursorAt(0, 0);
    QCoreApplication::processEvents();
}

// Turns an action name into input or a direct call on the view. A name that matches no branch
// reaches the key table at the end and fails there, so a misspelt action cannot pass as one that
// did nothing.
void tst_Repaint::run(const QString &action)
{
    TavroWidget *view = m_view.get();
    if (action == QLatin1String("glyph")) {
        // Written with the pen: its live ink must go with the commit.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 60));
        QTest::mouseMove(view, QPoint(90, 130));
        QTest::mouseMove(view, QPoint(60, 150));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(60, 150));
        // Lets the live ink reach the screen before the commit, so that ink left behind afterwards
        // would show in the comparison.
        QCoreApplication::processEvents();
        view->commitPendingGlyph();
    } else if (action == QLatin1String("space")) {
        view->slotSpace();
    } else if (action == QLatin1String("enter")) {
        view->slotEnter();
    } else if (action == QLatin1String("bs")) {
        view->slotBS();
    } else if (action == QLatin1String("delete line")) {
        view->slotDeleteLine();
    } else if (action == QLatin1String("undo")) {
        view->undo();
    } else if (action == QLatin1String("redo")) {
        view->redo();
    } else if (action == QLatin1String("end")) {
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    } else if (action == QLatin1String("select all")) {
        view->selectAll();
    } else if (action == QLatin1String("delete selection")) {
        view->deleteSelection();
    } else if (action.startsWith(QLatin1String("shift "))) {
        const QMap<QString, Qt::Key> keys = { { QStringLiteral("shift left"), Qt::Key_Left },
                                              { QStringLiteral("shift right"), Qt::Key_Right },
                                              { QStringLiteral("shift up"), Qt::Key_Up },
                                              { QStringLiteral("shift down"), Qt::Key_Down } };
        QVERIFY2(keys.contains(action), qPrintable(action));
        QTest::keyClick(view, keys.value(action), Qt::ShiftModifier);
    } else if (action == QLatin1String("escape")) {
        QTest::keyClick(view, Qt::Key_Escape);
    } else if (action == QLatin1String("behind the view's back")) {
        // Goes straight to the document, past the view and its editor, so the screen is out of
        // date until a later action repaints it.
        m_document->insertAt(0, glyph());
    } else {
        const QMap<QString, Qt::Key> keys = { { QStringLiteral("left"), Qt::Key_Left },
                                              { QStringLiteral("right"), Qt::Key_Right },
                                              { QStringLiteral("up"), Qt::Key_Up },
                                              { QStringLiteral("down"), Qt::Key_Down } };
        QVERIFY2(keys.contains(action), qPrintable(action));
        QTest::keyClick(view, keys.value(action));
    }
}

QImage tst_Repaint::shown() const
{
    // Both images are brought to RGB32 because QImage equality also compares the format. The cut
    // at surfaceWidth() leaves the scroll bar out, as the reference has none.
    return m_view->screen()
        ->grabWindow(m_view->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(0, 0, m_view->surfaceWidth(), m_view->height());
}

// The page flowed whole at the view's width with the selection's highlight behind it, the
// rows it shows, and the two-line guide.
QImage tst_Repaint::fullPaint() const
{
    const int w = m_view->surfaceWidth();
    const int h = m_view->height();
    // The image reaches from the top of the page to the last row shown. With an offset of 400 and
    // a height of 320 it has 720 rows, and rows 400 to 719 are cut out below.
    QImage whole(w, m_view->scrollOffset() + h, QImage::Format_RGB32);
    whole.fill(Qt::white);
    {
        QPainter painter(&whole);
        const PageSelection selection = m_view->editor()->selection();
        if (!selection.isEmpty()) {
            // A layout made afresh from the document keeps the reference independent of the view's
            // own. The highlight is painted before the page so that the ink lies over it.
            PageLayout layout(m_document.get());
            layout.setFlow(w, H, Spacing);
            layout.paintSelection(&painter, selection.start(), selection.end(), LineSpacing);
        }
        m_document->paintPage(&painter, m_view->cursorIndex(), w, H, Spacing, LineSpacing);
    }
    QImage view = whole.copy(0, m_view->scrollOffset(), w, h);
    // The guide belongs to the window, not the page, so it is drawn after the cut and does not
    // move with the offset. At 240 x 320 it is the horizontal line at row 160.
    if (m_view->twoLineMode()) {
        QPainter painter(&view);
        painter.setPen(QColor(192, 192, 255));
        if (w >= h) {
            painter.drawLine(w / 2, 0, w / 2, h);
        } else {
            painter.drawLine(0, h / 2, w, h / 2);
        }
    }
    return view;
}

void tst_Repaint::editsShowAsAFullPaint_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("twoLine");
    QTest::addColumn<QStringList>("actions");
    // No paint of these edits covers the view's whole height.
    QTest::addColumn<bool>("partial");

    const QStringList paragraphs = { "g*5", "n", "g*5", "n", "g*5", "n", "g*5" };
    QTest::newRow("glyphs at the end of the page")
        << paragraphs << false << QStringList({ "end", "glyph", "glyph", "space" }) << true;
    // 30 glyphs on three lines of 12, 12 and 6: each new glyph at the start pushes the last
    // of every line onto the next.
    QTest::newRow("glyph reflowing the lines after it")
        << QStringList({ "g*30", "n", "g*3" }) << false << QStringList({ "glyph", "glyph" })
        << false;
    QTest::newRow("glyph reflowing the lines after it, below the first line")
        << QStringList({ "g*3", "n", "g*30", "n", "g*3" }) << false
        << QStringList({ "down", "glyph", "right", "glyph" }) << true;
    // The middle paragraph grows from 12 to 13 glyphs, which makes it two lines, and the two lines
    // after it move down by 18 rows.
    QTest::newRow("glyph wrapping onto a new line moves every later line")
        << QStringList({ "g*2", "n", "g*12", "n", "g*3", "n", "g" }) << false
        << QStringList({ "down", "right", "glyph" }) << true;
    QTest::newRow("line break moves every later line down")
        << paragraphs << false << QStringList({ "down", "right", "right", "enter" }) << true;
    // 5 + 5 glyphs fit on one line of 12, so the page shrinks from four lines to three and the
    // rows of the old fourth line must be cleared.
    QTest::newRow("backspace joins a line to the one above")
        << paragraphs << false << QStringList({ "down", "down", "bs" }) << true;
    // The first backspace leaves 12 of 13 glyphs, so the wrapped one returns to its line. The
    // second removes the break before them: 2 + 12 = 14 glyphs, flowed as 12 and 2.
    QTest::newRow("backspace pulls a wrapped glyph back")
        << QStringList({ "g*2", "n", "g*2", "n", "g*13" }) << false
        << QStringList({ "down", "down", "right", "bs", "bs" }) << true;
    QTest::newRow("delete line") << paragraphs << false
                                 << QStringList({ "down", "down", "right", "right", "delete line" })
                                 << true;
    QTest::newRow("cursor moves") << paragraphs << false
                                  << QStringList({ "down", "right", "right", "up", "left", "down",
                                                   "down", "right" })
                                  << true;
    QTest::newRow("backspace at the start changes nothing")
        << paragraphs << false << QStringList({ "bs", "bs" }) << true;
    QTest::newRow("undo and redo") << paragraphs << false
                                   << QStringList({ "down", "glyph", "enter", "space", "undo",
                                                    "undo", "redo", "undo", "undo" })
                                   << true;
    QTest::newRow("a change behind the view's back shows with the next edit")
        << paragraphs << false << QStringList({ "down", "behind the view's back", "right" })
        << false;
    QTest::newRow("two-line mode")
        << paragraphs << true << QStringList({ "down", "glyph", "enter", "bs", "left" }) << true;
    QTest::newRow("selection grown, shrunk and dropped")
        << paragraphs << false
        << QStringList({ "down", "shift right", "shift right", "shift down", "shift left",
                         "shift up", "shift up", "escape" })
        << true;
    QTest::newRow("selection moved off by a cursor key")
        << paragraphs << false << QStringList({ "down", "shift down", "shift right", "down", "up" })
        << true;
    QTest::newRow("selection deleted, undone and redone")
        << paragraphs << false
        << QStringList({ "down", "right", "shift down", "shift right", "delete selection", "undo",
                         "redo", "undo", "bs", "undo" })
        << true;
    QTest::newRow("glyph over a selection")
        << paragraphs << false << QStringList({ "down", "shift right", "shift right", "glyph" })
        << true;
    QTest::newRow("all selected on a long page, scrolled")
        << longPage(40) << false
        << QStringList({ "select all", "up", "shift up", "shift up", "escape" }) << false;
    QTest::newRow("scrolled to the end of a long page")
        << longPage(40) << false << QStringList({ "end", "glyph", "bs", "left", "space", "left" })
        << false;
}

void tst_Repaint::editsShowAsAFullPaint()
{
    QFETCH(QStringList, items);
    QFETCH(bool, twoLine);
    QFETCH(QStringList, actions);
    QFETCH(bool, partial);
    m_view->setTwoLineMode(twoLine);
    showPage(page(items));
    // Checked before any action, so that a difference already there is not blamed on an edit.
    QCOMPARE(shown(), fullPaint());

    PaintRecorder paints(m_view.get());
    for (const QString &action : actions) {
        run(action);
        if (action == QLatin1String("behind the view's back")) {
            continue; // not shown until the next repaint
        }
        // Compared after each action, not just at the end: a later repaint could cover stale rows,
        // and the message names the action that left them.
        QVERIFY2(shown() == fullPaint(), qPrintable(action));
    }
    // Without a recorded paint the check below would pass for nothing. Where partial is false a
    // full-height paint is allowed, not required.
    QVERIFY(paints.count > 0);
    if (partial) {
        QVERIFY(!paints.sawFullHeight);
    }
}

// An edit that changes neither the page's height nor the offset leaves the bar alone; one
// that adds a line changes the bar's range, and the bar shows it.
void tst_Repaint::barRepaintsOnlyForItsRangeOrValue()
{
    showPage(page(longPage(40)));
    QVERIFY(m_view->scrollBar()->isVisible());
    QTest::keyClick(m_view.get(), Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // Installed after the jump to the end has been processed, since that scrolling changes the
    // bar's value and may repaint it.
    PaintRecorder barPaints(m_view->scrollBar());

    // The last line goes from two glyphs to four characters and back to three, well under a full
    // line, so the page keeps its height and the bar its range.
    run(QStringLiteral("glyph"));
    run(QStringLiteral("space"));
    run(QStringLiteral("bs"));
    run(QStringLiteral("left"));
    QCoreApplication::processEvents();
    QCOMPARE(barPaints.count, 0);

    const int maximum = m_view->scrollBar()->maximum();
    run(QStringLiteral("enter"));
    QVERIFY(m_view->scrollBar()->maximum() > maximum);
    // The bar's paint may arrive through the event loop after the range has changed, so it is
    // waited for.
    QTRY_VERIFY(barPaints.count > 0);
    QCOMPARE(shown(), fullPaint());
}

// Widgets need a QApplication, which this main creates before it runs the tests.
QTEST_MAIN(tst_Repaint)
#include "tst_repaint.moc"
