#ifndef TAVROMEMOACTION_H
#define TAVROMEMOACTION_H

#include "tavromemo.h"

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

class TavroDocument;
class TavroWidget;

// "Memo": the memo dialog of the page shown, over a preview of the page in memory.
class TavroMemoAction
{
public:
    explicit TavroMemoAction(QWidget *window)
        : m_window(window)
    {
    }

    // How soon the dialogs it opens write their memo.
    void setTiming(TavroMemo::Timing timing) { m_timing = timing; }
    TavroMemo::Timing timing() const { return m_timing; }

    // Runs the dialog for page, whose characters document holds, until it closes; with a
    // readOnlyReason the memo is shown and never written.
    void run(TavroWidget *page, TavroDocument *document,
             const QString &readOnlyReason = QString()) const;

private:
    QWidget *m_window;
    TavroMemo::Timing m_timing;
};

#endif // TAVROMEMOACTION_H
