#ifndef WINDOWTESTING_H
#define WINDOWTESTING_H

// Helpers for the tests that drive the main window: page and memo files in the temporary
// HOME, ink written with the mouse, and answers to the window's message boxes.

#include "pagefile.h"
#include "tavro.h"
#include "tavrochar.h"
#include "tavrodocument.h"
#include "tavromemo.h"
#include "tavropaths.h"
#include "tavrowidget.h"
#include "testbuilders.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace windowtesting {

// A fresh, empty HOME for one test: a temporary folder, set as HOME while the test runs.
class TemporaryHome : public QTemporaryDir
{
public:
    TemporaryHome() { qputenv("HOME", QFile::encodeName(path())); }
};

// Runs action on the first modal widget of type T to show up, from inside its event loop.
// The timer that watches for it is a child of owner, so one that found nothing dies with it.
template<typename T>
void whenModal(QObject *owner, std::function<void(T *)> action)
{
    auto *timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (auto *widget = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(widget);
        }
    });
    timer->start(5);
}

// Opens the memo of the window's current page, runs action on the dialog while it is up, and
// closes it with Escape; the watcher for the dialog is a child of owner.
inline void runMemoDialog(Tavro &window, QObject *owner,
                          const std::function<void(TavroMemo *)> &action)
{
    bool ran = false;
    whenModal<TavroMemo>(owner, [&ran, action](TavroMemo *memo) {
        ran = true;
        action(memo);
        QTest::keyClick(memo->editor(), Qt::Key_Escape);
    });
    window.slotMemo();
    QVERIFY(ran);
    QVERIFY(!QApplication::activeModalWidget());
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a file, making its folder first.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QStringList tabLabels(const Tavro &window)
{
    QStringList labels;
    for (int i = 0; i < window.tabs()->count(); ++i) {
        labels << window.tabs()->tabText(i);
    }
    return labels;
}

inline TavroWidget *page(const Tavro &window, int index)
{
    return qobject_cast<TavroWidget *>(window.tabs()->widget(index));
}

inline QAction *menuAction(const Tavro &window, const QString &text)
{
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// The tool button with the given icon name ("tavro/space").
inline QToolButton *button(const Tavro &window, const char *iconName)
{
    return window.findChild<QToolButton *>(QLatin1String(iconName));
}

// Page n's file holding Text characters with the given texts, then the end marker.
inline bool writePage(int n, const QStringList &characters)
{
    QDir().mkpath(pageFolder());
    return savePageFile(textPage(characters), pagePath(n));
}

// The texts of page n's file, or {"<missing>"} when there is none.
inline QStringList pageTexts(int n)
{
    if (!QFile::exists(pagePath(n))) {
        return { QStringLiteral("<missing>") };
    }
    TavroDocument document;
    loadPageFile(document, pagePath(n));
    return texts(document);
}

inline void writeMemo(int n, const QByteArray &text)
{
    QDir().mkpath(memoFolder());
    QFile file(memoPath(n));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The content of memo n, or "<missing>".
inline QByteArray memoText(int n)
{
    QFile file(memoPath(n));
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArrayLiteral("<missing>");
    }
    return file.readAll();
}

// One stroke from `from` to `to` with the mouse, leaving a glyph that waits for its timer.
inline void writeStroke(QWidget *page, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, from);
    const QPoint middle = (from + to) / 2;
    for (const QPoint &p : { middle, to }) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), page->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page, &move);
    }
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, to);
}

// Answers the next modal message boxes the moment they open, one answer per box in turn,
// from a timer that keeps looking for them, and remembers what each box said.
class BoxAnswer : public QObject
{
public:
    enum Answer { Ok, Cancel, Escape, CloseWindow };

    explicit BoxAnswer(Answer answer)
        : BoxAnswer(QList<Answer> { answer })
    {
    }

    explicit BoxAnswer(const QList<Answer> &answers)
        : m_answers(answers)
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswer::look);
        m_timer.start(5);
    }

    // Every answer has been given.
    bool answered() const { return m_count == m_answers.size(); }
    int count() const { return m_count; }
    // What the first box said.
    QString caption() const { return m_captions.value(0); }
    QString text() const { return m_texts.value(0); }
    QMessageBox::Icon icon() const { return m_icons.value(0, QMessageBox::NoIcon); }
    QMessageBox::StandardButtons buttons() const { return m_buttons.value(0); }
    // What every box answered so far said.
    QStringList texts() const { return m_texts; }
    QList<QMessageBox::Icon> icons() const { return m_icons; }

private:
    void look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_lastBox || answered()) {
            return;
        }
        m_lastBox = box;
        m_captions << box->windowTitle();
        m_texts << box->text();
        m_icons << box->icon();
        m_buttons << box->standardButtons();
        const Answer answer = m_answers.at(m_count);
        ++m_count;
        if (answered()) {
            m_timer.stop();
        }
        switch (answer) {
        case Ok:
            box->button(QMessageBox::Ok)->click();
            break;
        case Cancel:
            box->button(QMessageBox::Cancel)->click();
            break;
        case Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case CloseWindow:
            box->close();
            break;
        }
    }

    QList<Answer> m_answers;
    QTimer m_timer;
    int m_count = 0;
    QPointer<QMessageBox> m_lastBox;
    QStringList m_captions;
    QStringList m_texts;
    QList<QMessageBox::Icon> m_icons;
    QList<QMessageBox::StandardButtons> m_buttons;
};

} // namespace windowtesting

#endif // WINDOWTESTING_H
