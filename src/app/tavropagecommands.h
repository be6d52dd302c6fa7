#ifndef TAVROPAGECOMMANDS_H
#define TAVROPAGECOMMANDS_H

class PageSession;
class TavroPageBoxes;
class TavroWidget;

// "Del Page", "Clear Page" and closing the window, as the user is asked about them: each
// commits the glyph still waiting on the page, asks first where the step loses something,
// has the session do it and says so when it fails.
class TavroPageCommands
{
public:
    TavroPageCommands(PageSession *session, TavroPageBoxes &boxes)
        : m_session(session)
        , m_boxes(boxes)
    {
    }

    void deletePage(TavroWidget *page) const;
    void clearPage(TavroWidget *page) const;
    // Saves the page shown if it has changes; true when the window may close.
    bool mayClose(TavroWidget *page) const;

private:
    PageSession *const m_session;
    TavroPageBoxes &m_boxes;
};

#endif // TAVROPAGECOMMANDS_H
