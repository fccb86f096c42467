// The desktop's file chooser for picking one file to open: Debian's zenity
// (a GTK file chooser) runs as a child process, started with an argument
// vector (no shell), and the chosen path comes back through a pipe.
//
// Linux hosts own the GUI thread and its loop, so the chooser never waits
// on it: start returns at once and the owner polls from its timer tick
// (waitpid WNOHANG and a non-blocking read) until the child has ended.
// Ending or destroying the chooser while it is open kills the child and
// reaps it.
//
// Thread contract: one thread (the editor's main thread) uses an object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZT_Platform {

class FileChooser {
public:
    // The program that shows the chooser.
    static constexpr const char* kProgram = "zenity";

    struct Request {
        std::string title;
        // A filter offered (and selected) in the chooser: its name and its
        // patterns ("*.ext"); no patterns: no filter.
        std::string filterName;
        std::vector<std::string> patterns;
        // The folder it starts in; empty: the chooser's own choice.
        std::string directory;
        // The top-level window it is kept above (X11 window id); 0: none.
        uint64_t parentWindow = 0;
    };

    enum class Start {
        Started,
        AlreadyOpen,     // one chooser at a time per object: nothing new started
        ProgramMissing,  // zenity is not on PATH
        Failed,          // could not be started
    };

    FileChooser() = default;
    ~FileChooser();
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

    // The command line a request gives (without the program's full path).
    static std::vector<std::string> commandLine(const Request& request);

    Start start(const Request& request);
    bool isOpen() const { return m_pid > 0; }
    // Never waits. True once the open chooser has ended (it is then
    // closed): `chosen` gets the path, or none when it was cancelled or
    // failed. False while it is still up or when none is open.
    bool poll(std::optional<std::string>& chosen);
    // Kills an open chooser and reaps it; no answer is given.
    void close();

private:
    void drain();
    int m_pid = -1;
    int m_fd = -1;
    std::string m_output;
};

}  // namespace ZT_Platform
