#include "ZentrixFrame/ZT_FileNames.h"

#include "ZentrixFrame/ZT_Log.h"

#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>
#include <utf8.h>

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace fs = boost::filesystem;

namespace ZT_STD {

static constexpr std::string_view kForbidden = "\"%*/:<=>?\\|";

// Anything at all under that name counts, a dangling link included. Errors
// other than "not found" throw (uniquePath reports them).
static bool entryExists(const fs::path& p) {
    return fs::symlink_status(p).type() != fs::file_not_found;
}

// The same without throwing: an error (an unreadable folder) ends the search
// at that name, since every later name would fail alike; saving there then
// reports the real error.
static bool entryExistsNoThrow(const fs::path& p) {
    boost::system::error_code ec;
    const fs::file_type type = fs::symlink_status(p, ec).type();
    return type != fs::file_not_found && type != fs::status_error;
}

void stripExtension(std::string& name, const char* extensionList) {
    if (!extensionList) return;
    std::string_view list(extensionList);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view extension = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        extension = extension.substr(0, 30);
        if (extension.empty() || extension.size() >= name.size()) continue;
        const size_t dot = name.size() - extension.size() - 1;
        if (name[dot] == '.' && std::string_view(name).substr(dot + 1) == extension) {
            name.erase(dot);
            return;
        }
    }
}

fs::path makeFilePath(const fs::path& folder, const std::string& name,
                      const std::string& extension) {
    if (extension.empty() || extension.front() == '.') return folder / (name + extension);
    return folder / (name + "." + extension);
}

bool isValidFileName(std::string_view name) {
    return name.find_first_of(kForbidden) == std::string_view::npos;
}

std::string makeValidFileName(std::string_view name) {
    std::string valid(name);
    for (char& c : valid)
        if (kForbidden.find(c) != std::string_view::npos) c = ' ';
    return valid;
}

std::optional<fs::path> uniquePath(const fs::path& folder, const std::string& name,
                                   const std::function<std::string(int)>& nameMaker, int counter) {
    try {
        fs::path candidate = folder / name;
        bool taken = entryExists(candidate);
        bool numbered = false;
        while (taken && counter <= 9999) {
            candidate = folder / nameMaker(counter);
            ++counter;
            numbered = true;
            taken = entryExists(candidate);
        }
        // The candidate made from 9999 is never handed out.
        if (taken || (numbered && counter >= 10000))
            throw std::runtime_error(fmt::format("too many files '{}'", candidate.string()));
        return candidate;
    } catch (const std::exception& e) {
        printv("%s",
               fmt::format("ERROR[ZT_STD::uniquePath({},{})]: {}", folder.string(), name, e.what())
                   .c_str());
    }
    return std::nullopt;
}

// Cuts `count` bytes off the end, and then any bytes of a character the cut
// split, so that a shortened name stays valid UTF-8.
static void cutEnd(std::string& text, size_t count) {
    text.erase(text.size() - std::min(count, text.size()));
    while (!text.empty() && utf8::find_invalid(text.begin(), text.end()) != text.end())
        text.pop_back();
}

void nextNumberedName(fs::path& out, const fs::path& folder, const std::string& name,
                      size_t maxLength, const std::string& extension) {
    std::string base;
    int64_t counter = 2;
    size_t padding = 0;

    const size_t blank = name.rfind(' ');
    const bool numberAfterBlank =
        blank != std::string::npos &&
        name.find_first_not_of("0123456789", blank + 1) == std::string::npos;
    if (numberAfterBlank) {
        base = name.substr(0, blank + 1);
        const std::string digits = name.substr(blank + 1);
        if (!digits.empty()) {
            int32_t current = 0;
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), current);
            if (ec == std::errc()) {
                counter = current;
                if (digits.front() == '0') padding = digits.size();
            } else {
                printv("Can't convert countStr for string '%s':%s", base.c_str(),
                       std::make_error_code(ec).message().c_str());
                base = name;
            }
        }
    } else {
        base = name + " ";
    }

    for (;; ++counter) {
        std::string number = std::to_string(counter);
        if (number.size() < padding) number.insert(0, padding - number.size(), '0');
        std::string candidate = base + number + extension;
        while (candidate.size() >= maxLength && !base.empty()) {
            cutEnd(base, candidate.size() - maxLength + 1);
            candidate = base + number + extension;
        }
        out = folder / candidate;
        if (!entryExistsNoThrow(out)) return;
    }
}

}  // namespace ZT_STD
