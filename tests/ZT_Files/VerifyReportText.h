// A verify record's report (writeVerifyReport) as a text, for comparing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ZT_Files/Archive/ZT_VerifyThreadContext.h"

namespace ZT_Test {

inline std::string verifyReportText(const ZT_FileArchive::VerifyRecord& record) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ZT_FileArchive::writeVerifyReport(record, out);
    std::fclose(out);
    std::string report(text, size);
    std::free(text);
    return report;
}

}  // namespace ZT_Test
