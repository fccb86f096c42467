#include "ZT_Files/Archive/ZT_VerifyThreadContext.h"

#include <boost/filesystem.hpp>
#include <fmt/format.h>

#include "Platform/ZT_Spawn.h"
#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/PresetList/ZT_PresetManager.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"

#include <cstdio>
#include <cstdlib>

namespace ZT_FileArchive {

namespace {

void put(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace

void writeVerifyReport(const VerifyRecord& record, std::FILE* out) {
    if (record.problems.empty()) {
        put(out, fmt::format("verify for path {} passed.", record.path));
    } else {
        put(out, fmt::format("verify for path {} reported {} problem(s):\n\n", record.path,
                             record.problems.size()));
        for (const std::string& problem : record.problems) {
            put(out, problem);
            put(out, "\n");
            std::fflush(out);
        }
    }
    put(out, "\n\nmanifest:\n\n");
    for (const std::string& text : record.manifest) {
        put(out, text);
        put(out, "\n");
        std::fflush(out);
    }
}

std::string verifyLogPath(const VerifyRecord& record) {
    std::string path = record.path;
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path + ".vorn-soundset-log.txt";
}

VerifyThreadContext::VerifyThreadContext() : moduleShortNames(::moduleShortNames()) {}

void VerifyThreadContext::finalize() {
    for (const VerifyRecord& record : records) {
        const std::string logPath = verifyLogPath(record);
        // Written whole, as every file the program keeps (ZT_WholeFile.h):
        // it stands beside the verified source, which may be in a folder
        // like /tmp, where an open by name would follow another user's
        // link into any file, or wait on a FIFO for good.
        char* text = nullptr;
        size_t size = 0;
        std::FILE* report = ::open_memstream(&text, &size);
        if (report) {
            writeVerifyReport(record, report);
            std::fclose(report);
        }
        const std::string bytes = text ? std::string(text, size) : std::string();
        std::free(text);
        std::string why = "no memory for the report";
        if (!report || !ZT_STD::replaceFile(logPath, bytes, &why)) {
            detail::logf("verify log '{}' cannot be written ({}): the report follows", logPath,
                         why);
            writeVerifyReport(record, stderr);
            continue;
        }
        if (!record.problems.empty() || standalone == 1) {
            // An absolute path: the opener never takes it for an option.
            ZT_Platform::spawnDetached({"xdg-open", boost::filesystem::absolute(logPath).string()});
        }
    }
}

}  // namespace ZT_FileArchive
