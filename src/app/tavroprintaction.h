#ifndef TAVROPRINTACTION_H
#define TAVROPRINTACTION_H

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QPrinter;
class QWidget;
QT_END_NAMESPACE

class PageSession;
class TavroWidget;

// "Print…": the page shown or every page on the printer the print dialog chooses, laid out
// on its paper as "Export PDF…" lays them out (A4, or Letter when the printer has Letter
// paper), at the shown page's character height in points, with ruled lines and the view's
// options. Pages whose files cannot be read are left out only when the user agrees.
class TavroPrintAction
{
public:
    enum Range {
        ShownPage,
        EveryPage,
    };

    TavroPrintAction(QWidget *window, PageSession *session)
        : m_window(window)
        , m_session(session)
    {
    }

    // Asks for the printer, its paper and the range ("Current Page" or all) in the print
    // dialog, then prints.
    void print(TavroWidget *page) const;
    // Prints on this printer, without a dialog; false when nothing was printed (declined, or
    // failed after a box that says why).
    bool printOn(QPrinter &printer, TavroWidget *page, Range range) const;

private:
    QWidget *m_window;
    PageSession *m_session;
};

#endif // TAVROPRINTACTION_H
