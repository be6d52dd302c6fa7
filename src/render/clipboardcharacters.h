#ifndef CLIPBOARDCHARACTERS_H
#define CLIPBOARDCHARACTERS_H

#include "tavrochar.h"

#include <QList>
#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QMimeData;
QT_END_NAMESPACE

class SelectionMimeData;
class TavroDocument;

// Between a page and the clipboard: the data a copy of characters puts out, and the
// characters a paste takes in.
namespace ClipboardCharacters {

// The clipboard data for the characters from .. to - 1 of the document, shown at this flow
// (the view's wrap width, character height and spacing); hand it to QClipboard::setMimeData(),
// which takes it over.
std::unique_ptr<SelectionMimeData> copy(const TavroDocument &document, int from, int to,
                                        int wrapWidth, int charHeight, int charSpacing,
                                        int lineSpacing);

// Whether the data holds Tavro's own characters, damaged or not: what Paste is enabled by.
bool canPaste(const QMimeData *data);

struct Reading
{
    QList<TavroChar> characters;
    // Empty when the characters were read; otherwise for the status bar: "the clipboard
    // holds an image", "the clipboard holds text", "the clipboard holds damaged Tavro
    // data", "the clipboard holds nothing Tavro can paste", "the clipboard is empty".
    QString problem;
    // For damaged data, what was wrong with it, in words that follow "the data".
    QString damage;

    bool isValid() const { return problem.isEmpty(); }
};

// The characters on the clipboard; only Tavro's own format is taken. Data from a copy in
// this program gives its characters without decoding.
Reading paste(const QMimeData *data);

} // namespace ClipboardCharacters

#endif // CLIPBOARDCHARACTERS_H
