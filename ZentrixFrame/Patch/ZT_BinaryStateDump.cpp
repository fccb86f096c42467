#include "ZentrixFrame/Patch/ZT_BinaryStateDump.h"

#include "ZentrixFrame/ZT_Log.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>

namespace ZT_BinaryStateDump {

std::string fileName(const char* subName, uint32_t version) {
    return fmt::format("{}.{:X}.state.h", subName ? subName : "", version);
}

bool write(const boost::filesystem::path& folder, const char* subName, uint32_t version,
           const char* state, int32_t length) {
    ZT_STD::printv("\n\nBINARY STATE\n\n");
    const std::string name = fileName(subName, version);
    // The sub name comes from the product, but a separator in it would still
    // put the file somewhere else than the folder.
    const bool confined = subName && *subName && name.find('/') == std::string::npos;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        confined ? std::fopen((folder / name).c_str(), "wb") : nullptr, &std::fclose);
    if (!file) {
        ZT_STD::printv("can't do that file thing\n");
        return false;
    }
    const int32_t n = state && length > 0 ? length : 0;
    fmt::memory_buffer out;
    fmt::format_to(std::back_inserter(out), "int initStateSize = {};\n\n", length);
    fmt::format_to(std::back_inserter(out), "char init_state[] = {{\n");
    for (int32_t i = 0; i < n; ++i) {
        if (i % 32 == 0) out.push_back('\n');
        fmt::format_to(std::back_inserter(out), "{},",
                       static_cast<int>(static_cast<signed char>(state[i])));
    }
    fmt::format_to(std::back_inserter(out), "\n}};\n\n");
    const bool ok = std::fwrite(out.data(), 1, out.size(), file.get()) == out.size() &&
                    std::fclose(file.release()) == 0;
    if (!ok) ZT_STD::printv("can't do that file thing\n");
    return ok;
}

}  // namespace ZT_BinaryStateDump
