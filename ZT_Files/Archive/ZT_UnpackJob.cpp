// The unpack job: each package becomes a plain folder beside it.
//
// Every package is unpacked all or nothing by unpackArchive
// (ZT_UnpackArchive.h): judged whole before the first write (names that
// could lead outside, links, member count, total size, free space), written
// into a hidden staging folder with every file created by O_EXCL, and
// renamed in only when complete, in the folder the walk to the target held
// (ZT_UnpackArchive.h). When the folder exists and the user chose
// "Replace", the package is unpacked beside it first (ZT_SoundsetJobSupport.h)
// and the old folder goes to the trash only once the new one is whole.
//
// Because the package is judged and read before anything else, the
// question about an existing folder comes after the package was found
// readable: nobody is asked about an item that would fail anyway.
//
// Thread contract: the job's own thread; the question goes to the main
// thread through the context.
#include "ZT_Files/Archive/ZT_SoundsetJobs.h"

#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_SoundsetJobSupport.h"
#include "ZT_Files/Archive/ZT_UnpackArchive.h"
#include "ZentrixFrame/Files/ZT_WritePlace.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

using detail::logf;

namespace {

struct UnpackPair {
    fs::path source;
    fs::path target;
};

// Pads.vorn-soundset and Pads.Lite.vorn-soundset both give Pads.
fs::path withoutTwoExtensions(fs::path path) {
    return path.replace_extension().replace_extension();
}

std::vector<UnpackPair> unpackWorkList(const std::vector<fs::path>& sources,
                                       const std::optional<fs::path>& destination) {
    std::vector<UnpackPair> pairs;
    for (const fs::path& given : sources) {
        const fs::path source = detail::withoutTrailingSeparator(given);
        const fs::path bare = withoutTwoExtensions(source);
        pairs.push_back({source, destination ? *destination / bare.filename() : bare});
    }
    return pairs;
}

bool isSamePlace(const fs::path& a, const fs::path& b) {
    boost::system::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// Every failed item ends with this text.
void unpackFailed(Progress& progress, const std::string& name, const std::string& reason) {
    progress.addMessage(fmt::format("unpacking '{}' failed: {}", name, reason));
}

void unpackOne(const UnpackPair& pair, Verbose verbose, Progress& progress,
               PackThreadContext& context) {
    const fs::path& source = pair.source;
    const fs::path& target = pair.target;
    const std::string name = source.stem().string();
    progress.addMessage(fmt::format("preparing unpacking '{}'", name));

    const std::unique_ptr<Reader> reader = createReader(getArchiveType(source));
    if (!reader) {
        logf("ERROR: unpack failed, source path '{}' has no reader.", source.string());
        return unpackFailed(progress, name, fmt::format("'{}' is no package", source.string()));
    }
    if (!reader->load(source)) {
        logf("ERROR: unpack failed, source path '{}' could not be loaded.", source.string());
        return unpackFailed(progress, name, fmt::format("'{}' could not be read", source.string()));
    }
    // A folder source without an extension is its own destination:
    // replacing it would trash what is being unpacked.
    if (isSamePlace(source, target)) {
        logf("ERROR: unpack failed, source path '{}' is its own destination.", source.string());
        return unpackFailed(progress, name, "a folder is its own destination");
    }

    // Reached as every writer reaches its output: what is found here is
    // where the folder goes, whatever a link on the way becomes meanwhile.
    const ZT_STD::WritePlace place(target.string());
    if (!place.found()) {
        const std::string why =
            "cannot write " + ZT_STD::quotedFileName(target.string()) + ": " + place.problem();
        logf("ERROR: unpack failed, '{}' - {}", source.string(), why);
        return unpackFailed(progress, name, why);
    }
    const bool replacing = detail::somethingAt(place);
    if (replacing && !detail::replaceExisting(context, target)) {
        progress.addMessage(fmt::format("unpacking '{}' aborted", target.stem().string()));
        return;
    }

    progress.addMessage(fmt::format("unpacking '{}'", name));
    logf("unpacking '{}' into '{}'.", source.string(), target.string());
    // unpackArchive asks before each member and once at the end whether to
    // stop: the count of those calls is the share done.
    const size_t count = reader->getEntries().size();
    size_t done = 0;
    const auto advance = [&] {
        progress.setProgress(count ? float(std::min(done, count)) / float(count) * 100.0f : 100.0f);
        ++done;
        return false;
    };

    std::string error;
    if (!replacing) {
        error = unpackArchiveAt(*reader, place.folder(), place.name(), target, {}, {}, advance);
    } else {
        const auto work = detail::workFolderBeside(place, target.parent_path(), "unpacking", error);
        if (work) {
            // Named as the result; the work folder's own name shows what it
            // is for.
            const std::string item = "unpacked";
            error = unpackArchiveAt(*reader, work->descriptor(), item, target, {}, {}, advance);
            if (error.empty()) error = detail::moveResultInPlace(*work, item, place, target, true);
        }
    }
    if (!error.empty()) {
        logf("ERROR: unpack failed, '{}' - {}", source.string(), error);
        return unpackFailed(progress, name, error);
    }
    if (verbose == 0) {
        for (const Entry& entry : reader->getEntries())
            if (!entry.isFolder)
                logf("unpack: copied archive file {} to {}.", entry.path,
                     (target / entry.path).string());
    }
    progress.addMessage(fmt::format("soundset '{}' unpacked", name));
}

}  // namespace

void unpack(const std::vector<fs::path>& sources, const std::optional<fs::path>& destination,
            Verbose verbose, const std::shared_ptr<Progress>& progress,
            const std::shared_ptr<PackThreadContext>& context) {
    const detail::PackJobEnd end{*progress, *context};
    try {
        if (destination && !ensureDestinationDirectory(*destination)) return;
        const std::vector<UnpackPair> pairs = unpackWorkList(sources, destination);
        nameJobThread(kUnpackThreadSuffix);
        progress->setTotal(static_cast<int>(pairs.size()));
        for (size_t k = 0; k < pairs.size(); ++k) {
            progress->setCurrent(static_cast<int>(k + 1));
            try {
                unpackOne(pairs[k], verbose, *progress, *context);
            } catch (const std::exception& e) {
                logf("ERROR: unpack failed, '{}' - {}", pairs[k].source.string(), e.what());
            }
        }
    } catch (const std::exception& e) {
        logf("ERROR: unpack failed - {}", e.what());
    }
}

}  // namespace ZT_FileArchive
