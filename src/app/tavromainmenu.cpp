#include "tavromainmenu.h"

#include "qpemenubar.h"
#include "qpetoolbar.h"
#include "tavro.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

QMenuBar *TavroMainMenu::addMenuBar(Tavro *window)
{
    // Tool bars are fixed in place; Qt sets this per tool bar, so each one is made not
    // movable right after it is created.
    auto *menuToolBar = new QPEToolBar(window);
    menuToolBar->setMovable(false);
    menuToolBar->setHorizontalStretchable(true);
    auto *menuBar = new QPEMenuBar(menuToolBar);
    menuToolBar->addWidget(menuBar);
    window->addToolBarBreak();
    // Alt+M opens it from the keyboard.
    menuBar->addMenu(new QMenu(QStringLiteral("&Menu"), window));
    return menuBar;
}

QActionGroup *TavroMainMenu::build(Tavro *window, QMenu *menu)
{
    // Every entry has a key, shown in the menu; the platform's standard key comes first
    // where there is one. Keys the page takes (Space, Backspace, Return, the arrows,
    // PageUp, PageDown, Ctrl+Home, Ctrl+End) are left to it.
    const auto add = [window, menu](const QString &text, void (Tavro::*slot)(),
                                    const char *objectName, const QList<QKeySequence> &keys) {
        auto *action = new QAction(text, window);
        action->setObjectName(QLatin1String(objectName));
        action->setShortcuts(keys);
        menu->addAction(action);
        QObject::connect(action, &QAction::triggered, window, slot);
    };
    add(QStringLiteral("New Page"), &Tavro::slotNewPage, "newPageAction",
        QKeySequence::keyBindings(QKeySequence::AddTab)
            + QKeySequence::keyBindings(QKeySequence::New));
    // The two keys that destroy a page need three fingers, and the box asks first anyway.
    add(QStringLiteral("Del Page"), &Tavro::slotDeletePage, "deletePageAction",
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D) });
    add(QStringLiteral("Clear Page"), &Tavro::slotClear, "clearPageAction",
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete) });
    menu->addSeparator();
    QActionGroup *const sizes = addSizeMenu(window, menu);
    add(QStringLiteral("Export PNG"), &Tavro::slotPng, "exportPngAction",
        { QKeySequence(Qt::CTRL | Qt::Key_E) });
    add(QStringLiteral("Memo"), &Tavro::slotMemo, "memoAction",
        { QKeySequence(Qt::CTRL | Qt::Key_M) });
    menu->addSeparator();
    // Every page in one file, beside the design's one-page picture.
    add(QStringLiteral("Export PDF…"), &Tavro::slotPdf, "exportPdfAction",
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E) });
    add(QStringLiteral("Print…"), &Tavro::slotPrint, "printAction",
        QKeySequence::keyBindings(QKeySequence::Print));
    menu->addSeparator();
    add(QStringLiteral("Next Page"), &Tavro::slotNextPage, "nextPageAction",
        QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_PageDown) }
            + QKeySequence::keyBindings(QKeySequence::NextChild));
    add(QStringLiteral("Previous Page"), &Tavro::slotPreviousPage, "previousPageAction",
        QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_PageUp) }
            + QKeySequence::keyBindings(QKeySequence::PreviousChild));
    menu->addSeparator();
    // Closing goes through closeEvent(), as the frame's close button does. Platforms without
    // a standard key for it (Qt's offscreen one) get the usual one.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (quitKeys.isEmpty()) {
        quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    }
    auto *quit = new QAction(QStringLiteral("Quit"), window);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcuts(quitKeys);
    quit->setMenuRole(QAction::QuitRole);
    menu->addAction(quit);
    QObject::connect(quit, &QAction::triggered, window, &QWidget::close);
    return sizes;
}

QActionGroup *TavroMainMenu::addSizeMenu(Tavro *window, QMenu *menu)
{
    auto *sizeMenu = new QMenu(QStringLiteral("Size"), window);
    menu->addMenu(sizeMenu);
    auto *sizes = new QActionGroup(window);
    sizes->setExclusive(true);
    // Ctrl+1 for the smallest size to Ctrl+5 for the largest.
    int sizeKey = Qt::Key_1;
    for (const char *size : { "12", "16", "24", "32", "48" }) {
        auto *action = new QAction(QString::fromLatin1(size), sizes);
        action->setObjectName(QStringLiteral("size%1Action").arg(QLatin1String(size)));
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(sizeKey++)));
        action->setCheckable(true);
        action->setChecked(qstrcmp(size, "16") == 0);
    }
    sizeMenu->addActions(sizes->actions());
    // The mark follows the current page, so every choice is the page's new size; choosing
    // the marked entry gives the page the size it has.
    QObject::connect(sizes, &QActionGroup::triggered, window, &Tavro::slotSizeSelected);
    return sizes;
}
