// Helpers of the archive tests: outside programs (python3 for fixture ZIP
// files and receipts, unzip and zipinfo as judges of written archives), a
// scripted answerer for the jobs' questions, and listings of folder trees.
#pragma once

#include "ZT_Files/ZT_Alerts.h"
#include "tests/support/TestSupport.h"

#include <deque>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace ZT_Test {

// The program's full path, or empty. python3 is taken from /usr/bin first:
// the one on PATH may be a private build without zlib.
inline std::string findProgram(const std::string& name) {
    if (boost::filesystem::exists("/usr/bin/" + name)) return "/usr/bin/" + name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const boost::filesystem::path candidate =
            boost::filesystem::path(dirs.substr(start, end - start)) / name;
        if (!dirs.substr(start, end - start).empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

// Runs a program with its standard output (and error) in `output`; its exit
// code, or -1.
inline int runCapturing(const std::vector<std::string>& argv, std::string& output) {
    TempDir dir;
    const boost::filesystem::path file = dir.path() / "out.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    const int code = rc == 0 ? waitForProgram(pid) : -1;
    output = readFile(file);
    return code;
}

// Writes a ZIP file with python3's zipfile after a JSON member list (see
// tests/ZT_Files/data/make_zip.py); false when python3 is missing or failed.
inline bool makeZip(const boost::filesystem::path& out, const std::string& spec) {
    const std::string python = findProgram("python3");
    if (python.empty()) return false;
    const std::string script = (sourceDir() / "tests/ZT_Files/data/make_zip.py").string();
    std::string output;
    const int code = runCapturing({python, script, out.string(), spec}, output);
    if (code != 0) ADD_FAILURE() << "make_zip.py failed: " << output;
    return code == 0;
}

#define ZT_REQUIRE_PROGRAM(name)                                       \
    do {                                                               \
        if (::ZT_Test::findProgram(name).empty())                      \
            GTEST_SKIP() << name << " is not installed; test not run"; \
    } while (0)

// Every file, folder and link below `root` as sorted relative lines:
// "a/" for a folder, "a -> target" for a link, "a=content" for a file;
// the relative paths in `skip` are left out with everything below them.
inline std::string treeOf(const boost::filesystem::path& root,
                          const std::vector<std::string>& skip = {}) {
    namespace fs = boost::filesystem;
    std::vector<std::string> lines;
    boost::system::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(root).string();
        if (std::find(skip.begin(), skip.end(), rel) != skip.end()) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st))
            lines.push_back(rel + " -> " + fs::read_symlink(it->path()).string());
        else if (fs::is_directory(st))
            lines.push_back(rel + "/");
        else
            lines.push_back(rel + "=" + readFile(it->path()));
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Answers the jobs' questions from a script, recording each question.
class ScriptedAlerts final : public ZT_Alert::Presenter {
public:
    explicit ScriptedAlerts(std::deque<std::string> answers) : m_answers(std::move(answers)) {}

    std::string run(const std::string& message, const std::string& informative,
                    const std::vector<std::string>& buttons, int style) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string asked = message + " | " + informative + " |";
        for (const std::string& b : buttons) asked += " [" + b + "]";
        asked += " style " + std::to_string(style);
        m_asked.push_back(asked);
        if (m_answers.empty()) return {};
        std::string answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    std::vector<std::string> asked() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_answers;
    std::vector<std::string> m_asked;
};

// Installs a scripted answerer for the lifetime of the object.
class ScopedAlerts {
public:
    explicit ScopedAlerts(std::deque<std::string> answers)
        : m_alerts(std::make_shared<ScriptedAlerts>(std::move(answers))),
          m_previous(ZT_Alert::setPresenter(m_alerts)) {}
    ~ScopedAlerts() { ZT_Alert::setPresenter(m_previous); }
    ScriptedAlerts& operator*() const { return *m_alerts; }
    ScriptedAlerts* operator->() const { return m_alerts.get(); }

private:
    std::shared_ptr<ScriptedAlerts> m_alerts;
    std::shared_ptr<ZT_Alert::Presenter> m_previous;
};

}  // namespace ZT_Test
