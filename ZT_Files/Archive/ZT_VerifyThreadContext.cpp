#include "ZT_Files/Archive/ZT_VerifyThreadContext.h"

#include <boost/filesystem.hpp>
#include <fmt/format.h>

#include "Platform/ZT_Spawn.h"
#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/PresetList/ZT_PresetManager.h"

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
        std::FILE* log = std::fopen(logPath.c_str(), "w+b");
        if (!log) {
            detail::logf("verify log '{}' cannot be written: the report follows", logPath);
            writeVerifyReport(record, stderr);
            continue;
        }
        writeVerifyReport(record, log);
        std::fclose(log);
        if (!record.problems.empty() || standalone == 1) {
            // An absolute path: the opener never takes it for an option.
            ZT_Platform::spawnDetached({"xdg-open", boost::filesystem::absolute(logPath).string()});
        }
    }
}

}  // namespace ZT_FileArchive
