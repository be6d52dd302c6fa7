/*
 * Holds the writing height and the guide switch, and carries them between the settings file, the
 * dialog and the pages. The constructor loads both; setHeight and setGuideShown each change the
 * member, pass it to the open pages through applyTo and then write the file. A page made later
 * gets nothing by itself and needs its own applyTo call.
 */
#include "tavrowritingsize.h"

#include "tavrosession.h"
#include "tavrotabwidget.h"
#include "tavrowidget.h"
#include "tavrowritingsizedialog.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace {

const QString HeightKey = QStringLiteral("writing/referenceHeight");
const QString GuideKey = QStringLiteral("writing/guide");

bool inRange(int height)
{
    // ThirdOfThePage is 0, below the minimum, so it needs a test of its own: 0, 8 and 2000 pass, 7
    // and 2001 do not.
    return height == TavroWritingSize::ThirdOfThePage
        || (height >= TavroWritingSize::MinimumHeight && height <= TavroWritingSize::MaximumHeight);
}

} // namespace

TavroWritingSize::TavroWritingSize(QWidget *window, TavroTabWidget *pages)
    : QObject(window)
    , m_window(window)
    , m_pages(pages)
    , m_height(load())
    , m_guide(loadGuide())
{
    m_action = new QAction(QStringLiteral("Writing Size…"), window);
    m_action->setObjectName(QStringLiteral("writingSizeAction"));
    connect(m_action, &QAction::triggered, this, &TavroWritingSize::choose);
}

void TavroWritingSize::addTo(QMenu *menu)
{
    menu->addAction(m_action);
}

bool TavroWritingSize::setHeight(int height)
{
    // A height out of range is not refused but becomes ThirdOfThePage: setHeight(5) stores 0.
    m_height = inRange(height) ? height : ThirdOfThePage;
    for (int i = 0; i < m_pages->count(); ++i) {
        applyTo(m_pages->widget(i));
    }
    return save(m_height);
}

bool TavroWritingSize::setGuideShown(bool on)
{
    m_guide = on;
    for (int i = 0; i < m_pages->count(); ++i) {
        applyTo(m_pages->widget(i));
    }
    return saveGuide(m_guide);
}

void TavroWritingSize::applyTo(QWidget *page) const
{
    // A tab whose page is some other kind of widget is passed over.
    if (auto *surface = qobject_cast<TavroWidget *>(page)) {
        surface->setWritingHeight(m_height);
        surface->setWritingGuideShown(m_guide);
    }
}

int TavroWritingSize::load()
{
    // Read through a link neither: what it leads to is not the program's file.
    if (!TavroSession::settingsFileIsWritable()) {
        return ThirdOfThePage;
    }
    const QSettings settings(TavroSession::settingsPath(), QSettings::IniFormat);
    bool isNumber = false;
    const int height = settings.value(HeightKey).toInt(&isNumber);
    // A missing key or text that is no number leaves isNumber false.
    return isNumber && inRange(height) ? height : ThirdOfThePage;
}

bool TavroWritingSize::save(int height)
{
    if (!TavroSession::settingsFileIsWritable()) {
        return false;
    }
    QSettings settings(TavroSession::settingsPath(), QSettings::IniFormat);
    settings.setValue(HeightKey, inRange(height) ? height : ThirdOfThePage);
    // Writes now, so that the status read next covers this write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool TavroWritingSize::loadGuide()
{
    if (!TavroSession::settingsFileIsWritable()) {
        return true;
    }
    const QSettings settings(TavroSession::settingsPath(), QSettings::IniFormat);
    const QString value = settings.value(GuideKey).toString();
    // Just the exact word "false" turns the guide off; a missing key reads as an empty string and
    // leaves it on.
    return value != QLatin1String("false");
}

bool TavroWritingSize::saveGuide(bool on)
{
    if (!TavroSession::settingsFileIsWritable()) {
        return false;
    }
    QSettings settings(TavroSession::settingsPath(), QSettings::IniFormat);
    settings.setValue(GuideKey, on);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void TavroWritingSize::choose()
{
    TavroWritingSizeDialog dialog(m_window);
    dialog.setWritingHeight(m_height);
    dialog.setGuideShown(m_guide);
    // Cancelling changes neither the pages nor the file.
    if (dialog.exec() == QDialog::Accepted) {
        setHeight(dialog.writingHeight());
        setGuideShown(dialog.isGuideShown());
    }
}
