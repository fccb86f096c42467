// pulsemire-presets over soundset packages: verify, pack (verified first)
// and unpack. The jobs are the editor's own (ZT_SoundsetJobs.h), run on a
// thread of their own: they name their thread, which must not be the
// process's.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "ZT_Files/Archive/ZT_ArchiveReader.h"
#include "ZT_Files/Archive/ZT_PackJob.h"
#include "ZT_Files/Archive/ZT_SoundsetJobs.h"
#include "ZT_Files/Archive/ZT_UnpackArchive.h"
#include "ZentrixFrame/Files/ZT_OutputFiles.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/Files/ZT_WritePlace.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "tools/Presets/ZT_PresetsTool.h"

namespace fs = boost::filesystem;

namespace ZT_PresetsTool {

namespace {

constexpr const char* kSoundsetExtension = ".vorn-soundset";

// What the verify expects, said once when a source fails: the problems
// name files that are "not recognized" or "require a subfolder" without
// saying where they belong.
constexpr const char* kLayoutHint =
    "A soundset folder holds config.json, a JSON object with \"type\": \"vorn-soundset\",\n"
    "\"main_product\": \"Pulsemire\", \"sub_product\": \"Pulsemire\", the texts\n"
    "manufacturer, min_product_version (\"1.0\") and title, the integer revision,\n"
    "and author, copyright and description if you like; and its files in these\n"
    "folders:\n"
    "  Presets/Pulsemire/<folder>/<name>.vpt       presets (a folder per bank)\n"
    "  NKS Presets/Pulsemire/<folder>/<name>.nksf  NKS presets\n"
    "  NKS Previews/Pulsemire/<folder>/<name>.nksf.ogg\n"
    "  Tunefiles/<name>.tun, Documentation/<name>.pdf or .txt,\n"
    "  Wavetables/<title>/<name>.wav or .vrm\n";

// The pack job's last text per source: "soundset '...' packed" or the
// reason it failed; and per source what the job left out of the package
// (links, FIFOs), which the user must hear of: the package misses them.
class PackToolProgress final : public ZT_FileArchive::Progress {
public:
    std::vector<std::string> outcome;
    std::vector<std::string> leftOut;

    void addMessage(const std::string& message) override {
        if (m_current < 1 || size_t(m_current) > outcome.size()) return;
        outcome[m_current - 1] = message;
        // "packing '<name>': left out '<path>' (<reason>), ..."
        if (const size_t at = message.find("': left out "); at != std::string::npos)
            leftOut[m_current - 1] = message.substr(at + 3);
    }
    void setProgress(float) override {}
    void finish() override {}
    void setCurrent(int item) override { m_current = item; }
    void setTotal(int items) override {
        outcome.assign(size_t(std::max(items, 0)), "");
        leftOut.assign(outcome.size(), "");
    }
    const char* getMessage() const override { return ""; }
    float getProgress() const override { return 0; }
    bool isFinished() const override { return false; }
    int getCurrent() const override { return m_current; }
    int getTotal() const override { return int(outcome.size()); }

private:
    int m_current = 0;
};

bool packed(const std::string& said) {
    return said.starts_with("soundset '") && said.ends_with("' packed");
}

// What the job left out of the package of source `i`, on `err`.
void tellLeftOut(const PackToolProgress& progress, size_t i, const std::string& source,
                 std::ostream& err) {
    if (i < progress.leftOut.size() && !progress.leftOut[i].empty())
        err << "pulsemire-presets: " << ZT_STD::quotedFileName(source) << ": "
            << ZT_STD::oneLine(progress.leftOut[i]) << "\n";
}

// The verify job over `paths`: one record each.
std::vector<ZT_FileArchive::VerifyRecord> verifyRecords(const std::vector<fs::path>& paths) {
    auto context = std::make_shared<ZT_FileArchive::VerifyThreadContext>();
    context->makerName = kMaker;
    context->productName = kProduct;
    context->alternativeName = kSub;
    auto progress = std::make_shared<ZT_FileArchive::SharedProgress>();
    std::thread job([&] { ZT_FileArchive::verifyArchive(paths, 1, progress, context); });
    job.join();
    return context->records;
}

// The report as the terminal gets it: the path named as a result line
// names a file, and each problem and finding one line, its control
// characters written out (the job puts the names of the members it
// found into them as they are, between quotes).
std::string reportText(const ZT_FileArchive::VerifyRecord& record) {
    ZT_FileArchive::VerifyRecord shown{ZT_STD::shownFileName(record.path), {}, {}};
    for (const std::string& problem : record.problems)
        shown.problems.push_back(ZT_STD::oneLine(problem));
    for (const std::string& text : record.manifest) shown.manifest.push_back(ZT_STD::oneLine(text));
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = ::open_memstream(&buffer, &size);
    if (!stream)
        return "verify for path " + ZT_STD::quotedFileName(record.path) + ": " +
               std::strerror(errno) + "\n";
    ZT_FileArchive::writeVerifyReport(shown, stream);
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Refuses the sources that fail their verify (all of them pass with
// --force): their problems and, once, the layout on `err`. A path that is
// no source at all (missing, or neither a folder nor a package) is refused
// in one line, --force or not: nothing could be packed from it. Answers the
// sources to pack.
std::vector<fs::path> verifiedSources(const std::vector<std::string>& sources, bool force,
                                      std::ostream& err, Failure& failure) {
    const std::vector<fs::path> paths(sources.begin(), sources.end());
    const std::vector<ZT_FileArchive::VerifyRecord> records = verifyRecords(paths);
    std::vector<fs::path> accepted;
    bool refused = false;
    for (size_t i = 0; i < paths.size(); ++i) {
        const ZT_FileArchive::VerifyRecord* record = i < records.size() ? &records[i] : nullptr;
        if (const std::string why = ZT_FileArchive::packageSourceProblem(paths[i]); !why.empty()) {
            err << "pulsemire-presets: " << ZT_STD::quotedFileName(sources[i])
                << ": not packed, it " << why << "\n";
            failure = {1, ""};
            continue;
        }
        if (force || (record && record->problems.empty())) {
            accepted.push_back(paths[i]);
            continue;
        }
        refused = true;
        err << "pulsemire-presets: " << ZT_STD::quotedFileName(sources[i])
            << ": not packed, it fails its verify";
        if (record) {
            err << " (" << record->problems.size() << " problem"
                << (record->problems.size() == 1 ? "" : "s") << "; --force packs it anyway):\n";
            for (const std::string& p : record->problems) err << "  " << ZT_STD::oneLine(p) << "\n";
        } else {
            err << "\n";
        }
    }
    if (refused) {
        err << kLayoutHint;
        failure = {1, ""};
    }
    return accepted;
}

// Where the pack job puts the package of `source` when it packs beside it.
fs::path packageBeside(const fs::path& source) {
    std::string name = source.string();
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    const fs::path trimmed(name);
    boost::system::error_code ec;
    const std::string stem =
        fs::is_directory(trimmed, ec) ? trimmed.filename().string() : trimmed.stem().string();
    return fs::absolute(trimmed).parent_path() / (stem + kSoundsetExtension);
}

// A source whose package would replace a source (a package packed beside
// itself), or two sources packed into one package: one line, or empty.
// Sources that are not there are named by the pack's own checks.
std::string packSameFileProblem(const std::vector<std::string>& sources) {
    std::vector<ZT_STD::NamedFile> inputs;
    for (const std::string& source : sources) inputs.push_back({"the source", source});
    std::vector<std::optional<ZT_STD::FileIdentity>> made;
    for (size_t i = 0; i < sources.size(); ++i) {
        made.emplace_back();
        if (!ZT_STD::inputIdentity(sources[i])) continue;
        const std::string package = packageBeside(sources[i]).string();
        if (std::string same = ZT_STD::sameFileProblem(inputs, {{"the package", package}});
            !same.empty())
            return same;
        made.back() = ZT_STD::outputIdentity(package);
        for (size_t j = 0; j < i; ++j)
            if (made[j] && made[j] == made[i])
                return ZT_STD::quotedFileName(sources[j]) + " and " +
                       ZT_STD::quotedFileName(sources[i]) + " would both be packed into " +
                       ZT_STD::quotedFileName(package);
    }
    return {};
}

}  // namespace

Failure verify(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
    const std::vector<ZT_FileArchive::VerifyRecord> records =
        verifyRecords(std::vector<fs::path>(paths.begin(), paths.end()));
    size_t failed = 0;
    bool layoutHelps = false;  // a folder or package failed, not a name
    for (const ZT_FileArchive::VerifyRecord& record : records) {
        out << reportText(record) << "\n";
        if (record.problems.empty()) continue;
        ++failed;
        layoutHelps = layoutHelps || ZT_FileArchive::packageSourceProblem(record.path).empty();
    }
    out.flush();
    if (failed == 0) return {};
    err << "pulsemire-presets: " << failed << " of " << records.size()
        << (records.size() == 1 ? " source fails" : " sources fail") << " the verify\n"
        << (layoutHelps ? kLayoutHint : "");
    return {1, ""};
}

// The pack job beside each source. Nobody can be asked, so an existing
// package is kept (answer 1) and that source fails.
Failure pack(const std::vector<std::string>& sources, bool force, std::ostream& out,
             std::ostream& err) {
    if (std::string same = packSameFileProblem(sources); !same.empty()) return {2, same};
    Failure failure;
    const std::vector<fs::path> paths = verifiedSources(sources, force, err, failure);
    if (paths.empty()) return failure;
    const auto progress = std::make_shared<PackToolProgress>();
    const auto context = std::make_shared<ZT_FileArchive::PackThreadContext>();
    context->answer = 1;
    std::thread job([&] {
        ZT_FileArchive::pack(ZT_FileArchive::SoundsetPackage, paths, std::nullopt, 1, progress,
                             context);
    });
    job.join();
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& said = i < progress->outcome.size() ? progress->outcome[i] : "";
        const fs::path package = packageBeside(paths[i]);
        tellLeftOut(*progress, i, paths[i].string(), err);
        if (packed(said)) {
            out << ZT_STD::shownFileName(package.string()) << "\n";
            continue;
        }
        boost::system::error_code ec;
        const std::string why = said.empty() ? "not packed"
                                : said.ends_with(" aborted") && fs::exists(package, ec)
                                    ? ZT_STD::quotedFileName(package.string()) + " exists already"
                                    : said;
        err << "pulsemire-presets: " << ZT_STD::quotedFileName(paths[i].string()) << ": "
            << ZT_STD::oneLine(why) << "\n";
        failure = {1, ""};
    }
    return failure;
}

// FOLDER into the named new package: the job walks to its place, packs
// into a hidden folder it makes there and renames the package in without
// replacing anything, so no half package ever has the name.
Failure packInto(const std::string& folder, const std::string& package, bool force,
                 std::ostream& out, std::ostream& err) {
    const std::string shown = ZT_STD::quotedFileName(package);
    if (std::string same =
            ZT_STD::sameFileProblem({{"the folder", folder}}, {{"the package", package}});
        !same.empty())
        return {2, same};
    // Said before the verify; the job walks again and keeps to what it
    // found then.
    {
        const ZT_STD::WritePlace place(package);
        if (!place.found()) return {1, shown + ": " + place.problem()};
        if (place.exists() || place.followedLastLink()) return {1, shown + ": exists already"};
    }
    Failure failure;
    if (verifiedSources({folder}, force, err, failure).empty()) return failure;
    const auto progress = std::make_shared<PackToolProgress>();
    const auto context = std::make_shared<ZT_FileArchive::PackThreadContext>();
    context->answer = 1;
    std::thread job([&] {
        ZT_FileArchive::packInto(ZT_FileArchive::SoundsetPackage, folder, package, 1, progress,
                                 context);
    });
    job.join();
    tellLeftOut(*progress, 0, folder, err);
    const std::string said = progress->outcome.empty() ? "" : progress->outcome[0];
    if (said.ends_with(" aborted")) return {1, shown + ": exists already"};
    if (!packed(said))
        return {1, ZT_STD::quotedFileName(folder) + ": " + (said.empty() ? "not packed" : said)};
    out << ZT_STD::shownFileName(fs::absolute(package).string()) << "\n";
    return {};
}

Failure unpack(const std::string& package, const std::string& folder, std::ostream& out) {
    if (std::string same =
            ZT_STD::sameFileProblem({{"the package", package}}, {{"the folder", folder}});
        !same.empty())
        return {2, same};
    if (std::string problem = ZT_STD::inputFileProblem(package, "package"); !problem.empty())
        return {1, problem};
    const ZT_FileArchive::Type type = ZT_FileArchive::getArchiveType(package);
    std::unique_ptr<ZT_FileArchive::Reader> reader =
        type == ZT_FileArchive::FolderPackage ? nullptr : ZT_FileArchive::createReader(type);
    const std::string shown = ZT_STD::quotedFileName(package);
    if (!reader)
        return {1, shown + ": not a soundset package (.vorn-soundset, .vorn-locale, .zip)"};
    if (!reader->load(package)) return {1, shown + ": the package could not be read"};
    const std::string error = ZT_FileArchive::unpackArchive(*reader, folder);
    if (!error.empty()) return {1, shown + ": " + error};
    out << ZT_STD::shownFileName(folder) << "\n";
    return {};
}

}  // namespace ZT_PresetsTool
