#include "tavroviewoptions.h"

#include "tavrosession.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace {

const QString WrapWholeWordsKey = QStringLiteral("view/wrapWholeWords");
const QString SmoothInkKey = QStringLiteral("view/smoothInk");

// Only the word this program writes turns an option on; anything else in the file leaves
// it off, as it is by default.
bool isOn(const QSettings &settings, const QString &key)
{
    return settings.value(key).toString() == QLatin1String("true");
}

} // namespace

TavroViewOptions::TavroViewOptions(QObject *parent)
    : QObject(parent)
{
    const QSettings settings(TavroSession::settingsPath(), QSettings::IniFormat);
    m_wrapWholeWords = makeOption(QStringLiteral("Wrap Whole Words"), "wrapWholeWordsAction",
                                  isOn(settings, WrapWholeWordsKey));
    m_smoothInk
        = makeOption(QStringLiteral("Smooth Ink"), "smoothInkAction", isOn(settings, SmoothInkKey));
}

QAction *TavroViewOptions::makeOption(const QString &text, const char *objectName, bool on)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(objectName));
    action->setCheckable(true);
    action->setChecked(on);
    connect(action, &QAction::toggled, this, [this] {
        save();
        emit optionsChanged(options());
    });
    return action;
}

void TavroViewOptions::addMenu(QMenuBar *menuBar)
{
    auto *menu = new QMenu(QStringLiteral("&View"), menuBar);
    menu->setObjectName(QStringLiteral("viewMenu"));
    menu->addAction(m_wrapWholeWords);
    menu->addAction(m_smoothInk);
    menuBar->addMenu(menu);
}

PageOptions TavroViewOptions::options() const
{
    PageOptions options;
    options.wrapWholeWords = m_wrapWholeWords->isChecked();
    options.smoothInk = m_smoothInk->isChecked();
    return options;
}

void TavroViewOptions::save() const
{
    // A settings file that is a link or no regular file is left alone; the options then
    // hold for this run only.
    if (!TavroSession::settingsFileIsWritable()) {
        return;
    }
    QSettings settings(TavroSession::settingsPath(), QSettings::IniFormat);
    settings.setValue(WrapWholeWordsKey, m_wrapWholeWords->isChecked());
    settings.setValue(SmoothInkKey, m_smoothInk->isChecked());
    settings.sync();
}
