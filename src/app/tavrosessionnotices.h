#ifndef TAVROSESSIONNOTICES_H
#define TAVROSESSIONNOTICES_H

#include <QObject>
#include <QString>

#include <functional>

class PageSession;
class TavroPageBoxes;
class TavroStatus;
class QWidget;

// What the page session finds out on its own, told to the user: a page file that could not
// be read whole, another program's version kept beside a page, a page read again after
// another program changed it, and the page folder moved away, which asks until the user
// has decided (try again, or save the pages elsewhere).
class TavroSessionNotices : public QObject
{
    Q_OBJECT

public:
    // Picks the folder that "Save Elsewhere" writes the pages into; empty for none.
    using FolderPicker = std::function<QString()>;

    TavroSessionNotices(QWidget *window, PageSession *session, TavroPageBoxes &boxes,
                        TavroStatus *status);

    // A file dialog unless set (tests set it).
    void setFolderPicker(FolderPicker picker) { m_folderPicker = std::move(picker); }

private:
    void decideOnMovedFolder(const QString &reason);
    QString pickFolder() const;

    QWidget *const m_window;
    PageSession *const m_session;
    TavroPageBoxes &m_boxes;
    TavroStatus *const m_status;
    FolderPicker m_folderPicker;
    bool m_deciding = false;
};

#endif // TAVROSESSIONNOTICES_H
