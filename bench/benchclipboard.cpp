/*
 * Measures selecting, copying and pasting a long page: three functions time it, and one compares
 * heap sizes. The timed functions take the page by pointer and edit only a document of their own
 * through a PageEditor, so the caller's page stays as it was. copyOf() turns the editor's
 * selection into clipboard data for both the timings and the heap ratio. Steps that bring the
 * document back to its starting state run with the clock paused, so every iteration measures the
 * same work.
 */
#include "benchclipboard.h"

#include "benchpages.h"
#include "charactercodec.h"
#include "clipboardcharacters.h"
#include "pageeditor.h"
#include "selectionmimedata.h"
#include "tavrodocument.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <memory>

namespace {

// The page as the main window shows it at its middle size: h = 24, s = h / 4, l = h / 8.
const int PageWidth = 480;
const int CharHeight = 24;
const int CharSpacing = CharHeight / 4;
const int LineSpacing = CharHeight / 8;

const int CopiedPage = 100000;

// Takes the range from the editor's selection, so callers run selectAll() first.
std::unique_ptr<SelectionMimeData> copyOf(const TavroDocument &page, const PageEditor &editor)
{
    const PageSelection selection = editor.selection();
    return ClipboardCharacters::copy(page, selection.start(), selection.end(), PageWidth,
                                     CharHeight, CharSpacing, LineSpacing);
}

#ifdef __GLIBC__
// The count covers the whole process, so only the difference between two calls says what an object
// holds. Large blocks are mapped outside the arenas and appear in hblkhd alone.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}
#endif

} // namespace

void selectAllAndCopy(benchmark::State &state, const TavroDocument *page)
{
    TavroDocument document = *page;
    PageEditor editor(&document);
    qint64 bytes = 0;
    bool pictured = false;
    for (auto _ : state) {
        editor.selectAll();
        const std::unique_ptr<SelectionMimeData> data = copyOf(document, editor);
        // Asked for inside the timing, as is the picture below, so their cost counts as part of
        // the copy.
        bytes = data->data(CharacterCodec::mimeType()).size();
        pictured = data->hasImage() && !qvariant_cast<QImage>(data->imageData()).isNull();
        state.PauseTiming();
        editor.dropSelection();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes);
    state.counters["picture"] = pictured ? 1 : 0;
}

void pasteCopiedPage(benchmark::State &state, const TavroDocument *page)
{
    // Encoded once before the loop, which leaves only decoding and pasting to be timed.
    const QByteArray bytes = CharacterCodec::encode(page->characters().toList());
    TavroDocument document;
    PageEditor editor(&document);
    for (auto _ : state) {
        QMimeData clipboard;
        clipboard.setData(CharacterCodec::mimeType(), bytes);
        const ClipboardCharacters::Reading reading = ClipboardCharacters::paste(&clipboard);
        editor.paste(0, reading.characters);
        state.PauseTiming();
        // Without this check a paste that lost characters would pass for a fast one.
        if (document.count() != page->count()) {
            state.SkipWithError("the paste did not bring the page");
            return;
        }
        // Undoing empties the page again; clearing the history then drops the step, so neither
        // grows from one iteration to the next.
        editor.undo();
        editor.history()->clear();
        state.ResumeTiming();
    }
}

void glyphAfterCopy(benchmark::State &state, const TavroDocument *page)
{
    TavroDocument document = *page;
    PageEditor editor(&document);
    const TavroChar glyph = page->at(0);
    const int end = document.count() - 1;
    for (auto _ : state) {
        state.PauseTiming();
        editor.selectAll();
        // Stays alive across the timed insertion, so the edit meets a list that is still shared;
        // it is released below with the clock paused.
        std::unique_ptr<SelectionMimeData> data = copyOf(document, editor);
        editor.dropSelection();
        state.ResumeTiming();
        editor.insertGlyph(end, glyph);
        state.PauseTiming();
        editor.undo();
        editor.history()->clear();
        data.reset();
        state.ResumeTiming();
    }
}

std::optional<double> copyMemoryRatio()
{
#ifdef __GLIBC__
    const qint64 empty = heapInUse();
    auto document = std::make_unique<TavroDocument>(benchPageOfGlyphs(CopiedPage));
    const qint64 page = heapInUse() - empty;

    PageEditor editor(document.get());
    editor.selectAll();
    const qint64 beforeCopy = heapInUse();
    std::unique_ptr<SelectionMimeData> data = copyOf(*document, editor);
    const qint64 copy = heapInUse() - beforeCopy;
    // Read only after the copy's heap was taken, so these bytes stay out of that figure.
    const qint64 encoded = data->data(CharacterCodec::mimeType()).size();
    // The copy outlives the page it was taken from, as the clipboard's does.
    document.reset();
    const qint64 afterPage = heapInUse();
    data.reset();
    // What the heap loses as the data goes is what the copy alone was still holding.
    const qint64 keptAlone = afterPage - heapInUse();
    std::printf("Copy: %.1f MiB on the clipboard for a page of %.1f MiB (%d characters), "
                "%.1f MiB once the page is gone; its bytes, made when asked for: %.1f MiB\n",
                copy / 1048576.0, page / 1048576.0, CopiedPage, keptAlone / 1048576.0,
                encoded / 1048576.0);
    if (page <= 0 || keptAlone < 0) {
        return std::nullopt;
    }
    // The copy shares the page's list at first, which costs nothing; what counts is what it
    // holds once it is all that holds the characters.
    return double(keptAlone) / double(page);
#else
    return std::nullopt;
#endif
}
