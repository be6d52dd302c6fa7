// The real tavro on an X11 desktop (Xvfb and a window manager): the keys the README gives
// for Undo and Redo, typed with the X test extension's keyboard into the focused window.
// X11's own Redo keys lack Ctrl+Y, which offscreen tests cannot show. The keyboard is the
// page's again once a menu or a dialog has closed, however it was opened. And the clipboard
// between two running programs on two page folders, which one test process cannot show.

#include "pagefile.h"
#include "pagestore.h"
#include "tavrodocument.h"
#include "testbuilders.h"
#include "xvfbtesting.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

class tst_X11Keys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void undoAndRedoKeys_data();
    void undoAndRedoKeys();
    void keysGoBackToThePage_data();
    void keysGoBackToThePage();

    void copyAndPasteBetweenTwoPrograms();

private:
    // Starts tavro on a fresh home, runs the xdotool commands on its window, each with
    // "%1" as the window's id, then quits with Ctrl+Q; the spaces page 0 holds then, or -1.
    int spacesAfter(const QList<QStringList> &commands);
    // Starts tavro on the desktop with the given HOME and activates its window; the window's
    // id, or empty when it never showed.
    QString startTavro(QProcess &program, const QString &home);

    XvfbDesktop m_desktop;
};

void tst_X11Keys::initTestCase()
{
    const QStringList missing = XvfbDesktop::missingTools();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 missing: run scripts/install-deps.sh")
                            .arg(missing.join(QStringLiteral(", ")))));
    QVERIFY2(m_desktop.start(), "Xvfb or openbox did not start");
}

void tst_X11Keys::undoAndRedoKeys_data()
{
    // xdotool's key names, typed after two spaces; then the spaces left on the page.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("spaces");

    QTest::newRow("Ctrl+Z") << QStringList { QStringLiteral("ctrl+z") } << 1;
    QTest::newRow("Ctrl+Z, Ctrl+Y")
        << QStringList { QStringLiteral("ctrl+z"), QStringLiteral("ctrl+y") } << 2;
    QTest::newRow("Ctrl+Z, Ctrl+Shift+Z")
        << QStringList { QStringLiteral("ctrl+z"), QStringLiteral("ctrl+shift+z") } << 2;
    QTest::newRow("Ctrl+Z twice, Ctrl+Y")
        << QStringList { QStringLiteral("ctrl+z"), QStringLiteral("ctrl+z"),
                         QStringLiteral("ctrl+y") }
        << 1;
    // The "Edit" menu from the keyboard: Alt+E opens it on "Undo", Return takes it.
    QTest::newRow("Alt+E, Return")
        << QStringList { QStringLiteral("alt+e"), QStringLiteral("Return") } << 1;
}

void tst_X11Keys::undoAndRedoKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(int, spaces);
    QStringList typed { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"),
                        QStringLiteral("space"), QStringLiteral("space") };
    QCOMPARE(spacesAfter({ typed + keys }), spaces);
}

void tst_X11Keys::keysGoBackToThePage_data()
{
    // What opens and closes a menu or a dialog, as xdotool commands on the window; then a
    // Space, which must write on the page.
    QTest::addColumn<QList<QStringList>>("commands");

    const auto keys = [](const QStringList &names) {
        return QStringList { QStringLiteral("key"), QStringLiteral("--delay"),
                             QStringLiteral("400") }
        + names;
    };
    // "Menu" sits at the top left of the window, first in the menu bar.
    const QList<QStringList> clickMenu { { QStringLiteral("mousemove"), QStringLiteral("--window"),
                                           QStringLiteral("%1"), QStringLiteral("20"),
                                           QStringLiteral("12") },
                                         { QStringLiteral("click"), QStringLiteral("1") },
                                         { QStringLiteral("sleep"), QStringLiteral("0.5") } };
    QTest::newRow("Menu clicked, Escape")
        << (clickMenu + QList<QStringList> { keys({ "Escape" }) });
    QTest::newRow("Alt+M, Escape") << QList<QStringList> { keys({ "alt+m", "Escape" }) };
    QTest::newRow("Alt+E, Escape") << QList<QStringList> { keys({ "alt+e", "Escape" }) };
    QTest::newRow("Alt+H, Escape") << QList<QStringList> { keys({ "alt+h", "Escape" }) };
    QTest::newRow("Alt+M, Right, Escape")
        << QList<QStringList> { keys({ "alt+m", "Right", "Escape" }) };
    QTest::newRow("shortcuts, Escape") << QList<QStringList> { keys({ "F1", "Escape" }) };
    QTest::newRow("memo, Escape") << QList<QStringList> { keys({ "ctrl+m", "Escape" }) };
}

void tst_X11Keys::keysGoBackToThePage()
{
    QFETCH(QList<QStringList>, commands);
    commands << QStringList { QStringLiteral("key"), QStringLiteral("--delay"),
                              QStringLiteral("300"), QStringLiteral("space") };
    QCOMPARE(spacesAfter(commands), 1);
}

int tst_X11Keys::spacesAfter(const QList<QStringList> &commands)
{
    QTemporaryDir home;
    if (!home.isValid()) {
        return -1;
    }

    QProcess program;
    QProcessEnvironment environment = m_desktop.environment();
    environment.insert(QStringLiteral("HOME"), home.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TAVRO_PATH), QStringList());
    if (!program.waitForStarted(10000)) {
        qWarning("tavro did not start");
        return -1;
    }
    const auto stop = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });
    const QString window = m_desktop.waitForWindow(QStringLiteral("^Tavro"));
    if (window.isEmpty() || !m_desktop.activate(window)) {
        qWarning("the window never showed or took the focus");
        return -1;
    }

    // Typed to whatever has the focus, as a user types; Ctrl+Q quits, saving the page.
    for (QStringList command : commands) {
        command.replaceInStrings(QStringLiteral("%1"), window);
        if (!m_desktop.xdotool(command)) {
            return -1;
        }
    }
    if (!m_desktop.xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+q") })
        || !program.waitForFinished(10000) || program.exitStatus() != QProcess::NormalExit) {
        qWarning("Ctrl+Q did not quit");
        return -1;
    }

    TavroDocument page;
    const PageStore store(home.path());
    if (PageStore::loadFile(store.pagePath(0), page).status != PageReadResult::Complete) {
        return -1;
    }
    int written = 0;
    for (const TavroChar &c : page.characters()) {
        written += c.kind() == TavroChar::Text && c.text() == QLatin1String(" ") ? 1 : 0;
    }
    // Nothing but spaces and the end marker.
    return page.count() == written + 1 ? written : -1;
}

QString tst_X11Keys::startTavro(QProcess &program, const QString &home)
{
    QProcessEnvironment environment = m_desktop.environment();
    environment.insert(QStringLiteral("HOME"), home);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TAVRO_PATH), QStringList());
    if (!program.waitForStarted(10000)) {
        return QString();
    }
    // The program's own window: another Tavro may be showing one with the same title.
    QString windows;
    if (!m_desktop.xdotool({ QStringLiteral("search"), QStringLiteral("--sync"),
                             QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                             QString::number(program.processId()) },
                           &windows)) {
        return QString();
    }
    const QString window = windows.section(QLatin1Char('\n'), 0, 0);
    return !window.isEmpty() && m_desktop.activate(window) ? window : QString();
}

// The first program selects its page and copies it; the second, on a folder of its own,
// pastes at its end while the first still holds the clipboard, and both quit with Ctrl+Q.
void tst_X11Keys::copyAndPasteBetweenTwoPrograms()
{
    QTemporaryDir firstHome;
    QTemporaryDir secondHome;
    QVERIFY(firstHome.isValid() && secondHome.isValid());
    const PageStore first(firstHome.path());
    const PageStore second(secondHome.path());
    const TavroChar ink = strokeGlyph(16, QPolygon({ QPoint(0, 0), QPoint(9, 15), QPoint(3, 2) }));
    QVERIFY(QDir().mkpath(first.pageFolder()) && QDir().mkpath(second.pageFolder()));
    QVERIFY(savePageFile(pageOf({ TavroChar("a"), ink, TavroChar(" ") }), first.pagePath(0)));
    QVERIFY(savePageFile(textPage({ "x" }), second.pagePath(0)));

    QProcess copying;
    QProcess pasting;
    const auto stop = qScopeGuard([&] {
        for (QProcess *program : { &pasting, &copying }) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished();
            }
        }
    });
    const QString copyingWindow = startTavro(copying, firstHome.path());
    QVERIFY2(!copyingWindow.isEmpty(), "the first window never showed");
    QVERIFY(
        m_desktop.xdotool({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"),
                            QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c") }));
    QVERIFY2(!startTavro(pasting, secondHome.path()).isEmpty(), "the second window never showed");
    QVERIFY(m_desktop.xdotool({ QStringLiteral("key"), QStringLiteral("--delay"),
                                QStringLiteral("150"), QStringLiteral("ctrl+End"),
                                QStringLiteral("ctrl+v"), QStringLiteral("ctrl+q") }));
    QVERIFY2(pasting.waitForFinished(10000), "Ctrl+Q did not quit the second program");
    QVERIFY(m_desktop.activate(copyingWindow));
    QVERIFY(m_desktop.xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+q") }));
    QVERIFY2(copying.waitForFinished(10000), "Ctrl+Q did not quit the first program");

    // The glyph came over whole; the first page is as it was.
    const QString expectedPath = secondHome.filePath(QStringLiteral("expected.tavro"));
    QVERIFY(savePageFile(pageOf({ TavroChar("x"), TavroChar("a"), ink, TavroChar(" ") }),
                         expectedPath));
    QFile expected(expectedPath);
    QFile pasted(second.pagePath(0));
    QVERIFY(expected.open(QIODevice::ReadOnly) && pasted.open(QIODevice::ReadOnly));
    QCOMPARE(pasted.readAll(), expected.readAll());
    TavroDocument copied;
    QCOMPARE(PageStore::loadFile(first.pagePath(0), copied).status, PageReadResult::Complete);
    QCOMPARE(texts(copied), QStringList({ "a", "<stroke>", " ", "" }));
}

QTEST_GUILESS_MAIN(tst_X11Keys)
#include "tst_x11keys.moc"
