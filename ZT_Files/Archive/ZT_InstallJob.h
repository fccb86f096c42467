// The install job: puts the content of one or more soundsets (folders or
// ZIP packages) into the product's folders (presets, NKS presets and
// previews, documentation, module data, wavetables, tuning files) on a
// thread of its own.
//
// It works in two phases. Planning writes nothing: for each package it maps
// every entry through the folder map (ZT_FolderMap.h), notes which
// destination files exist and which of those differ from the package (a
// file written by the previous install and untouched since, judged by its
// receipt's time window, counts as equal without being read; any other is
// compared by CRC-32). If differing files were found, the context's
// `answer` decides, asking the user once when it is 4. Installing then goes
// package by package: a dated backup folder when differing files are to be
// replaced, the planned items in entry order, the receipt.
//
// Each package is installed whole or not at all (ZT_InstallStaging.h):
// its files are first written into hidden staging folders inside their
// destination folders, then, when all were written, moved in by rename,
// each differing file moved to the backup folder (answer 3) or deleted (2)
// just before its replacement takes its place, or left alone (1). A copy
// that fails removes the staging and leaves the package uninstalled (one
// error, no receipt); an install killed half way is completed (after its
// commit point) or removed (before it) by the next install, before that
// one plans.
// Before the first write every package is judged whole (ZT_ArchiveLimits.h:
// entry names that could lead outside, links, member count, total size,
// free space) and every ZIP member to be written is read to its end once (a
// CRC mismatch, a size the directory lied about); one failure installs
// nothing at all, with the reason as the context's first error and the
// last progress message.
//
// Results stay in the context (ZT_ArchiveThreadContext.h) for the starter
// to read on the main thread after the join: new and replaced preset files,
// module folders, titles, error count and first error, whether modified
// files were found. Status texts and progress go to the Progress object.
//
// Thread contract: installJob and install run on the job's own thread; the
// question runs on the main thread through the context's poll.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveProgress.h"
#include "ZT_Files/Archive/ZT_ArchiveReader.h"
#include "ZT_Files/Archive/ZT_ArchiveThreadContext.h"

namespace ZT_FileArchive {

struct InstallItem {
    std::string entryPath;
    std::string destinationFolder;
    std::string relativePath;
    bool isFolder = false;   // the entry's size is 0
    bool exists = false;     // a file was at the destination at planning time
    bool identical = false;  // and it counts as equal to the entry
};

struct ArchivePlan {
    int modifiedCount = 0;  // existing files that differ
    int writeCount = 0;     // files to write, new or differing
    std::vector<InstallItem> items;
};

// Called at the job's normal end, on the job thread.
using InstallDoneFunction = std::function<void(InstallThreadContext*, Progress*)>;

struct InstallJobArguments {
    std::vector<boost::filesystem::path> paths;
    Verbose verbose = 1;
    std::shared_ptr<Progress> progress;
    std::shared_ptr<InstallThreadContext> context;
    InstallDoneFunction onDone;  // may be empty
};

// The job's body: makes and loads a reader per path, then runs install. A
// path without reader or a package that cannot be loaded installs nothing
// at all (logged). Always ends with the progress finished and the context's
// state 3.
void installJob(std::unique_ptr<InstallJobArguments> arguments);

// Installs the loaded packages. True when the job ran to its end; false
// after a stop or an exception (whose text is logged).
bool install(std::vector<std::unique_ptr<Reader>>& readers, Verbose verbose,
             const std::shared_ptr<Progress>& progress,
             const std::shared_ptr<InstallThreadContext>& context,
             const InstallDoneFunction& onDone);

// Starts installJob on a new thread stored in the context. Throws
// std::system_error when no thread can be started.
void startInstallJob(std::unique_ptr<InstallJobArguments> arguments);

}  // namespace ZT_FileArchive
