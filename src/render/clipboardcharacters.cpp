/*
 * Makes clipboard data from a run of a page's characters and reads characters back from such data.
 * copy() wraps a SelectionPicture of the run in a SelectionMimeData. paste() looks for that class
 * first, then for the encoded format canPaste() tests, and otherwise returns a Reading that says
 * what is there instead. Failures are built by problem(), which leaves the characters empty.
 */
#include "clipboardcharacters.h"

#include "charactercodec.h"
#include "selectionmimedata.h"

namespace ClipboardCharacters {

namespace {

Reading problem(const QString &text, const QString &damage = QString())
{
    Reading reading;
    reading.problem = text;
    reading.damage = damage;
    return reading;
}

} // namespace

std::unique_ptr<SelectionMimeData> copy(const TavroDocument &document, int from, int to,
                                        int wrapWidth, int charHeight, int charSpacing,
                                        int lineSpacing)
{
    return std::make_unique<SelectionMimeData>(
        SelectionPicture(document, from, to, wrapWidth, charHeight, charSpacing, lineSpacing));
}

bool canPaste(const QMimeData *data)
{
    return data != nullptr && data->hasFormat(CharacterCodec::mimeType());
}

Reading paste(const QMimeData *data)
{
    // The cast gives null for null data too, which then falls through to the checks below.
    if (const auto *own = qobject_cast<const SelectionMimeData *>(data)) {
        Reading reading;
        reading.characters = own->characters();
        return reading;
    }
    if (canPaste(data)) {
        CharacterCodec::Decoded decoded
            = CharacterCodec::decode(data->data(CharacterCodec::mimeType()));
        if (!decoded.isValid()) {
            return problem(QStringLiteral("the clipboard holds damaged Tavro data"),
                           decoded.problem);
        }
        Reading reading;
        reading.characters = std::move(decoded.characters);
        return reading;
    }
    // Null has to be ruled out here, before hasImage() and hasText() are called.
    if (data == nullptr || data->formats().isEmpty()) {
        return problem(QStringLiteral("the clipboard is empty"));
    }
    // Asked before text, so data offering both is reported as an image.
    if (data->hasImage()) {
        return problem(QStringLiteral("the clipboard holds an image"));
    }
    if (data->hasText()) {
        return problem(QStringLiteral("the clipboard holds text"));
    }
    return problem(QStringLiteral("the clipboard holds nothing Tavro can paste"));
}

} // namespace ClipboardCharacters
