#ifndef RECORDRUN_H
#define RECORDRUN_H

#include "tavrocharlist.h"

#include <QByteArrayView>

#include <memory>
#include <vector>

namespace PageFile {

// Records of one run that lie in one slab of the page's bytes.
struct RunPart
{
    std::shared_ptr<char[]> slab; // keeps the bytes; null for bytes the caller keeps
    QByteArrayView bytes;
    qint64 fileOffset = 0;
    qint64 more = 0; // the file's bytes that followed these when they were found
    qsizetype records = 0;
};

// Up to a chunk of records in a row, found by the first pass over the bytes and made into
// characters by a task of its own, with a glyph packer and shared texts of its own.
struct Run
{
    std::vector<RunPart> parts;
    qsizetype records = 0;
    qint64 packedBytes = 0; // about what its glyphs take packed
    TavroCharList::Chunk characters;
};

// Makes the run's characters from its bytes, then lets its slabs go.
void readRun(Run &run);

} // namespace PageFile

#endif // RECORDRUN_H
