#ifndef SELECTIONPICTURE_H
#define SELECTIONPICTURE_H

#include "tavrochar.h"
#include "tavrocharlist.h"

#include <QImage>
#include <QList>

class TavroDocument;

// The picture of a page's selected characters as the page shows them: at the page's wrap
// width, character height and spacing, each character where it stands on its line, on white,
// without the cursor, the ruled lines or the highlight; as wide as the page and as high as
// the lines the selection spans. It holds the run and where its flow starts, so it can be
// drawn after the page has changed or gone. The run shares the characters' arrays with the
// page; a selection of most of the page shares the page's very list, which the page copies
// only if it changes while the picture is kept.
class SelectionPicture
{
public:
    // 64 MiB of pixels: a picture for a chat or a mail, and the most a copy may make at once.
    static constexpr qint64 MaximumBytes = qint64(64) * 1024 * 1024;

    SelectionPicture() = default;
    // The characters from .. to - 1 of the document at its view's flow; none when the range
    // is not one of the document's.
    SelectionPicture(const TavroDocument &document, int from, int to, int wrapWidth, int charHeight,
                     int charSpacing, int lineSpacing);

    // The selected characters.
    QList<TavroChar> characters() const;
    // Their clipboard bytes (CharacterCodec).
    QByteArray encoded() const;
    // The picture's size; empty without characters, and when the picture would take more
    // than MaximumBytes at four bytes a pixel.
    QSize size() const;
    bool fits() const { return !size().isEmpty(); }
    // The picture, 32-bit RGB; null when it does not fit.
    QImage image() const;

private:
    // The run is m_count characters of m_characters from m_from on: the page's own list when
    // m_sharesPage, a list of the run alone (m_from 0) otherwise.
    TavroCharList m_characters;
    qsizetype m_from = 0;
    qsizetype m_count = 0;
    bool m_sharesPage = false;
    qint64 m_startX = 0;
    int m_wrapWidth = 0;
    int m_charHeight = 0;
    int m_charSpacing = 0;
    int m_lineSpacing = 0;
    // The lines of the run's flow that its characters stand on.
    qint64 m_firstLine = 0;
    qint64 m_lastLine = -1;
};

#endif // SELECTIONPICTURE_H
