// The real tavro on an X11 desktop (Xvfb and a window manager): the keys the README gives
// for Undo and Redo, typed with the X test extension's keyboard into the focused window.
// X11's own Redo keys lack Ctrl+Y, which offscreen tests cannot show.

#include "pagestore.h"
#include "tavrodocument.h"
#include "xvfbtesting.h"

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

private:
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
}

void tst_X11Keys::undoAndRedoKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(int, spaces);
    QTemporaryDir home;
    QVERIFY(home.isValid());

    QProcess program;
    QProcessEnvironment environment = m_desktop.environment();
    environment.insert(QStringLiteral("HOME"), home.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TAVRO_PATH), QStringList());
    QVERIFY(program.waitForStarted(10000));
    const auto stop = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });
    const QString window = m_desktop.waitForWindow(QStringLiteral("^Tavro"));
    QVERIFY2(!window.isEmpty(), "the window never showed");
    QVERIFY(m_desktop.activate(window));

    // Typed to whatever has the focus, as a user types; Ctrl+Q quits, saving the page.
    QStringList typed { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"),
                        QStringLiteral("space"), QStringLiteral("space") };
    typed << keys << QStringLiteral("ctrl+q");
    QVERIFY(m_desktop.xdotool(typed));
    QVERIFY2(program.waitForFinished(10000), "Ctrl+Q did not quit");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);

    TavroDocument page;
    const PageStore store(home.path());
    QCOMPARE(PageStore::loadFile(store.pagePath(0), page).status, PageReadResult::Complete);
    int written = 0;
    for (const TavroChar &c : page.characters()) {
        written += c.kind() == TavroChar::Text && c.text() == QLatin1String(" ") ? 1 : 0;
    }
    QCOMPARE(written, spaces);
    QCOMPARE(page.count(), spaces + 1);
}

QTEST_GUILESS_MAIN(tst_X11Keys)
#include "tst_x11keys.moc"
