// The shared state of the verify job, which checks soundset sources against
// the rules of the soundset format before they are packed: one record per
// verified path (what broke a rule, and what was found and accepted), and
// the logs the main thread writes from them when the job is over.
//
// The job appends the records on its thread; finalize() reads them on the
// main thread after the join (the join orders them, no lock). Each record's
// log goes beside its path ("<path>.vorn-soundset-log.txt") and is opened
// for the user when it reports problems, or always when the verify ran on
// its own (`standalone`, 1 until the archive receiver starts a verify that
// a pack follows).
//
// Thread contract: the record list is written by the job thread only and
// read by finalize() on the main thread after the job has finished.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ZT_Files/Archive/ZT_ArchiveThreadContext.h"

class ZT_ViewMan;

namespace ZT_FileArchive {

// One verified path.
struct VerifyRecord {
    std::string path;                   // as given to the job
    std::vector<std::string> problems;  // rule violations, in the order found
    std::vector<std::string> manifest;  // accepted findings, in the order found
};

// Writes the record's report to `out`: "verify for path <p> passed." or
// "verify for path <p> reported <n> problem(s):" with the problems one per
// line, then "manifest:" and the manifest one per line. The texts are
// written as they are (a brace or a percent sign in a file name is plain
// text); the stream is flushed after each line of the lists.
void writeVerifyReport(const VerifyRecord& record, std::FILE* out);

// Where the record's log goes: its path without one trailing '/', followed
// by ".vorn-soundset-log.txt" (the log of a folder lies beside it).
std::string verifyLogPath(const VerifyRecord& record);

class VerifyThreadContext final : public PackThreadContext {
public:
    // Copies of the plug-in description: the manufacturer, the main product
    // name and the sub product name (the "expected" name of product and
    // module mismatches), the synth flag.
    std::string makerName;
    std::string productName;
    std::string alternativeName;
    bool isSynth = false;
    std::vector<VerifyRecord> records;
    int standalone = 1;
    ZT_ViewMan* viewManager = nullptr;  // the editor that started the job; not owned
    // Module folder name -> module short name, by which the job checks the
    // presets below "Modules". A copy of the process's table taken when the
    // context is made (on the main thread, which alone adds to the table),
    // so that the job thread never reads the table while it grows.
    std::map<std::string, std::string> moduleShortNames;

    // Main thread.
    VerifyThreadContext();

    // Main thread, after the job: writes each record's log (an existing one
    // is replaced; a log that cannot be written goes to standard error
    // instead) and opens it with the desktop's opener when the record has
    // problems or the verify ran on its own.
    void finalize() override;
};

}  // namespace ZT_FileArchive
