// The pack job: each folder (or package) becomes a new package beside it.
//
// The package's place is walked as every writer walks its output, and the
// package written under a name of its own inside a hidden work folder made
// in the folder the walk held (ZT_SoundsetJobSupport.h), renamed in, within
// that folder, only after its last commit succeeded, so a failed member, a
// failed commit or a crash leaves no half package where the package belongs
// and never touches an existing one; with "Replace" the old package goes to the trash only
// then. libzip writes every commit into a new temporary file of its own
// (mkstemp, so created exclusively) and renames that over the work name.
//
// A source with a member whose name holds a backslash is refused: the
// package would give it back as another name (a folder and a file below
// it), which no reader of packages can tell from a Windows packer's
// separator.
//
// Entries with an element beginning with "." (".DS_Store", ".git/...") are
// left out, already when the source is listed. Of a folder only regular
// files and folders are packed: a link (which could name any file of the
// system) or a FIFO is left out, and the log and the progress name it. A
// folder's empty file is packed as an empty file, and a file whose bytes
// cannot be read, or that another program changed since it was listed,
// fails the package instead of being packed as empty or cut.
//
// Thread contract: the job's own thread; the question goes to the main
// thread through the context.
#include "ZT_Files/Archive/ZT_PackJob.h"

#include "ZT_Files/Archive/ZT_ArchiveLimits.h"
#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_ArchiveWriter.h"
#include "ZT_Files/Archive/ZT_DirArchiveReader.h"
#include "ZT_Files/Archive/ZT_SoundsetJobSupport.h"

#include "ZentrixFrame/Files/ZT_WritePlace.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

using detail::logf;

// Measured with bench_SoundsetPack (presets of about 6 KB from the factory
// bank, medians of 3, release build, shared machine under load):
//
//                         1,000 presets          5,000 presets
//   every 100 files       293 ms, 16.1 MB        2,196 ms, 373 MB written
//   this policy           183 ms,  3.0 MB          878 ms, 14.9 MB written
//   plain libzip, 1 pass  147 ms,  3.0 MB          729 ms, 14.9 MB written
//
// (packages of 2.9 and 14.6 MB). Committing every 100 files rewrites the
// package 50 times for 5,000 presets: 25 times its size written, 2.5 times
// the time. Bounding bytes instead packs a soundset of presets in one
// commit and keeps at most 32 MiB of copies. Files from 64 KiB (wavetables,
// previews) are read in the commit and hold nothing until then, so their
// number needs no bound: a soundset of them is committed once, at the end,
// instead of once per hundred files (each commit writing the whole package
// again). The rest of the gap to plain libzip is the folder reader's
// listing, which reads every file once for its CRC-32 before the pack
// starts.
const PackCommitPolicy kPackCommitPolicy{std::numeric_limits<std::uint64_t>::max(),
                                         std::uint64_t(32) << 20, std::uint64_t(64) << 10};

namespace {

struct PackPair {
    fs::path source;
    fs::path folder;
    // The package, named by the caller; empty: the source's name and the
    // writer's extension in `folder`.
    fs::path archive;
};

bool hasHiddenElement(const std::string& entryPath) {
    for (const fs::path& element : fs::path(entryPath))
        if (!element.empty() && element.string().front() == '.') return true;
    return false;
}

// What the writer has been handed since the last commit.
struct PackHeldBytes {
    std::vector<Buffer> buffers;
    std::uint64_t filesReadAtCommit = 0;
    std::uint64_t bytes = 0;

    void clear() {
        buffers.clear();
        filesReadAtCommit = 0;
        bytes = 0;
    }
};

class PackOne {
public:
    PackOne(Type type, Verbose verbose, Progress& progress, PackThreadContext& context,
            const PackCommitPolicy& policy)
        : m_type(type),
          m_verbose(verbose),
          m_progress(progress),
          m_context(context),
          m_policy(policy) {}

    void run(const PackPair& pair) {
        const fs::path& source = pair.source;
        const fs::path given = pair.archive.empty() ? pair.folder : pair.archive.parent_path();
        const fs::path folder = given.empty() ? fs::current_path() : given;
        std::unique_ptr<Writer> writer = createWriter(m_type);
        if (!writer) {
            logf("ERROR: pack failed, there is no writer for archive type {}.", int(m_type));
            return tell(source.filename().string(),
                        fmt::format("there is no writer for archive type {}", int(m_type)));
        }
        const Type kind = getArchiveType(source);
        const fs::path archive =
            !pair.archive.empty()
                ? pair.archive
                : folder / ((kind == FolderPackage ? source.filename() : source.stem()).string() +
                            writer->getExtension());
        const std::string name = archive.stem().string();
        m_progress.addMessage(fmt::format("preparing packing '{}'", name));

        const std::string why = packageSourceProblem(source);
        const std::unique_ptr<Reader> reader = why.empty() ? createReader(kind) : nullptr;
        if (!reader) {
            logf("ERROR: pack failed, '{}' {}.", source.string(), why);
            return tell(name, fmt::format("'{}' {}", source.string(), why));
        }
        // The package's place, reached as every writer reaches its output:
        // the folder found here is where the package goes, whatever a link
        // on the way becomes while the job works.
        const ZT_STD::WritePlace place(archive.string());
        if (!place.found()) {
            const std::string why =
                "cannot write " + ZT_STD::quotedFileName(archive.string()) + ": " + place.problem();
            logf("ERROR: pack failed, {}.", why);
            return tell(name, why);
        }
        logf("packing '{}' into '{}'", source.string(), archive.string());
        // Hidden entries are listed for nothing: they are never packed, and
        // a large ".git" must neither cost a CRC-32 pass nor count against
        // the package's caps. A folder reader names entries by full path.
        const EntryFilter leaveOutHidden = [&source, kind](const fs::path& path) {
            return hasHiddenElement(
                (kind == FolderPackage ? path.lexically_relative(source) : path).string());
        };
        auto* folderReader = dynamic_cast<DIR::Reader*>(reader.get());
        if (folderReader) folderReader->takeOnlyRegularFiles();
        if (!reader->load(source, 0, leaveOutHidden)) {
            logf("ERROR: pack failed, could not load source file list for '{}'.", source.string());
            return tell(name, fmt::format("'{}' could not be read", source.string()));
        }
        if (folderReader && !folderReader->leftOut().empty()) tellLeftOut(name, *folderReader);
        // The same judgement as every package unpacked or installed: names
        // that could lead outside, too many or too large members, room on
        // the disk, measured as unpacking measures it: on the folder the
        // walk holds, where the package goes (a place without a folder,
        // which the work folder refuses below, by its path).
        const FreeSpaceQuery spaceHere = [&place](const fs::path& shown) {
            return place.folder() >= 0 ? freeSpaceAt(place.folder()) : freeSpaceOf(shown);
        };
        if (const std::string refusal = checkPackage(*reader, folder, {}, spaceHere);
            !refusal.empty())
            return failed(name, refusal);
        // A name the package would give back as another one (a backslash).
        for (const Entry& entry : reader->getEntries())
            if (const std::string why = packedNameProblem(entry.path); !why.empty())
                return failed(name, fmt::format("'{}' {}", entry.path, why));

        const bool replacing = detail::somethingAt(place);
        if (replacing) {
            if (!detail::replaceExisting(m_context, archive)) {
                logf("ERROR: pack failed, destination archive '{}' already exists.",
                     archive.string());
                m_progress.addMessage(fmt::format("packing '{}' aborted", name));
                return;
            }
            note("pack: '{}' already exists, will remove.", archive.string());
        }

        std::string workError;
        const auto work = detail::workFolderBeside(place, folder, "packing", workError);
        if (!work) return failed(name, workError);
        // Written under a short name of its own (libzip commits through a
        // temporary file of that name and seven more bytes), through the
        // kernel's link to the work folder's descriptor: libzip takes only
        // a path.
        const std::string item = "package" + writer->getExtension();
        if (!writer->create(work->heldPath(item))) {
            logf("ERROR: pack failed, writer could not create archive at '{}'.", archive.string());
            return tell(name, fmt::format("could not create '{}'", archive.string()));
        }
        m_progress.addMessage(fmt::format("packing '{}'", name));
        std::string failure = addEntries(*reader, *writer, archive);
        if (!writer->close()) {
            // The writer still refers to the held bytes: it goes (trying
            // once more, then discarding) before they do.
            writer.reset();
            if (failure.empty())
                failure = fmt::format("could not write archive '{}'", archive.string());
        }
        m_held.clear();
        if (!failure.empty()) return failed(name, failure);
        if (std::string error = detail::moveResultInPlace(*work, item, place, archive, replacing);
            !error.empty())
            return failed(name, error);
        note("soundset '{}' packed.", archive.string());
        m_progress.addMessage(fmt::format("soundset '{}' packed", name));
    }

private:
    template <class... Args>
    void note(fmt::format_string<Args...> format, Args&&... args) {
        if (m_verbose == 0) logf(format, std::forward<Args>(args)...);
    }

    // Every failed item ends with this text, for the user and for callers
    // that judge the job by its progress.
    void tell(const std::string& name, const std::string& reason) {
        m_progress.addMessage(fmt::format("packing '{}' failed: {}", name, reason));
    }

    // What the folder reader did not take, named once in the progress and
    // item by item in the log.
    void tellLeftOut(const std::string& name, const DIR::Reader& reader) {
        std::string items;
        for (const DIR::Reader::LeftOut& item : reader.leftOut()) {
            logf("pack: left out '{}' of '{}' - {}.", item.path, name, item.reason);
            items += fmt::format("{}'{}' ({})", items.empty() ? "" : ", ", item.path, item.reason);
        }
        m_progress.addMessage(fmt::format("packing '{}': left out {}", name, items));
    }

    void failed(const std::string& name, const std::string& reason) {
        logf("ERROR: pack failed, {}.", reason);
        tell(name, reason);
    }

    // Empty when every entry was added; else the failure text.
    std::string addEntries(Reader& reader, Writer& writer, const fs::path& archive) {
        const std::vector<Entry>& entries = reader.getEntries();
        const size_t count = entries.size();
        const std::string shownArchive = archive.string();
        size_t committed = 0;
        for (size_t i = 0; i < count; ++i) {
            const Entry& entry = entries[i];
            if (hasHiddenElement(entry.path)) continue;
            if (entry.isFolder) {
                if (!writer.addDirectory(entry.path)) {
                    logf("Error: could not add dir '{}' to archive '{}'.", entry.path,
                         shownArchive);
                    return fmt::format("could not add dir '{}' to archive '{}'.", entry.path,
                                       shownArchive);
                }
                note("pack: adding dir '{}' to archive.", entry.path);
            } else {
                const auto* folder = dynamic_cast<const DIR::Reader*>(&reader);
                bool added = false;
                if (folder && entry.size >= m_policy.copyFilesBelow) {
                    added = writer.addFileReadAtCommit(entry.path, folder->fileOf(entry.path),
                                                       entry.size, false);
                    ++m_held.filesReadAtCommit;
                } else {
                    std::optional<Buffer> bytes = reader.loadEntry(entry.path);
                    // A folder's file that cannot be read reads as a null
                    // buffer: packing it empty would lose its content
                    // silently; one cut since it was listed has changed.
                    const std::uint64_t size = bytes && *bytes ? (*bytes)->size() : 0;
                    if (!bytes || (folder && size != entry.size)) {
                        logf("Error: could not get file '{}' in archive '{}'.", entry.path,
                             shownArchive);
                        return fmt::format("could not get file '{}' in archive '{}'.", entry.path,
                                           shownArchive);
                    }
                    hold(std::move(*bytes));
                    added = writer.addFile(entry.path, m_held.buffers.back(), false);
                }
                if (!added) {
                    logf("Error: could not write file '{}' to archive '{}'.", entry.path,
                         shownArchive);
                    return fmt::format("could not write file '{}' to archive '{}'.", entry.path,
                                       shownArchive);
                }
                note("pack: adding file '{}' to archive.", entry.path);
                ++committed;
                if (m_held.filesReadAtCommit >= m_policy.maxFilesReadAtCommit ||
                    m_held.bytes >= m_policy.maxHeldBytes) {
                    if (!writer.flush())
                        return fmt::format("could not write archive '{}'", shownArchive);
                    note("pack: committed {} files to '{}'.", committed, shownArchive);
                    m_held.clear();
                }
            }
            m_progress.setProgress(float(i) / float(count) * 100.0f);
        }
        return {};
    }

    void hold(Buffer bytes) {
        m_held.bytes += bytes ? bytes->size() : 0;
        m_held.buffers.push_back(std::move(bytes));
    }

    const Type m_type;
    const Verbose m_verbose;
    Progress& m_progress;
    PackThreadContext& m_context;
    const PackCommitPolicy& m_policy;
    PackHeldBytes m_held;
};

}  // namespace

namespace {

// The job over `pairs`, ended on every way out.
void packPairs(Type type, const std::vector<PackPair>& pairs, Verbose verbose, Progress& progress,
               PackThreadContext& context, const PackCommitPolicy& policy) {
    nameJobThread(kPackThreadSuffix);
    progress.setTotal(static_cast<int>(pairs.size()));
    for (size_t k = 0; k < pairs.size(); ++k) {
        progress.setCurrent(static_cast<int>(k + 1));
        try {
            PackOne(type, verbose, progress, context, policy).run(pairs[k]);
        } catch (const std::exception& e) {
            logf("ERROR: pack failed, '{}' - {}", pairs[k].source.string(), e.what());
        }
    }
}

}  // namespace

void packWithPolicy(Type type, const std::vector<fs::path>& sources,
                    const std::optional<fs::path>& destination, Verbose verbose,
                    const std::shared_ptr<Progress>& progress,
                    const std::shared_ptr<PackThreadContext>& context,
                    const PackCommitPolicy& policy) {
    const detail::PackJobEnd end{*progress, *context};
    try {
        if (destination && !ensureDestinationDirectory(*destination)) return;
        std::vector<PackPair> pairs;
        for (const fs::path& given : sources) {
            const fs::path source = detail::withoutTrailingSeparator(given);
            const fs::path folder = destination
                                        ? detail::withoutTrailingSeparator(*destination)
                                        : detail::withoutTrailingSeparator(source.parent_path());
            pairs.push_back({source, folder.empty() ? fs::current_path() : folder, {}});
        }
        packPairs(type, pairs, verbose, *progress, *context, policy);
    } catch (const std::exception& e) {
        logf("ERROR: pack failed - {}", e.what());
    }
}

void pack(Type type, const std::vector<fs::path>& sources,
          const std::optional<fs::path>& destination, Verbose verbose,
          const std::shared_ptr<Progress>& progress,
          const std::shared_ptr<PackThreadContext>& context) {
    packWithPolicy(type, sources, destination, verbose, progress, context, kPackCommitPolicy);
}

void packInto(Type type, const fs::path& source, const fs::path& archive, Verbose verbose,
              const std::shared_ptr<Progress>& progress,
              const std::shared_ptr<PackThreadContext>& context) {
    const detail::PackJobEnd end{*progress, *context};
    try {
        const fs::path from = detail::withoutTrailingSeparator(source);
        packPairs(type, {{from, {}, archive}}, verbose, *progress, *context, kPackCommitPolicy);
    } catch (const std::exception& e) {
        logf("ERROR: pack failed - {}", e.what());
    }
}

}  // namespace ZT_FileArchive
