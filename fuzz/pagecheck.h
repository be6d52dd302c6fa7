#ifndef PAGECHECK_H
#define PAGECHECK_H

#include <QByteArray>
#include <QString>

class TavroDocument;

// What the fuzzer and the regression test do with every page file they are given: load it,
// flow, hit-test and paint it at the sizes the program uses, and write it back. Each step
// must finish without a crash or a sanitizer report; the results must also keep the
// invariants below, or the returned text says which one broke (empty when all held).
//
// - a document never has more characters than the file has bytes after its header;
// - loadPageFile() reads the same characters as the record operator >> does record by record;
// - every tap lands on an index the cursor may take;
// - savePageFile() writes the same bytes as the record operator <<;
// - writing the loaded page and reading it again gives the same characters, less those of
//   unknown kind, and writing that once more gives the same bytes;
// - for one input in four, the same records behind 256 KiB of filler, so that values
//   straddle the pieces loadPageFile() and savePageFile() move, read and write the same.
//
// The scratch path is a file the check may overwrite.
QString checkPageFile(const QByteArray &bytes, const QString &scratchPath);

// The bytes savePageFile() writes for a document: header and one record per character.
QByteArray pageFileBytes(const TavroDocument &document);

#endif // PAGECHECK_H
