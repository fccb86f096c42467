/*
 * Runs short Python scripts in a child process and parses the JSON they print, and turns CF values
 * into the same shape so that both sides compare with ==. Reading and writing take the
 * interpreter's path from pythonForPlists and go through run, which hands back exit status and
 * collected output. On a nonzero status that output, with Python's traceback, becomes the caller's
 * error text. The script travels as the -c argument and the file as sys.argv[1], so a path needs
 * no quoting.
 */
#include "tests/support/PlistOracle.h"

#include "Platform/CoreFoundation/CoreFoundation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

extern char** environ;

namespace ZT_Test {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The canonical form of the header, in Python.
constexpr const char* kConvert = R"(
import plistlib, sys, json
def conv(v):
    if isinstance(v, bool): return {"bool": v}
    if isinstance(v, int): return {"integer": v}
    if isinstance(v, float): return {"real": v}
    if isinstance(v, str): return {"string": v}
    if isinstance(v, bytes): return {"data": v.hex()}
    if isinstance(v, list): return [conv(x) for x in v]
    if isinstance(v, dict): return {k: conv(x) for k, x in v.items()}
    raise TypeError(type(v).__name__)
)";

struct Run {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs a program with an argument vector (no shell) and collects its output.
std::optional<Run> run(const std::vector<std::string>& args) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; only the copies that dup2 puts on 1 and
    // 2 survive the exec.
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before the read loop: while it is open, read never reports
    // end of file.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    Run result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after reading to the end, since a child with more output than the pipe holds
    // would block in write and not exit.
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string hex(const UInt8* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // High nibble first, in lower case like Python's bytes.hex(): 0xA7 gives "a7".
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

}  // namespace

const std::string& pythonForPlists() {
    // Probed on the first call only; the reference stays valid for later callers.
    static const std::string found = [] {
        auto r = run({kPython, "-c", "import plistlib"});
        return (r && r->status == 0) ? std::string(kPython) : std::string();
    }();
    return found;
}

std::optional<nlohmann::json> readPlistWithPython(const boost::filesystem::path& file,
                                                  std::string* error) {
    // conv tests bool before int because Python's bool is a subclass of int. A type it doesn't
    // list, such as a date, raises TypeError, so the whole read fails.
    std::string script = std::string(kConvert) +
                         "with open(sys.argv[1], 'rb') as f:\n"
                         "    print(json.dumps(conv(plistlib.load(f))))\n";
    auto r = run({pythonForPlists(), "-c", script, file.string()});
    if (!r || r->status != 0) {
        if (error) *error = r ? r->output : "python did not run";
        return std::nullopt;
    }
    // Standard error shares the pipe, so the script must print nothing beside its one JSON
    // document; parse throws on other text.
    return nlohmann::json::parse(r->output);
}

bool writePlistWithPython(const boost::filesystem::path& file, const std::string& pythonValue,
                          bool binary, std::string* error) {
    // pythonValue is pasted in as source: {'a': 1} becomes plistlib.dump({'a': 1}, f,
    // fmt=plistlib.FMT_XML). The file is opened before the expression is evaluated, so one that
    // raises leaves an empty file.
    std::string script =
        "import plistlib, sys\n"
        "with open(sys.argv[1], 'wb') as f:\n"
        "    plistlib.dump(" +
        pythonValue + ", f, fmt=plistlib." + (binary ? "FMT_BINARY" : "FMT_XML") + ")\n";
    auto r = run({pythonForPlists(), "-c", script, file.string()});
    if (!r || r->status != 0) {
        if (error) *error = r ? r->output : "python did not run";
        return false;
    }
    return true;
}

nlohmann::json cfToJson(CFTypeRef value) {
    using nlohmann::json;
    if (auto s = ZT_CF::cast<CFStringRef>(value)) return json{{"string", s->utf8()}};
    if (auto b = ZT_CF::cast<CFBooleanRef>(value)) return json{{"bool", b->value()}};
    if (auto n = ZT_CF::cast<CFNumberRef>(value)) {
        // The key carries the number's kind, because nlohmann compares 1 and 1.0 as equal.
        if (n->isFloat()) return json{{"real", n->floating()}};
        return json{{"integer", n->integer()}};
    }
    if (auto d = ZT_CF::cast<CFDataRef>(value))
        return json{{"data", hex(d->bytes().data(), d->bytes().size())}};
    if (auto a = ZT_CF::cast<CFArrayRef>(value)) {
        // Starting from json::array() keeps an empty array as []; a default json would be null.
        json out = json::array();
        for (CFTypeRef v : a->values()) out.push_back(cfToJson(v));
        return out;
    }
    if (auto d = ZT_CF::cast<CFDictionaryRef>(value)) {
        json out = json::object();
        for (auto& [k, v] : d->entries())
            out[ZT_CF::toStdString(ZT_CF::cast<CFStringRef>(k))] = cfToJson(v);
        return out;
    }
    // conv never produces this object, so an unsupported CF type shows up as a mismatch.
    return json{{"unknown", true}};
}

}  // namespace ZT_Test
