/*
 * Drives the handwriting page with pen, touch, tablet and key events and checks the strokes,
 * document, cursor and pixels that result. A pen-down starts collecting points, with one
 * connection bit for each point. After the pen-up the glyph waits outside the document, until a
 * pause or commitPendingGlyph() inserts it at the cursor. Each test starts from init(), which
 * shows an editable page of 240 by 320 on an empty document. Positions in the tests follow from
 * character height 16, spacing 4 and line spacing 2, so a change to these constants means working
 * them out again.
 */
#include "tavrodocument.h"
#include "tavrowidget.h"
#include "testbuilders.h"
#include "twolinehalves.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabletEvent>
#include <QTest>

#include <memory>

namespace {

// White is the page, Red the ink while writing, Blue the end marker and Guide the dividing line of
// two-line mode.
const QRgb White = qRgb(255, 255, 255);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Guide = qRgb(192, 192, 255);

// The main window's dimensions for size 16: pitch 18, baselines at rows 17, 35, 53, ...
const int H = 16;
const int Spacing = 4;
const int LineSpacing = 2;

// "g" is a glyph 16 wide (advance 20), "n" a line break, anything else a Text character.
TavroDocument page(const QStringList &items)
{
    TavroDocument document;
    for (const QString &item : items) {
        const TavroChar c = item == QLatin1String("g") ? diagonalGlyph(H, H)
            : item == QLatin1String("n")               ? TavroChar(QStringLiteral("\n"))
                                                       : TavroChar(item);
        // count() - 1 is the end marker's index, so the items keep their order and the marker
        // stays last.
        document.insertAt(document.count() - 1, c);
    }
    return document;
}

// The page as items again; the end marker shows as "|".
QStringList items(const TavroDocument &document)
{
    QStringList result;
    for (const TavroChar &c : document.characters()) {
        if (c.kind() == TavroChar::Stroke) {
            result << QStringLiteral("g");
        } else if (c.isLineBreak()) {
            result << QStringLiteral("n");
        } else if (c.isEndMarker()) {
            result << QStringLiteral("|");
        } else {
            result << c.text();
        }
    }
    return result;
}

QBitArray bits(const QList<bool> &values)
{
    QBitArray result(int(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        result.setBit(i, values.at(i));
    }
    return result;
}

// Worked out from the screen the widget is on, as it differs between machines: a screen of 1920 by
// 1080 gives 1920 / 16 = 120 pixels.
int thinningDistance(const QWidget *widget)
{
    const QSize screen = widget->screen()->geometry().size();
    return qMax(screen.width(), screen.height()) / 16;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // Counting starts here, so a test creates the counter after the paints it does not want to
    // count. Qt drops the filter when the counter is destroyed.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        // False passes the event on, so the widget still paints while it is being counted.
        return false;
    }
};

// The pen as mouse events straight to the widget; QTest turns a null position into the
// centre, so tests stay off (0, 0).
void penDown(QWidget *w, QPoint p)
{
    QTest::mousePress(w, Qt::LeftButton, {}, p);
}
void penMove(QWidget *w, QPoint p)
{
    QTest::mouseMove(w, p);
}
void penUp(QWidget *w, QPoint p)
{
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
}
void tap(QWidget *w, QPoint p)
{
    penDown(w, p);
    penUp(w, p);
}

} // namespace

// Every test gets a fresh m_document and m_page. Tests that need a read-only page, a parent or a
// stack build their own widgets.
class tst_TavroWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void metaObject();
    void construction();

    // capture
    void tapWithoutMovement();
    void firstMoveAfterPenDown_data();
    void firstMoveAfterPenDown();
    void horizontalDragIsThinned();
    void reversalIsStored();
    void moveWithoutPenDownIsIgnored();
    void strokesWithinWaitFormOneGlyph();
    void pauseCommitsGlyph();
    void commitInsertsAtCursor();
    void referenceHeightAtCommit_data();
    void referenceHeightAtCommit();
    void twoLineMode_data();
    void twoLineMode();
    void readOnlyTakesNoInput();
    void pointSelectionStoresNothing();
    void settingsReachHiddenPages();

    // live ink and painting
    void liveInkShowsWithoutReflow();
    void fullPaintMatchesPage_data();
    void fullPaintMatchesPage();

    // other pointing devices, and strokes whose release never comes
    void touchWritesLikeMouse();
    void tabletEventsAreLeftToMouseSynthesis();
    void strokeEndsWhenPageIsHidden();
    void strokeEndsWhenPopupTakesPen();
    void strokeEndsWhenModalDialogOpens();

    // editing
    void hiddenPageIgnoresCommands();
    void commandCommitsPendingGlyphFirst_data();
    void commandCommitsPendingGlyphFirst();
    void deleteLine_data();
    void deleteLine();
    void backspaceAtStartRepaints();
    void keys_data();
    void keys();
    void leftRightBounds();
    void upDownAtPageEdges();
    void goalColumnSurvivesShortLine();
    void pointSelectionPlacesCursorAtRelease();

private:
    // Puts the page's document in place, shows it at the given size and waits for it.
    void showPage(const TavroDocument &document, QSize size = QSize(240, 320));

    // The page works on this object through a plain pointer. It is declared first so that it is
    // also destroyed last.
    std::unique_ptr<TavroDocument> m_document;
    std::unique_ptr<TavroWidget> m_page;
};

void tst_TavroWidget::init()
{
    m_document = std::make_unique<TavroDocument>();
    m_page = std::make_unique<TavroWidget>(nullptr, "page", m_document.get(), false);
    // Set before the page is first shown, since a new page starts with character height 12 and the
    // positions in the tests assume 16.
    m_page->setDimensions(H, Spacing, LineSpacing);
    showPage(TavroDocument());
}

void tst_TavroWidget::cleanup()
{
    // The page goes first, so that it never outlives the document it points to.
    m_page.reset();
    m_document.reset();
}

// Assigns to the existing document instead of making a new one, because the page was built with
// that object's address.
void tst_TavroWidget::showPage(const TavroDocument &document, QSize size)
{
    *m_document = document;
    m_page->resize(size);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    // Paints at once, so that the cursor position belongs to the new document before the test
    // reads it or sends a key.
    m_page->repaint();
}

// Checks the class's own slots and signals by signature, access and order of declaration. A
// renamed, added or reordered slot has to be entered here too.
void tst_TavroWidget::metaObject()
{
    const QMetaObject *meta = m_page->metaObject();
    QCOMPARE(meta->className(), "TavroWidget");
    QCOMPARE(meta->superClass()->className(), "QWidget");

    QList<QByteArray> slotNames;
    QList<QByteArray> signalNames;
    // methodOffset() skips the methods inherited from QWidget and QObject.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Slot) {
            slotNames << method.methodSignature();
            QCOMPARE(method.access(),
                     method.name() == "slotTimeOut" ? QMetaMethod::Private : QMetaMethod::Public);
        } else if (method.methodType() == QMetaMethod::Signal) {
            signalNames << method.methodSignature();
        }
    }
    const QList<QByteArray> expectedSlots = { "slotSpace()",          "slotBS()",
                                              "slotDeleteLine()",     "slotEnter()",
                                              "setTwoLineMode(bool)", "setDimensions(int,int,int)",
                                              "slotTimeOut()" };
    QCOMPARE(slotNames, expectedSlots);
    QCOMPARE(signalNames, QList<QByteArray>({ "pointSelected()" }));
}

void tst_TavroWidget::construction()
{
    TavroDocument document;
    QWidget parent;
    // Declared after the parent, so both children are destroyed first. The other way round the
    // parent would delete widgets that live on the stack.
    TavroWidget editable(&parent, "editable", &document, false);
    TavroWidget preview(&parent, "preview", &document, true);

    QCOMPARE(editable.parentWidget(), &parent);
    QCOMPARE(editable.objectName(), QStringLiteral("editable"));
    QCOMPARE(editable.focusPolicy(), Qt::StrongFocus);
    QCOMPARE(preview.focusPolicy(), Qt::NoFocus);
    QVERIFY(!editable.isReadOnly());
    QVERIFY(preview.isReadOnly());
    QVERIFY(editable.autoFillBackground());
    QCOMPARE(editable.palette().color(QPalette::Window), QColor(255, 255, 255));

    QCOMPARE(editable.cursorIndex(), 0);
    QCOMPARE(editable.charHeight(), 12);
    QVERIFY(!editable.pointSelection());
    QVERIFY(!editable.twoLineMode());
    QVERIFY(editable.strokePoints().isEmpty());
    QVERIFY(editable.strokeBits().isEmpty());
    QVERIFY(!editable.hasPendingGlyph());
    // The position is worked out while painting, and this widget has never been shown.
    QCOMPARE(editable.cursorPos(), QPoint(0, 0));
    // Without this attribute Qt turns touches into mouse events, which is what
    // touchWritesLikeMouse() builds on.
    QVERIFY(!editable.testAttribute(Qt::WA_AcceptTouchEvents));

    // A null name has to be accepted and leaves the object name empty.
    TavroWidget unnamed(nullptr, nullptr, &document, false);
    QVERIFY(unnamed.objectName().isEmpty());
}

// Even without a move the press and the release are both stored, at the same place. The bit false
// begins a stroke, and true joins a point to the one before it.
void tst_TavroWidget::tapWithoutMovement()
{
    tap(m_page.get(), QPoint(30, 40));
    QCOMPARE(m_page->strokePoints(), QPolygon({ QPoint(30, 40), QPoint(30, 40) }));
    QCOMPARE(m_page->strokeBits(), bits({ false, true }));
    QVERIFY(m_page->hasPendingGlyph());
    // Still just the end marker: the glyph waits in the widget, not in the document.
    QCOMPARE(m_document->count(), 1);
    QVERIFY(m_page->hasFocus());
}

void tst_TavroWidget::firstMoveAfterPenDown_data()
{
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<bool>("stored");
    QTest::newRow("one pixel right") << QPoint(31, 40) << true;
    QTest::newRow("one pixel up") << QPoint(30, 39) << true;
    QTest::newRow("diagonal") << QPoint(29, 41) << true;
    QTest::newRow("at the pen-down position") << QPoint(30, 40) << false;
}

// The first move is stored however short it is, as no direction is known before it. A move that
// repeats the pen-down position adds nothing.
void tst_TavroWidget::firstMoveAfterPenDown()
{
    QFETCH(QPoint, move);
    QFETCH(bool, stored);
    penDown(m_page.get(), QPoint(30, 40));
    penMove(m_page.get(), move);
    QPolygon expected({ QPoint(30, 40) });
    if (stored) {
        expected << move;
    }
    QCOMPARE(m_page->strokePoints(), expected);
    QCOMPARE(m_page->strokeBits(),
             bits(stored ? QList<bool> { false, true } : QList<bool> { false }));
    // Waiting begins with the pen-up, so no glyph is pending while the pen is down.
    QVERIFY(!m_page->hasPendingGlyph());
    // Lets go of the button, so that the press does not carry over into the next test.
    penUp(m_page.get(), move);
}

// With t = 120 the drag goes from x = 5 to 255, and the stored points are 5, 6, 126, 246 and 255.
// Of the 250 moves just three leave a point; the first and the last one come from the press and
// the release.
void tst_TavroWidget::horizontalDragIsThinned()
{
    const int t = thinningDistance(m_page.get());
    QVERIFY(t > 1);
    const int x0 = 5;
    const int y = 50;
    const int end = x0 + 2 * t + 10;
    // Makes the page wide enough for the whole drag to stay inside it.
    m_page->resize(end + 20, 320);

    penDown(m_page.get(), QPoint(x0, y));
    for (int x = x0 + 1; x <= end; ++x) {
        penMove(m_page.get(), QPoint(x, y));
    }
    penUp(m_page.get(), QPoint(end, y));

    // The pen-down point, the start of the x motion, then one point every t pixels.
    const QPolygon expected({ QPoint(x0, y), QPoint(x0 + 1, y), QPoint(x0 + 1 + t, y),
                              QPoint(x0 + 1 + 2 * t, y), QPoint(end, y) });
    QCOMPARE(m_page->strokePoints(), expected);
    QCOMPARE(m_page->strokeBits(), bits({ false, true, true, true, true }));
}

// A point is stored when the motion along an axis starts or turns, whatever the distance. The turn
// at 110 shows at the next position, so 109 is stored and 110 is not. Positions 102 to 110 are
// dropped as long as the thinning distance is more than 9 pixels.
void tst_TavroWidget::reversalIsStored()
{
    penDown(m_page.get(), QPoint(100, 50));
    for (int x = 101; x <= 110; ++x) {
        penMove(m_page.get(), QPoint(x, 50));
    }
    // Back left: the first position after the reversal is stored however close it is.
    penMove(m_page.get(), QPoint(109, 50));
    penMove(m_page.get(), QPoint(108, 50));
    // The y axis starts moving while x goes on left: stored again.
    penMove(m_page.get(), QPoint(107, 51));
    penUp(m_page.get(), QPoint(107, 51));

    const QPolygon expected(
        { QPoint(100, 50), QPoint(101, 50), QPoint(109, 50), QPoint(107, 51), QPoint(107, 51) });
    QCOMPARE(m_page->strokePoints(), expected);
    QCOMPARE(m_page->strokeBits(), bits({ false, true, true, true, true }));
}

void tst_TavroWidget::moveWithoutPenDownIsIgnored()
{
    // A move and a release whose press the widget never handled add nothing, not even to a
    // glyph that is waiting.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 60), m_page->mapToGlobal(QPointF(60, 60)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the widget, because these events claim a left button that was never pressed
    // on it.
    QCoreApplication::sendEvent(m_page.get(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(60, 60),
                        m_page->mapToGlobal(QPointF(60, 60)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(m_page.get(), &release);
    QVERIFY(m_page->strokePoints().isEmpty());
    QVERIFY(!m_page->hasPendingGlyph());

    tap(m_page.get(), QPoint(10, 10));
    QCoreApplication::sendEvent(m_page.get(), &move);
    QCoreApplication::sendEvent(m_page.get(), &release);
    QCOMPARE(m_page->strokePoints(), QPolygon({ QPoint(10, 10), QPoint(10, 10) }));
}

void tst_TavroWidget::strokesWithinWaitFormOneGlyph()
{
    tap(m_page.get(), QPoint(20, 20));
    QVERIFY(m_page->hasPendingGlyph());
    // The next pen-down comes well within the wait: the timer stops, nothing is committed.
    penDown(m_page.get(), QPoint(40, 60));
    // The wait ends with the pen-down, so a slow second stroke is not cut off by the timer.
    QVERIFY(!m_page->hasPendingGlyph());
    penMove(m_page.get(), QPoint(41, 60));
    penUp(m_page.get(), QPoint(41, 60));
    QCOMPARE(m_document->count(), 1);

    m_page->commitPendingGlyph();
    QCOMPARE(m_document->count(), 2);
    const TavroChar committed = m_document->at(0);
    QCOMPARE(committed.points(),
             QPolygon({ QPoint(20, 20), QPoint(20, 20), QPoint(40, 60), QPoint(41, 60),
                        QPoint(41, 60) }));
    // The false in third place starts the second stroke; otherwise the glyph would have a line
    // from (20, 20) to (40, 60).
    QCOMPARE(committed.connections(), bits({ false, true, false, true, true }));
}

void tst_TavroWidget::pauseCommitsGlyph()
{
    QElapsedTimer clock;
    clock.start();
    tap(m_page.get(), QPoint(20, 20));
    QCOMPARE(m_document->count(), 1);
    // Keeps the event loop running so that the widget's timer can fire. The 5000 ms are the limit
    // for trying, not the expected wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_document->count(), 2, 5000);
    // The clock was started before the tap, so it covers the whole wait; a reading under 500 ms
    // means the commit came too soon.
    QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_page->strokePoints().isEmpty());
    QVERIFY(!m_page->hasPendingGlyph());

    // A stroke after the pause is a glyph of its own.
    tap(m_page.get(), QPoint(30, 30));
    QTRY_COMPARE_WITH_TIMEOUT(m_document->count(), 3, 5000);
    QCOMPARE(m_document->at(1).points(), QPolygon({ QPoint(30, 30), QPoint(30, 30) }));
}

void tst_TavroWidget::commitInsertsAtCursor()
{
    showPage(page({ "a", "b" }));
    // x = 1 lies past the left edge of "a", so the cursor goes in front of "b".
    m_page->setCursorAt(1, 10);
    QCOMPARE(m_page->cursorIndex(), 1);

    m_page->commitPendingGlyph(); // nothing waits: nothing happens
    QCOMPARE(m_document->count(), 3);

    penDown(m_page.get(), QPoint(50, 60));
    penMove(m_page.get(), QPoint(70, 90));
    penUp(m_page.get(), QPoint(70, 90));
    // Kept for the comparison below, because the commit empties the widget's own arrays.
    const QPolygon points = m_page->strokePoints();
    const QBitArray connections = m_page->strokeBits();
    PaintCounter paints(m_page.get());
    m_page->commitPendingGlyph();

    QCOMPARE(items(*m_document), QStringList({ "a", "g", "b", "|" }));
    const TavroChar committed = m_document->at(1);
    QCOMPARE(committed.kind(), int(TavroChar::Stroke));
    // A third of the page height in whole numbers, here 106.
    QCOMPARE(committed.referenceHeight(), 320 / 3);
    QCOMPARE(committed.points(), points);
    QCOMPARE(committed.connections(), connections);
    QCOMPARE(m_page->cursorIndex(), 2);
    QVERIFY(m_page->strokePoints().isEmpty());
    QVERIFY(m_page->strokeBits().isEmpty());
    QVERIFY(!m_page->hasPendingGlyph());
    // Read without returning to the event loop, so the commit has to paint by itself, and exactly
    // once.
    QCOMPARE(paints.count, 1);
}

void tst_TavroWidget::referenceHeightAtCommit_data()
{
    // The height at the time of the commit counts, divided by 3 and rounded down: 301 and 300 both
    // give 100. A page written at 301 and shrunk to 150 gives 50.
    QTest::addColumn<int>("writingHeight");
    QTest::addColumn<int>("commitHeight");
    QTest::addColumn<int>("referenceHeight");
    QTest::newRow("301 high") << 301 << 301 << 100;
    QTest::newRow("300 high") << 300 << 300 << 100;
    QTest::newRow("grown to 301 before the commit") << 200 << 301 << 100;
    QTest::newRow("shrunk to 150 before the commit") << 301 << 150 << 50;
}

void tst_TavroWidget::referenceHeightAtCommit()
{
    QFETCH(int, writingHeight);
    QFETCH(int, commitHeight);
    QFETCH(int, referenceHeight);
    m_page->resize(200, writingHeight);
    tap(m_page.get(), QPoint(10, 10));
    m_page->resize(200, commitHeight);
    // Makes sure the page really has the height asked for, since the expected value rests on it.
    QCOMPARE(m_page->height(), commitHeight);
    m_page->commitPendingGlyph();
    QCOMPARE(m_document->at(0).referenceHeight(), referenceHeight);
}

void tst_TavroWidget::twoLineMode_data()
{
    addTwoLineHalvesRows();
}

// Writes one stroke and presses the pen at a second place. Where the row expects it, that press
// alone commits the first glyph, without a pause, and begins the next one.
void tst_TavroWidget::twoLineMode()
{
    QFETCH(bool, twoLine);
    QFETCH(QSize, surface);
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    QFETCH(bool, finishes);
    m_page->resize(surface);
    m_page->setTwoLineMode(twoLine);
    QCOMPARE(m_page->twoLineMode(), twoLine);

    penDown(m_page.get(), first);
    penMove(m_page.get(), first + QPoint(3, 3));
    penUp(m_page.get(), first + QPoint(3, 3));
    penDown(m_page.get(), second);
    if (finishes) {
        QCOMPARE(items(*m_document), QStringList({ "g", "|" }));
        QCOMPARE(m_document->at(0).points().constFirst(), first);
        QCOMPARE(m_page->cursorIndex(), 1);
        // The new glyph starts with its own press; nothing of the committed one is left over.
        QCOMPARE(m_page->strokePoints(), QPolygon({ second }));
    } else {
        QCOMPARE(m_document->count(), 1);
        // The second press joined the same glyph: press, move and release of the first stroke make
        // three points, and the new press is the fourth.
        QCOMPARE(m_page->strokePoints().size(), 4);
    }
    QVERIFY(!m_page->hasPendingGlyph());
    penUp(m_page.get(), second);
}

void tst_TavroWidget::readOnlyTakesNoInput()
{
    TavroWidget preview(nullptr, "preview", m_document.get(), true);
    preview.setDimensions(H, H / 4, H / 4);
    preview.setTwoLineMode(true);
    preview.resize(200, 200);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // Taken before the pen events, as the reference for the area they cross.
    const QImage before = preview.grab().toImage();

    penDown(&preview, QPoint(20, 20));
    penMove(&preview, QPoint(80, 80));
    penUp(&preview, QPoint(80, 80));

    QVERIFY(preview.strokePoints().isEmpty());
    QVERIFY(!preview.hasPendingGlyph());
    QVERIFY(!preview.hasFocus());
    // 61 by 61 pixels from (20, 20) reach to (80, 80), so the whole diagonal and both its ends are
    // compared.
    QCOMPARE(preview.grab(QRect(20, 20, 61, 61)).toImage(), before.copy(20, 20, 61, 61));
    // No guide on a read-only view, even in two-line mode.
    QCOMPARE(before.pixel(100, 150), White);
}

void tst_TavroWidget::pointSelectionStoresNothing()
{
    m_page->setPointSelection(true);
    penDown(m_page.get(), QPoint(20, 100));
    penMove(m_page.get(), QPoint(80, 100));
    QVERIFY(m_page->strokePoints().isEmpty());
    // The strip starts at (20, 99), so its pixel (30, 1) is (50, 100) on the page, in the middle
    // of the drag.
    QCOMPARE(m_page->grab(QRect(20, 99, 61, 3)).toImage().pixel(30, 1), White);
    penUp(m_page.get(), QPoint(80, 100));
    QVERIFY(m_page->strokePoints().isEmpty());
    QVERIFY(!m_page->hasPendingGlyph());
    // The mode lasts for one placement; the release switches it off.
    QVERIFY(!m_page->pointSelection());
}

void tst_TavroWidget::settingsReachHiddenPages()
{
    m_page->hide();
    m_page->setTwoLineMode(true);
    m_page->setDimensions(24, 6, 3);
    QVERIFY(m_page->twoLineMode());
    QCOMPARE(m_page->charHeight(), 24);
    QCOMPARE(m_page->charSpacing(), 6);
    QCOMPARE(m_page->lineSpacing(), 3);

    // They show at the next paint.
    m_page->show();
    // Polled, because the position changes with the paint that follows show(). The first baseline
    // is then at row 26.
    QTRY_COMPARE(m_page->cursorPos(), QPoint(0, 24 + 3 - 1));
    // The page is taller than wide, 240 by 320, so the guide runs across it at row 160.
    QCOMPARE(m_page->grab().toImage().pixel(100, 160), Guide);
}

// The ink of a pen move is drawn onto the last full paint and shown from there: the page is
// not flowed again, so a change of the document that has not been repainted yet stays out
// of sight until the next repaint, which also wipes the ink.
void tst_TavroWidget::liveInkShowsWithoutReflow()
{
    // An empty page: the end marker fills x 0..7, rows 1..16. The cursor stands at x = 0.
    const QRect ink(10, 9, 21, 3);
    // Focus comes with the pen-down and must not bring a full paint that wipes the ink.
    m_page->clearFocus();
    penDown(m_page.get(), QPoint(10, 10));
    QVERIFY(m_page->hasFocus());
    QVERIFY(m_page->grab(ink).toImage().pixel(5, 1) == White); // nothing on pen-down

    // Behind the widget's back a space moves the end marker to x 12..19.
    m_document->insertAt(0, TavroChar(QStringLiteral(" ")));
    // The first move draws the line from the pen-down position. The space just inserted must not
    // show yet, as no full paint has taken place.
    penMove(m_page.get(), QPoint(30, 10));
    QCoreApplication::processEvents();

    QImage shown = m_page->grab(ink).toImage();
    // The strip starts at (10, 9), so its pixels (0, 1) and (20, 1) are the two ends of the line,
    // (10, 10) and (30, 10).
    QCOMPARE(shown.pixel(0, 1), Red);
    QCOMPARE(shown.pixel(20, 1), Red);
    // This is (15, 9) on the page. The end marker would cover it if the page had been flowed
    // again, so white shows that it was not.
    QCOMPARE(shown.pixel(5, 0), White);
    QCOMPARE(shown.pixel(5, 2), White);
    QCOMPARE(m_page->cursorPos(), QPoint(0, 17));

    // The pen-up draws nothing; the ink stays while the glyph waits.
    penUp(m_page.get(), QPoint(30, 10));
    QCoreApplication::processEvents();
    QCOMPARE(m_page->grab(ink).toImage().pixel(20, 1), Red);

    m_page->repaint();
    shown = m_page->grab(ink).toImage();
    QCOMPARE(shown.pixel(5, 0), Blue); // the moved end marker at (15, 9)
    QCOMPARE(shown.pixel(20, 1), White); // (30, 10): ink gone
    // The repaint wipes the picture of the ink, while the points of the glyph go on waiting.
    QVERIFY(m_page->hasPendingGlyph());
}

void tst_TavroWidget::fullPaintMatchesPage_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("twoLine");
    QTest::addColumn<QSize>("size");
    QTest::newRow("tall") << false << false << QSize(120, 160);
    QTest::newRow("tall, two lines") << false << true << QSize(120, 160);
    // Equal sides count as wide, so here the guide runs from top to bottom.
    QTest::newRow("square, two lines") << false << true << QSize(130, 130);
    QTest::newRow("read-only, two lines") << true << true << QSize(120, 160);
}

// Has the document paint the same page into an image, adds the guide by hand where one is
// expected, and compares the result with the widget pixel by pixel.
void tst_TavroWidget::fullPaintMatchesPage()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, twoLine);
    QFETCH(QSize, size);
    *m_document = page({ "g", "g", " ", "g", "n", "g", "g", "g", "g", "g", "g" });
    TavroWidget widget(nullptr, "page", m_document.get(), readOnly);
    widget.setDimensions(H, Spacing, LineSpacing);
    widget.setTwoLineMode(twoLine);
    widget.resize(size);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Glyphs stand at x = 0 and 20, and the space at 40 advances by 12, so the third glyph is at
    // 52. Since 50 lies past the space's left edge, the cursor goes in front of that glyph, at
    // index 3.
    widget.setCursorAt(50, 10);
    QCOMPARE(widget.cursorIndex(), 3);

    QImage expected(size, QImage::Format_RGB32);
    expected.fill(White);
    QPainter painter(&expected);
    const QPoint cursor = m_document->paintPage(&painter, 3, size.width(), H, Spacing, LineSpacing);
    if (twoLine && !readOnly) {
        painter.setPen(QColor(192, 192, 255));
        if (size.width() >= size.height()) {
            painter.drawLine(size.width() / 2, 0, size.width() / 2, size.height());
        } else {
            painter.drawLine(0, size.height() / 2, size.width(), size.height() / 2);
        }
    }
    // The painter has to let go of the image before it is compared.
    painter.end();

    // Brought to one format, so that a difference can only come from the pixels.
    QCOMPARE(widget.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
    QCOMPARE(widget.cursorPos(), cursor);
    QCOMPARE(cursor, QPoint(52, 17));
}

void tst_TavroWidget::touchWritesLikeMouse()
{
    // Registered with Qt, which deletes it with the application.
    static QPointingDevice *const touchScreen = QTest::createTouchDevice();
    // The touch sequence is sent when the temporary is destroyed at the end of the statement, so
    // press, move and release arrive as three events.
    QTest::touchEvent(m_page.get(), touchScreen).press(0, QPoint(40, 40), m_page.get());
    QTest::touchEvent(m_page.get(), touchScreen).move(0, QPoint(41, 40), m_page.get());
    QTest::touchEvent(m_page.get(), touchScreen).release(0, QPoint(41, 40), m_page.get());
    QCOMPARE(m_page->strokePoints(), QPolygon({ QPoint(40, 40), QPoint(41, 40), QPoint(41, 40) }));
    QCOMPARE(m_page->strokeBits(), bits({ false, true, true }));
    QVERIFY(m_page->hasPendingGlyph());
}

void tst_TavroWidget::tabletEventsAreLeftToMouseSynthesis()
{
    const QPointingDevice stylus(
        QStringLiteral("stylus"), 1, QInputDevice::DeviceType::Stylus,
        QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    const QPointF p(40, 40);
    QTabletEvent press(QEvent::TabletPress, &stylus, p, m_page->mapToGlobal(p), 0.5, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
    // Delivers the tablet event alone. Qt makes mouse events from ignored tablet events when they
    // come from the window system, so no point can turn up here.
    QCoreApplication::sendEvent(m_page.get(), &press);
    // Ignored, so Qt delivers the stylus as the left mouse button.
    QVERIFY(!press.isAccepted());
    QVERIFY(m_page->strokePoints().isEmpty());
}

// Once the pressed widget is hidden, Qt delivers the rest of the pen's events to nobody, so
// the hidden page ends its stroke where the pen was last seen, and its glyph waits to be
// committed to its own page. The page shown instead stays untouched.
void tst_TavroWidget::strokeEndsWhenPageIsHidden()
{
    QStackedWidget stack;
    // Owned by the stack as its children, so they need no delete.
    auto *first = new TavroWidget(&stack, "first", m_document.get(), false);
    auto *second = new TavroWidget(&stack, "second", m_document.get(), false);
    stack.addWidget(first);
    stack.addWidget(second);
    stack.resize(240, 320);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    // Events go to the window and not to a widget, so that Qt itself decides who receives them.
    // That routing is what changes once the page is hidden.
    QWindow *window = stack.windowHandle();

    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(window, QPoint(25, 20));
    QTest::mouseMove(window, QPoint(26, 20));
    // Hides the first page in the middle of its stroke.
    stack.setCurrentWidget(second);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(60, 70));

    // The move to 26 is too close to 25 to be stored as a move. It comes in as the end of the
    // stroke, as the last place the pen was seen; the release at (60, 70) leaves no trace.
    QCOMPARE(first->strokePoints(), QPolygon({ QPoint(20, 20), QPoint(25, 20), QPoint(26, 20) }));
    QCOMPARE(first->strokeBits(), bits({ false, true, true }));
    QVERIFY(first->hasPendingGlyph());
    QVERIFY(second->strokePoints().isEmpty());
    QVERIFY(!second->hasPendingGlyph());
}

void tst_TavroWidget::strokeEndsWhenPopupTakesPen()
{
    penDown(m_page.get(), QPoint(20, 20));
    penMove(m_page.get(), QPoint(30, 20));
    QVERIFY(m_page->hasFocus());

    QMenu menu;
    menu.addAction(QStringLiteral("Popup"));
    // popup() returns at once, whereas exec() would hold the test until the menu closes.
    menu.popup(m_page->mapToGlobal(QPoint(100, 100)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // The last position is stored twice, first as a move and then as the end of the stroke, just
    // as a release there would do.
    QCOMPARE(m_page->strokePoints(), QPolygon({ QPoint(20, 20), QPoint(30, 20), QPoint(30, 20) }));
    QVERIFY(m_page->hasPendingGlyph());
    menu.close();

    penUp(m_page.get(), QPoint(40, 40)); // too late: the stroke has ended
    QCOMPARE(m_page->strokePoints().size(), 3);
}

void tst_TavroWidget::strokeEndsWhenModalDialogOpens()
{
    QWindow *window = m_page->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(window, QPoint(20, 30));
    QVERIFY(m_page->hasFocus());

    QDialog dialog(m_page.get());
    // Set before show(), since changing it on a visible window has no effect.
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The blocked window gets no release from Qt.
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(20, 40));

    // The stroke ends at (20, 30), the last move before the dialog opened; the release at (20, 40)
    // is not in it.
    QCOMPARE(m_page->strokePoints(), QPolygon({ QPoint(20, 20), QPoint(20, 30), QPoint(20, 30) }));
    QCOMPARE(m_page->strokeBits(), bits({ false, true, true }));
    QVERIFY(m_page->hasPendingGlyph());
}

void tst_TavroWidget::hiddenPageIgnoresCommands()
{
    showPage(page({ "a", "n", "b" }));
    // Below and to the right of the text, so the cursor ends up in front of the end marker.
    m_page->setCursorAt(200, 300);
    QCOMPARE(m_page->cursorIndex(), 3);
    tap(m_page.get(), QPoint(50, 50));
    m_page->hide();
    // Hiding the page neither commits nor drops a glyph that waits.
    QVERIFY(m_page->hasPendingGlyph());

    // Created after hide(), to show that the four commands cause no paint either.
    PaintCounter paints(m_page.get());
    m_page->slotSpace();
    m_page->slotBS();
    m_page->slotDeleteLine();
    m_page->slotEnter();
    QCOMPARE(items(*m_document), QStringList({ "a", "n", "b", "|" }));
    QCOMPARE(m_page->cursorIndex(), 3);
    QVERIFY(m_page->hasPendingGlyph());
    QCOMPARE(m_page->strokePoints().size(), 2);
    QCOMPARE(paints.count, 0);
}

void tst_TavroWidget::commandCommitsPendingGlyphFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<int>("cursor");
    // The page holds x, then the cursor, then y.
    QTest::newRow("space") << "slotSpace" << QStringList({ "x", "g", " ", "y", "|" }) << 3;
    QTest::newRow("enter") << "slotEnter" << QStringList({ "x", "g", "n", "y", "|" }) << 3;
    // The waiting glyph counts as the character in front of the cursor, so backspace takes it and
    // leaves x alone.
    QTest::newRow("backspace discards the glyph")
        << "slotBS" << QStringList({ "x", "y", "|" }) << 1;
    // Everything from the line's start to the cursor goes, which is x and the glyph written behind
    // it.
    QTest::newRow("delete line takes the glyph too")
        << "slotDeleteLine" << QStringList({ "y", "|" }) << 0;
}

void tst_TavroWidget::commandCommitsPendingGlyphFirst()
{
    QFETCH(QString, command);
    QFETCH(QStringList, result);
    QFETCH(int, cursor);
    showPage(page({ "x", "y" }));
    m_page->setCursorAt(1, 10);
    QCOMPARE(m_page->cursorIndex(), 1);
    tap(m_page.get(), QPoint(50, 50));

    // Calls the slot by its name without parentheses. With an unknown name the call returns false
    // and the test fails here.
    QVERIFY(QMetaObject::invokeMethod(m_page.get(), command.toLatin1().constData()));
    QCOMPARE(items(*m_document), result);
    QCOMPARE(m_page->cursorIndex(), cursor);
    QVERIFY(!m_page->hasPendingGlyph());
    QVERIFY(m_page->strokePoints().isEmpty());
}

void tst_TavroWidget::deleteLine_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("cursorAfter");
    // Indices: a 0, b 1, the break 2, c 3, d 4, the end marker 5. The command deletes from the
    // cursor back to the break before it and keeps the break; right behind a break it deletes the
    // break itself. From 4 just c goes and the cursor moves to 3.
    const QStringList abcd = { "a", "b", "n", "c", "d" };
    QTest::newRow("before the end marker keeps the break")
        << abcd << 5 << QStringList({ "a", "b", "n", "|" }) << 3;
    QTest::newRow("just after the break removes the break")
        << abcd << 3 << QStringList({ "a", "b", "c", "d", "|" }) << 2;
    QTest::newRow("mid line") << abcd << 4 << QStringList({ "a", "b", "n", "d", "|" }) << 3;
    QTest::newRow("no break before the cursor")
        << abcd << 2 << QStringList({ "n", "c", "d", "|" }) << 0;
    QTest::newRow("page without breaks")
        << QStringList({ "a", "b", "c" }) << 3 << QStringList({ "|" }) << 0;
    // Nothing stands in front of the cursor, so nothing is deleted.
    QTest::newRow("at index 0") << abcd << 0 << QStringList({ "a", "b", "n", "c", "d", "|" }) << 0;
    // Lines wrapped at the width are no line ends: 14 glyphs need two lines at 240.
    QTest::newRow("across a wrapped line")
        << QStringList(14, QStringLiteral("g")) << 14 << QStringList({ "|" }) << 0;
}

void tst_TavroWidget::deleteLine()
{
    QFETCH(QStringList, before);
    QFETCH(int, cursor);
    QFETCH(QStringList, after);
    QFETCH(int, cursorAfter);
    showPage(page(before));
    // Walk to the cursor with the Right key.
    m_page->setCursorAt(0, 0);
    // Right moves by one character, also over breaks and wrapped lines, so any index is reached
    // without working out coordinates.
    for (int i = 0; i < cursor; ++i) {
        QTest::keyClick(m_page.get(), Qt::Key_Right);
    }
    QCOMPARE(m_page->cursorIndex(), cursor);

    m_page->slotDeleteLine();
    QCOMPARE(items(*m_document), after);
    QCOMPARE(m_page->cursorIndex(), cursorAfter);
}

void tst_TavroWidget::backspaceAtStartRepaints()
{
    showPage(page({ "a" }));
    m_page->setCursorAt(0, 0);
    PaintCounter paints(m_page.get());
    QTest::keyClick(m_page.get(), Qt::Key_Backspace);
    QCOMPARE(items(*m_document), QStringList({ "a", "|" }));
    QCOMPARE(m_page->cursorIndex(), 0);
    // There is nothing to delete at index 0, but the key still brings one immediate paint.
    QCOMPARE(paints.count, 1);

    QTest::keyClick(m_page.get(), Qt::Key_Right);
    QTest::keyClick(m_page.get(), Qt::Key_Backspace);
    QCOMPARE(items(*m_document), QStringList({ "|" }));
    QCOMPARE(m_page->cursorIndex(), 0);
}

void tst_TavroWidget::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<int>("cursor");
    // The page holds x, then the cursor, then y.
    QTest::newRow("space") << int(Qt::Key_Space) << 0 << QStringList({ "x", " ", "y", "|" }) << 2;
    QTest::newRow("return") << int(Qt::Key_Return) << 0 << QStringList({ "x", "n", "y", "|" }) << 2;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << QStringList({ "y", "|" }) << 0;
    // Enter on the keypad is not taken for Return, so no break is inserted.
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                  << QStringList({ "x", "y", "|" }) << 1;
    // Delete and letter keys leave both the document and the cursor as they are.
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << QStringList({ "x", "y", "|" }) << 1;
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << QStringList({ "x", "y", "|" }) << 1;
}

void tst_TavroWidget::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, result);
    QFETCH(int, cursor);
    showPage(page({ "x", "y" }));
    m_page->setCursorAt(1, 10);
    QTest::keyClick(m_page.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(items(*m_document), result);
    QCOMPARE(m_page->cursorIndex(), cursor);
}

void tst_TavroWidget::leftRightBounds()
{
    showPage(page({ "g", "g" }));
    PaintCounter paints(m_page.get());
    QTest::keyClick(m_page.get(), Qt::Key_Left);
    QCOMPARE(m_page->cursorIndex(), 0);
    // A key that cannot move the cursor any further still paints once.
    QCOMPARE(paints.count, 1);
    QTest::keyClick(m_page.get(), Qt::Key_Right);
    QTest::keyClick(m_page.get(), Qt::Key_Right);
    QCOMPARE(m_page->cursorIndex(), 2); // before the end marker
    // Two glyphs with an advance of 20 each put the end marker at x = 40.
    QCOMPARE(m_page->cursorPos(), QPoint(40, 17));
    QTest::keyClick(m_page.get(), Qt::Key_Right);
    QCOMPARE(m_page->cursorIndex(), 2);
    // One paint for each key: one Left and three times Right, the last of which had nowhere to go.
    QCOMPARE(paints.count, 4);

    // Arrow keys move the cursor under a waiting glyph, which lands at the new place.
    tap(m_page.get(), QPoint(100, 100));
    QTest::keyClick(m_page.get(), Qt::Key_Left);
    QTest::keyClick(m_page.get(), Qt::Key_Left);
    // Unlike the editing commands, the arrow keys do not commit the glyph first.
    QVERIFY(m_page->hasPendingGlyph());
    QCOMPARE(m_page->cursorIndex(), 0);
    m_page->commitPendingGlyph();
    QCOMPARE(m_document->at(0).points().constFirst(), QPoint(100, 100));
}

// Three lines at width 240: five glyphs and a break (indices 0..5), one glyph and a break
// (6, 7), five glyphs and the end marker (8..13). Glyphs stand at x = 0, 20, ..., 80.
void tst_TavroWidget::upDownAtPageEdges()
{
    showPage(page({ "g", "g", "g", "g", "g", "n", "g", "n", "g", "g", "g", "g", "g" }));
    m_page->setCursorAt(61, 10); // line 0, x = 80
    // 61 is past the left edge of the glyph at 60, so the cursor goes in front of the next one, at
    // 80.
    QCOMPARE(m_page->cursorIndex(), 4);
    QTest::keyClick(m_page.get(), Qt::Key_Up);
    // Up on the first line does not stay put but goes to the start of the page.
    QCOMPARE(m_page->cursorIndex(), 0);
    QCOMPARE(m_page->cursorPos(), QPoint(0, 17)); // at index 0 the real position stays

    m_page->setCursorAt(21, 50); // line 2, x = 40
    QCOMPARE(m_page->cursorIndex(), 10);
    QTest::keyClick(m_page.get(), Qt::Key_Down);
    // Down on the last line goes to the end marker. It stands at x = 100, yet the position
    // reported keeps the column 40 the cursor came from.
    QCOMPARE(m_page->cursorIndex(), 13);
    QCOMPARE(m_page->cursorPos(), QPoint(40, 53));
}

void tst_TavroWidget::goalColumnSurvivesShortLine()
{
    showPage(page({ "g", "g", "g", "g", "g", "n", "g", "n", "g", "g", "g", "g", "g" }));
    m_page->setCursorAt(61, 50);
    QCOMPARE(m_page->cursorIndex(), 12);
    QCOMPARE(m_page->cursorPos(), QPoint(80, 53));

    // Into the short line: the cursor lands on its break, the goal column stays at 80.
    QTest::keyClick(m_page.get(), Qt::Key_Up);
    QCOMPARE(m_page->cursorIndex(), 7);
    QCOMPARE(m_page->cursorPos(), QPoint(80, 35));
    // And on into the long line above at that column, not at the break's x = 20.
    QTest::keyClick(m_page.get(), Qt::Key_Up);
    QCOMPARE(m_page->cursorIndex(), 4);
    QTest::keyClick(m_page.get(), Qt::Key_Down);
    QTest::keyClick(m_page.get(), Qt::Key_Down);
    // The way down crosses the short line as well and still comes back to x = 80.
    QCOMPARE(m_page->cursorIndex(), 12);

    // Any other repaint gives back the real position.
    QTest::keyClick(m_page.get(), Qt::Key_Up);
    QCOMPARE(m_page->cursorPos(), QPoint(80, 35));
    m_page->repaint();
    QCOMPARE(m_page->cursorPos(), QPoint(20, 35));
    QTest::keyClick(m_page.get(), Qt::Key_Up);
    // The repaint gave up column 80, so Up now starts from x = 20 and reaches the second glyph of
    // the first line.
    QCOMPARE(m_page->cursorIndex(), 1);
}

void tst_TavroWidget::pointSelectionPlacesCursorAtRelease()
{
    showPage(page({ "g", "g", "g", "n", "g", "g" }));
    QSignalSpy selected(m_page.get(), &TavroWidget::pointSelected);

    // A glyph waits while the cursor is placed; it lands at the new cursor.
    tap(m_page.get(), QPoint(150, 150));
    m_page->setPointSelection(true);
    penDown(m_page.get(), QPoint(41, 10)); // would give index 3
    penMove(m_page.get(), QPoint(21, 30));
    QCOMPARE(selected.count(), 0);
    penUp(m_page.get(), QPoint(11, 30)); // line 1, x = 11: index 5
    QCOMPARE(m_page->cursorIndex(), 5);
    QCOMPARE(selected.count(), 1);
    QVERIFY(!m_page->pointSelection());
    // Placing the cursor neither commits the waiting glyph nor adds the pen's path to it.
    QVERIFY(m_page->hasPendingGlyph());

    m_page->commitPendingGlyph();
    QCOMPARE(items(*m_document), QStringList({ "g", "g", "g", "n", "g", "g", "g", "|" }));
    QCOMPARE(m_document->at(5).points().constFirst(), QPoint(150, 150));
    // The cursor follows the inserted glyph, so the next one written would come right after it.
    QCOMPARE(m_page->cursorIndex(), 6);

    // The next release writes again.
    tap(m_page.get(), QPoint(60, 60));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(m_page->strokePoints().size(), 2);
}

// Widgets need a QApplication, which this macro creates because the Qt Widgets headers are
// included.
QTEST_MAIN(tst_TavroWidget)
#include "tst_tavrowidget.moc"
