#ifndef TAVROVIEWOPTIONS_H
#define TAVROVIEWOPTIONS_H

#include "pageoptions.h"

#include <QObject>

QT_BEGIN_NAMESPACE
class QAction;
class QMenuBar;
QT_END_NAMESPACE

// The "View" menu's two options, "Wrap Whole Words" and "Smooth Ink": checkable entries,
// both off until the user turns them on, kept in the settings file (see TavroSession) the
// moment they change, so a window opened later on the same home starts with them.
class TavroViewOptions : public QObject
{
    Q_OBJECT

public:
    // The options as the settings file keeps them.
    explicit TavroViewOptions(QObject *parent);

    // A "View" menu at the end of the menu bar, holding the two entries.
    void addMenu(QMenuBar *menuBar);

    PageOptions options() const;
    QAction *wrapWholeWordsAction() const { return m_wrapWholeWords; }
    QAction *smoothInkAction() const { return m_smoothInk; }

signals:
    // Either entry was toggled.
    void optionsChanged(const PageOptions &options);

private:
    QAction *makeOption(const QString &text, const char *objectName, bool on);
    void save() const;

    QAction *m_wrapWholeWords = nullptr;
    QAction *m_smoothInk = nullptr;
};

#endif // TAVROVIEWOPTIONS_H
