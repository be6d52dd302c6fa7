/*
 * Makes the characters of one run, whose records the first pass has counted. Plain records are
 * decoded straight from the bytes and others go through readRecord(), both moving the same input,
 * so the two can alternate. The sharing, the packer and the scratch last for the whole run.
 */
#include "recordrun.h"

#include "glyphpacker.h"
#include "pagebyteinput.h"
#include "pagerecordreader.h"
#include "plainrecord.h"
#include "sharedvalues.h"

namespace PageFile {

namespace {

// Fills the character from a plain record, as readRecord() would; fileLeft is how many bytes
// the file holds after it.
void readPlainRecord(const char *bytes, const PlainRecord &plain, qint64 fileLeft,
                     SharedValues &shared, GlyphPacker &packer, TavroChar &character)
{
    if (bytes[0] == TextMarker) {
        character.setKind(TavroChar::Text);
        // A null string's count is a mark, not a length; no text is set.
        if (plain.count != NullStringCount) {
            character.setText(textOf(bytes + 6, plain.count, &shared));
        }
        return;
    }
    character.setKind(TavroChar::Stroke);
    character.setReferenceHeight(qFromBigEndian<qint32>(bytes + 2));
    const quint32 n = plain.count;
    const quint32 m = plain.bits;
    if (n == 0 && m == 0) {
        return;
    }
    // With 2 points, these start at 11, the 'C' is at 27 and the bits start at 32.
    const char *points = bytes + 11;
    const char *bits = points + 8 * qint64(n) + 5;
    const PackedGlyph::Box box = PackedGlyph::boxOfFileBytes(points, n);
    // The box counts here as well as n and m, while plainRecord() judged by the counts alone. The
    // size, the writing and the character must all get this same answer.
    const bool wide = !PackedGlyph::fitsNarrow(box, n, m);
    GlyphPacker::Place place = packer.place(PackedGlyph::entryBytes(n, m, wide), fileLeft);
    PackedGlyph::writeFromFileBytes(place.block->at(place.offset), wide, box, points, n, bits, m);
    character.setPackedGlyph(std::move(place.block), place.offset, wide);
}

} // namespace

void readRun(Run &run)
{
    SharedValues shared;
    GlyphPacker packer;
    packer.expect(run.packedBytes);
    GlyphScratch scratch;
    // The first pass has noted the damage already.
    DamageNote damage;
    run.characters.reserve(run.records);
    for (const RunPart &part : run.parts) {
        ByteInput input(part.bytes, part.fileOffset, part.more, damage);
        RecordReader reader(input, &shared, &packer, scratch);
        // A record cut off by the end of the file is counted too and still makes a character.
        for (qsizetype i = 0; i < part.records && !input.atEnd() && !input.failed(); ++i) {
            TavroChar &character = run.characters.emplaceBack();
            const char *bytes = input.here();
            const PlainRecord plain = plainRecord(bytes, input.left());
            if (plain.size > 0) {
                // Advancing first makes remaining() the bytes after this record, as
                // readPlainRecord() expects.
                input.advance(plain.size);
                readPlainRecord(bytes, plain, input.remaining(), shared, packer, character);
            } else {
                readRecord(reader, character);
            }
        }
    }
    // The slabs go as soon as no run needs them.
    run.parts = {};
}

} // namespace PageFile
