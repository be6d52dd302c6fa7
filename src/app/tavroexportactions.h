#ifndef TAVROEXPORTACTIONS_H
#define TAVROEXPORTACTIONS_H

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

class PageSession;
class TavroStatus;
class TavroWidget;

// "Export PNG" and "Export PDF…": the page shown as one image, or every page as one PDF,
// drawn by the same writers as tavro-export's, with the PDF's pages gathered as it gathers
// them, each set and drawn with the view's options. Asks for width and character height (and
// for the PDF the paper, the locale's by default, and the ruled lines), tells what went wrong
// and why.
class TavroExportActions
{
public:
    TavroExportActions(QWidget *window, PageSession *session, TavroStatus *status)
        : m_window(window)
        , m_session(session)
        , m_status(status)
    {
    }

    // The page shown (its glyph waiting for its timer included) to the image file.
    void exportPng(TavroWidget *page) const;
    // Every page, in order, into one PDF file that a file dialog names. A page whose file
    // cannot be read is left out only when the user agrees.
    void exportPdf(TavroWidget *page) const;

private:
    QWidget *m_window;
    PageSession *m_session;
    TavroStatus *m_status;
};

#endif // TAVROEXPORTACTIONS_H
