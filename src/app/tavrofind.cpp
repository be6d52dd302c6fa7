#include "tavrofind.h"

#include "inkquery.h"
#include "inksimilarity.h"
#include "pageeditor.h"
#include "tavro.h"
#include "tavrofindbar.h"
#include "tavrosession.h"
#include "tavrotabwidget.h"
#include "tavrowidget.h"
#include "tavrowritingpad.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

namespace {

// Every match on the page, and the one gone to, behind the ink.
const QColor MatchColor(255, 236, 150);
const QColor CurrentMatchColor(255, 196, 80);

// The platform's keys, or the usual ones where it has none (Qt's offscreen platform).
QList<QKeySequence> keysOr(QKeySequence::StandardKey key, const QKeySequence &fallback)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (keys.isEmpty()) {
        keys << fallback;
    }
    return keys;
}

const QString SimilarityKey = QStringLiteral("find/similarity");

// The control's position as the settings file keeps it; the default for none, and for
// anything that is not one of its positions.
int savedSimilarity()
{
    const QSettings settings(TavroSession::settingsPath(), QSettings::IniFormat);
    bool isNumber = false;
    const int position = settings.value(SimilarityKey).toInt(&isNumber);
    if (!isNumber || position < 0 || position > InkSimilarity::Steps) {
        return InkSimilarity::DefaultPosition;
    }
    return position;
}

// A settings file that is a link or no regular file is left alone; the position then holds
// for this run only.
void saveSimilarity(int position)
{
    if (!TavroSession::settingsFileIsWritable()) {
        return;
    }
    QSettings settings(TavroSession::settingsPath(), QSettings::IniFormat);
    settings.setValue(SimilarityKey, position);
    settings.sync();
}

} // namespace

TavroFind::TavroFind(Tavro *window)
    : QObject(nullptr)
    , m_window(window)
    , m_find(new PageFind(window->session(), this))
{
    const auto makeAction
        = [window](const QString &text, const char *name, const QList<QKeySequence> &keys) {
              auto *action = new QAction(text, window);
              action->setObjectName(QString::fromLatin1(name));
              action->setShortcuts(keys);
              // The keys work whether or not the menu was opened.
              window->addAction(action);
              return action;
          };
    m_findAction = makeAction(QStringLiteral("Find…"), "findAction",
                              keysOr(QKeySequence::Find, QKeySequence(Qt::CTRL | Qt::Key_F)));
    m_findNextAction = makeAction(QStringLiteral("Find Next"), "findNextAction",
                                  keysOr(QKeySequence::FindNext, QKeySequence(Qt::Key_F3)));
    m_findPreviousAction
        = makeAction(QStringLiteral("Find Previous"), "findPreviousAction",
                     keysOr(QKeySequence::FindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F3)));
    connect(m_findAction, &QAction::triggered, this, &TavroFind::open);
    connect(m_findNextAction, &QAction::triggered, this, &TavroFind::findNext);
    connect(m_findPreviousAction, &QAction::triggered, this, &TavroFind::findPrevious);

    // Under the button tool bar, as fixed in place as the others.
    m_window->addToolBarBreak();
    m_toolBar = new QToolBar(window);
    m_toolBar->setObjectName(QStringLiteral("findToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_bar = new TavroFindBar(m_toolBar);
    m_bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(m_bar);
    m_window->addToolBar(m_toolBar);
    m_toolBar->hide();

    connect(m_bar, &TavroFindBar::findNextRequested, this, &TavroFind::findNext);
    connect(m_bar, &TavroFindBar::findPreviousRequested, this, &TavroFind::findPrevious);
    connect(m_bar, &TavroFindBar::closeRequested, this, &TavroFind::close);
    // The writer's own similarity, as it was left in the last run.
    const int similarity = savedSimilarity();
    m_bar->similaritySlider()->setValue(similarity);
    m_find->setThreshold(InkSimilarity::threshold(similarity));
    connect(m_bar, &TavroFindBar::similarityChanged, this, [this](int position) {
        m_find->setThreshold(InkSimilarity::threshold(position));
        saveSimilarity(position);
    });
    connect(m_bar->pad(), &TavroWritingPad::glyphsChanged, this,
            [this] { m_find->setQuery(InkQuery(m_bar->pad()->glyphs())); });
    connect(m_find, &PageFind::matchesChanged, this, &TavroFind::showMatches);

    PageSession *const session = window->session();
    // The page shown shows its own matches; a selection set or dropped changes the count's
    // "n of".
    connect(session, &PageSession::currentPageChanged, this, &TavroFind::showMatches);
    for (int n = 0; n < session->pageCount(); ++n) {
        connect(session->editor(n), &PageEditor::selectionChanged, this, &TavroFind::showMatches);
    }
    connect(session, &PageSession::pageAdded, this, [this, session](int n) {
        connect(session->editor(n), &PageEditor::selectionChanged, this, &TavroFind::showMatches);
    });
}

TavroFind::~TavroFind() = default;

void TavroFind::addMenuEntries(QMenuBar *menuBar)
{
    for (QAction *entry : menuBar->actions()) {
        QMenu *const menu = entry->menu();
        // The title may carry a mnemonic ("&Edit").
        if (menu && QString(menu->title()).remove(QLatin1Char('&')) == QLatin1String("Edit")) {
            menu->addSeparator();
            menu->addAction(m_findAction);
            menu->addAction(m_findNextAction);
            menu->addAction(m_findPreviousAction);
            return;
        }
    }
}

void TavroFind::open()
{
    m_open = true;
    m_toolBar->show();
    m_find->setActive(true);
    m_bar->setFocus(Qt::ShortcutFocusReason);
    // Chosen from a menu, the bar is opened while the menu closes, and the window gives the
    // keyboard to the page once it has: the bar takes it again after that.
    QTimer::singleShot(0, m_bar, [this] {
        if (m_open) {
            m_bar->setFocus(Qt::ShortcutFocusReason);
        }
    });
    showMatches();
}

void TavroFind::close()
{
    m_open = false;
    m_find->setActive(false);
    m_toolBar->hide();
    if (m_highlighted) {
        m_highlighted->setHighlights({});
    }
    if (TavroWidget *const page = m_window->currentPage()) {
        page->setFocus(Qt::OtherFocusReason);
    }
}

int TavroFind::selectedMatch() const
{
    const PageSession *const session = m_window->session();
    const PageEditor *const editor = session->editor(session->currentPage());
    if (!editor || !editor->hasSelection()) {
        return -1;
    }
    const PageSelection selection = editor->selection();
    const QList<InkMatch> &matches = m_find->matches();
    for (int i = 0; i < matches.size(); ++i) {
        const InkMatch &match = matches.at(i);
        if (match.page == session->currentPage() && match.index == selection.start()
            && match.count == selection.length()) {
            return i;
        }
    }
    return -1;
}

void TavroFind::step(int direction)
{
    if (!isOpen()) {
        open();
    }
    const QList<InkMatch> &matches = m_find->matches();
    if (matches.isEmpty()) {
        return;
    }
    const PageSession *const session = m_window->session();
    const int page = session->currentPage();
    const PageEditor *const editor = session->editor(page);
    const TavroWidget *const shown = m_window->currentPage();
    // Where the search goes on from: the selection's start, or the cursor.
    const bool selected = editor && editor->hasSelection();
    const int from = selected ? editor->selection().start() : (shown ? shown->cursorIndex() : 0);
    // The matches are in page order; the first after (or the last before) that place, and
    // past the last (or first) one the search wraps around.
    const auto after = [&](const InkMatch &m) {
        return m.page > page || (m.page == page && (selected ? m.index > from : m.index >= from));
    };
    const auto before
        = [&](const InkMatch &m) { return m.page < page || (m.page == page && m.index < from); };
    if (direction > 0) {
        for (const InkMatch &match : matches) {
            if (after(match)) {
                goTo(match);
                return;
            }
        }
        goTo(matches.constFirst());
    } else {
        for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
            if (before(*it)) {
                goTo(*it);
                return;
            }
        }
        goTo(matches.constLast());
    }
}

void TavroFind::goTo(const InkMatch &match)
{
    PageSession *const session = m_window->session();
    if (match.page < 0 || match.page >= session->pageCount()) {
        return;
    }
    if (match.page != session->currentPage()) {
        // The window's one path of a page change: it may refuse, when the page shown could
        // not be saved; then the search stays on it.
        m_window->tabs()->setCurrentIndex(match.page);
        if (session->currentPage() != match.page) {
            return;
        }
    }
    // The selection puts the cursor at the match's end; the page scrolls to show it.
    session->editor(match.page)->setSelection(match.index, match.index + match.count);
    if (TavroWidget *const page = m_window->currentPage()) {
        page->revealCursor();
    }
    showMatches();
    // The keyboard stays in the bar, so Return goes on to the next match.
    m_bar->setFocus(Qt::OtherFocusReason);
}

void TavroFind::showMatches()
{
    if (!isOpen()) {
        return;
    }
    highlightShownPage();
    if (m_find->query().isEmpty()) {
        m_bar->showNoQuery();
        return;
    }
    m_bar->showMatches(selectedMatch() + 1, int(m_find->matches().size()),
                       m_find->pagesWithMatches());
}

void TavroFind::highlightShownPage()
{
    TavroWidget *const shown = m_window->currentPage();
    if (m_highlighted && m_highlighted != shown) {
        m_highlighted->setHighlights({});
    }
    m_highlighted = shown;
    if (!shown || !isOpen()) {
        return;
    }
    const int page = m_window->session()->currentPage();
    const int current = selectedMatch();
    QList<TavroWidget::Highlight> highlights;
    const QList<InkMatch> &matches = m_find->matches();
    for (int i = 0; i < matches.size(); ++i) {
        const InkMatch &match = matches.at(i);
        if (match.page == page) {
            highlights.append({ match.index, match.index + match.count,
                                i == current ? CurrentMatchColor : MatchColor });
        }
    }
    shown->setHighlights(highlights);
}
