#ifndef TAVROWRITINGSIZE_H
#define TAVROWRITINGSIZE_H

#include <QObject>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QWidget;
QT_END_NAMESPACE

class TavroTabWidget;

// "Writing Size": the reference height new glyphs are scaled against. A third of the page
// (the surface's height as it is when a glyph is committed) by default, or a fixed height
// in pixels that does not follow the window, kept in the settings file between runs.
// Glyphs already written keep the heights they were given.
class TavroWritingSize : public QObject
{
    Q_OBJECT

public:
    // The fixed heights the setting takes; 0 is a third of the page.
    static constexpr int ThirdOfThePage = 0;
    static constexpr int MinimumHeight = 8;
    static constexpr int MaximumHeight = 2000;

    // The entry belongs to window; the pages are the tabs' widgets.
    TavroWritingSize(QWidget *window, TavroTabWidget *pages);

    QAction *action() const { return m_action; }
    void addTo(QMenu *menu);

    // The setting in force: ThirdOfThePage or a fixed height.
    int height() const { return m_height; }
    // Gives every page the height and keeps it in the settings file; false when the file
    // could not be written (the pages follow it all the same).
    bool setHeight(int height);
    // Whether the pages show the band of the height while the pen is down (they do unless
    // turned off); kept in the settings file as the height is.
    bool showsGuide() const { return m_guide; }
    bool setGuideShown(bool on);
    // Gives one page the height and the guide in force (a page just made).
    void applyTo(QWidget *page) const;

    // The setting as the settings file holds it; ThirdOfThePage for none, for anything
    // that is not a height in range, and for a file that is no regular file.
    static int load();
    static bool save(int height);
    // The guide's setting; shown for none and for anything that is not a truth value.
    static bool loadGuide();
    static bool saveGuide(bool on);

    // Asks for the setting in a dialog and takes the answer.
    void choose();

private:
    QWidget *m_window;
    TavroTabWidget *m_pages;
    QAction *m_action = nullptr;
    int m_height = ThirdOfThePage;
    bool m_guide = true;
};

#endif // TAVROWRITINGSIZE_H
