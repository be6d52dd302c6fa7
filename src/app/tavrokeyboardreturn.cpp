#include "tavrokeyboardreturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TavroKeyboardReturn::TavroKeyboardReturn(QWidget *window, std::function<QWidget *()> page)
    : QObject(window)
    , m_window(window)
    , m_page(std::move(page))
{
    // Menus and dialogs are windows of their own, made and dropped at any time (a box is
    // made for one question); the application sees each of them hide.
    qApp->installEventFilter(this);
}

bool TavroKeyboardReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        const auto *widget = static_cast<QWidget *>(watched);
        const bool popupOrDialog = widget->windowType() == Qt::Popup
            || widget->windowType() == Qt::Dialog || widget->windowType() == Qt::Sheet;
        if (widget->isWindow() && popupOrDialog && widget->parentWidget()
            && widget->parentWidget()->window() == m_window) {
            // After the hide has run its course: Escape in a menu hands the keyboard to
            // the menu bar only once the menu is gone.
            QTimer::singleShot(0, this, &TavroKeyboardReturn::returnKeyboard);
        }
    }
    return QObject::eventFilter(watched, event);
}

void TavroKeyboardReturn::returnKeyboard()
{
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
        return;
    }
    QWidget *const page = m_page();
    if (page && page->isVisible() && page->focusPolicy() != Qt::NoFocus) {
        // The menu bar leaves its keyboard mode as it loses the focus.
        page->setFocus(Qt::OtherFocusReason);
    }
}
