// libFuzzer target for the page-file reader: every input is taken as the bytes of a page
// file, loaded, laid out, hit-tested, painted and written back (see pagecheck.h). A broken
// invariant aborts the run like a sanitizer report, so libFuzzer keeps the input.

#include "pagecheck.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString scratchPath()
{
    static QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "fuzz_pagefile: no temporary folder\n");
        std::abort();
    }
    return folder.filePath(QStringLiteral("page.tavro"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = scratchPath();
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fault = checkPageFile(bytes, path);
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "fuzz_pagefile: %s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}
