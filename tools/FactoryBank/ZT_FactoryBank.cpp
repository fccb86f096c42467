/*
 * Makes the files of the factory bank (patches and tunings) from the records of patches() and
 * tunings(), compares them with a checked-in tree, and copies such a tree to a destination. A
 * patch record becomes file text by way of a real engine, and then gets a meta block whose tag ids
 * come from the tag definition. compareContent runs the same writing into a temporary folder and
 * compares bytes. Failures are mostly collected as lines in the caller's problems list, and the
 * work goes on with the next item. Ask stageOverlapProblem before stageContent, because staging
 * removes destination folders before it reads the source.
 */
#include "tools/FactoryBank/ZT_FactoryBank.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZT_Files/Presets/ZT_PresetMetaWriter.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_Files/Presets/ZT_TagsDatabase.h"
#include "ZentrixFrame/Files/ZT_OutputFiles.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace fs = boost::filesystem;

namespace Pulsemire::FactoryBank {

// These three are relative to a content root, and hold alike for the checked-in tree, the
// temporary one and the staged copy. The first two are replaced whole by stageContent; the scripts
// folder is only copied over.
const char* const kFactoryFolder = "Audio/Presets/Vorn/Pulsemire/Factory";
const char* const kTunefilesFolder = "Vorn/Tunefiles";
const char* const kScriptsFolder = "Vorn/Pulsemire/Scripts";

namespace {

// The first two are read to build the third, the SQLite database.
constexpr const char* kDefinitionFile = "Pulsemire_Presets.tags";
constexpr const char* kMappingFile = "Pulsemire.nksmap";
constexpr const char* kTagsDatabaseFile = "Pulsemire_Presets.tagsdb";

// A folder of its own below the system's temporary folder, removed with the
// object.
class ScratchFolder {
public:
    // unique_path puts a random hex digit in place of each %, so runs at the same time get
    // separate folders.
    ScratchFolder()
        : m_path(fs::temp_directory_path() / fs::unique_path("pulsemire-bank-%%%%-%%%%")) {
        fs::create_directories(m_path);
    }
    ~ScratchFolder() {
        // The error code keeps remove_all from throwing out of the destructor.
        boost::system::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// The tag description of the definition and mapping files in `scripts`, as
// the preset database will load it.
struct Tags {
    // The order of these members matters: they are destroyed in reverse, so the connection lets go
    // of the attached database file before the scratch folder that holds it is removed.
    ScratchFolder scratch;
    ZT_Sqlite::Database connection{":memory:"};
    ZT_Tags::Description description;

    explicit Tags(const fs::path& scripts) {
        const fs::path file = scratch.path() / kTagsDatabaseFile;
        ZT_Tags::rebuildDatabase(scripts / kDefinitionFile, scripts / kMappingFile, file);
        // The path is bound as a value and not pasted into the SQL, so a quote in the temporary
        // folder's name does no harm.
        ZT_Sqlite::Statement attach(connection, "ATTACH DATABASE ? AS tagsDB;");
        attach.bindText(1, file.string());
        attach.step();
        ZT_Tags::Description::load(description, connection);
    }

    // Adds the ids of the comma-separated names of `group` to the record;
    // a name the tag set does not have is a problem.
    void add(ZT_Presets::MetaData& meta, const char* group, const char* names,
             const std::string& patch, std::vector<std::string>& problems) const {
        // A group the description lacks, or an empty list of names, adds nothing and reports
        // nothing.
        const ZT_Tags::TagGroup* g = description.findGroup(group);
        const std::vector<std::string> pieces = ZT_Tags::splitNames(names, ',');
        if (!g || pieces.empty()) return;
        for (const std::string& piece : pieces) {
            const std::vector<int64_t> ids = ZT_Tags::parseTagNames(description, piece, *g);
            // Each piece has to stand for exactly one tag: no match and several matches are both
            // reported, and the other pieces are still added.
            if (ids.size() != 1) {
                problems.push_back(patch + ": no tag \"" + piece + "\" in " + group);
                continue;
            }
            // The quotient is the group's key. If kTagsPerGroup were 100, id 203 would go into the
            // list of key 2. Sorting after each insertion makes the stored order independent of
            // the order of the names.
            std::vector<int64_t>& list = meta.tagsByGroup[ids[0] / ZT_Tags::kTagsPerGroup];
            list.push_back(ids[0]);
            std::sort(list.begin(), list.end());
        }
    }
};

bool writeFile(const fs::path& path, const std::string& bytes, std::vector<std::string>& problems) {
    // This error is not reported by itself; the outcome rests on replaceFile below.
    boost::system::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::string error;
    if (ZT_STD::replaceFile(path, bytes, &error)) return true;
    problems.push_back("cannot write " + path.string() + ": " + error);
    return false;
}

// The files below `folder` of `root`, as relative paths.
void listFiles(const fs::path& root, const char* folder, std::set<std::string>& out) {
    boost::system::error_code ec;
    const fs::path base = root / folder;
    if (!fs::is_directory(base, ec)) return;
    for (fs::recursive_directory_iterator it(base, ec), end; it != end; it.increment(ec)) {
        if (ec) break;
        if (fs::is_regular_file(it->path(), ec)) {
            // The generic form uses forward slashes on every platform, which lets compareContent
            // match these strings with those of patchPath and tuningPath.
            out.insert(fs::relative(it->path(), root, ec).generic_string());
        }
    }
}

}  // namespace

std::string patchPath(const Patch& patch) {
    // Folder "Bass" and name "Sub" give "Audio/Presets/Vorn/Pulsemire/Factory/Bass/Sub.vpt".
    return std::string(kFactoryFolder) + "/" + patch.folder + "/" + patch.name + ".vpt";
}

std::string tuningPath(const Tuning& tuning) {
    return std::string(kTunefilesFolder) + "/" + tuning.name + ".tun";
}

std::string patchText(const Patch& patch, std::vector<std::string>& problems) {
    // Declared before the engine, which is given its address, so that it outlives the engine.
    ZT_Platform::RunLoop loop(ZT_Platform::RunLoop::ClockMode::Manual);
    // The engine as the front ends make it.
    const std::unique_ptr<ZT_AudioMan> made =
        Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
    ZT_AudioMan& engine = *made;
    engine.setRunLoop(&loop);
    engine.setPresetReader(&ZT_PresetFileReader::instance());
    engine.engage();
    // The values read as a module followed by its name=value pairs, with semicolons between
    // modules. "Osc Tune=7 Fine=0.5;Amp Level=1" sets two parameters of Osc and one of Amp; a
    // parameter not named keeps what the engine started with. A bad pair is reported and skipped,
    // and the text is still made from the rest.
    std::istringstream modules(patch.values);
    std::string entry;
    while (std::getline(modules, entry, ';')) {
        std::istringstream words(entry);
        std::string module, pair;
        // Passes over a blank entry, such as the one a space after the last semicolon makes.
        if (!(words >> module)) continue;
        while (words >> pair) {
            const size_t eq = pair.find('=');
            const std::string name = pair.substr(0, eq);
            char* end = nullptr;
            // A word without "=" becomes NAN here, and so ends up as "has no value" below.
            const float value =
                eq == std::string::npos ? NAN : std::strtof(pair.c_str() + eq + 1, &end);
            ZT_parameter* r = engine.findModuleInfo(module.c_str())
                                  ? engine.findParameter(module.c_str(), name.c_str())
                                  : nullptr;
            const std::string where = std::string(patch.name) + ": " + module + ":" + name;
            if (!r) {
                problems.push_back(where + " is no parameter");
            } else if (!std::isfinite(value) || !end || *end != 0) {
                problems.push_back(where + " has no value");
            } else if (value < r->minValue || value > r->maxValue) {
                problems.push_back(where + "=" + pair.substr(eq + 1) + " is outside " +
                                   std::to_string(r->minValue) + " .. " +
                                   std::to_string(r->maxValue));
            } else {
                engine.setParameterValue(r->ParamID, false, value);
            }
        }
    }
    int32_t length = 0;
    const char* state = engine.getStateInfo(&length, 0, nullptr);
    // Copied by length, since the state may hold zero bytes. No state gives an empty text, for
    // which writeContent writes no file.
    std::string text = state && length > 0 ? std::string(state, size_t(length)) : std::string();
    // The engine's state ends in zero bytes (the text's terminator and the
    // padding or the extra byte a host's state buffer counts); a file needs
    // none of them: the reader ends the text at the end of the file, and the
    // data section ends at its own last line. Without them the presets are
    // text to every tool (grep, diff).
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::vector<std::string> writeContent(const fs::path& root, const fs::path& scripts,
                                      std::vector<std::string>& problems) {
    std::vector<std::string> written;
    try {
        // Loaded once for all patches. If this throws, no patch is written, but the tunings below
        // need no tags and still are.
        const Tags tags(scripts);
        for (const Patch& patch : patches()) {
            const std::string text = patchText(patch, problems);
            const fs::path path = root / patchPath(patch);
            if (text.empty() || !writeFile(path, text, problems)) continue;
            ZT_Presets::MetaData meta;
            meta.bank = "Factory";
            meta.author = "Vorn";
            meta.description = patch.description;
            tags.add(meta, "Categories", patch.categories, patch.name, problems);
            tags.add(meta, "Features", patch.features, patch.name, problems);
            tags.add(meta, "Character", patch.character, patch.name, problems);
            // The meta block goes into the file just written, so this has to follow writeFile. If
            // it fails, the path stays out of the returned list, and compareContent then lists a
            // checked-in file of that name as differing.
            if (!writePresetMetaData(path.string(), meta, tags.description)) {
                problems.push_back("cannot write the meta block of " + path.string());
                continue;
            }
            written.push_back(patchPath(patch));
        }
    } catch (const std::exception& e) {
        problems.push_back(std::string("the tag set cannot be read: ") + e.what());
    }
    for (const Tuning& tuning : tunings()) {
        if (writeFile(root / tuningPath(tuning), tuningFileText(tuning), problems)) {
            written.push_back(tuningPath(tuning));
        }
    }
    return written;
}

std::vector<std::string> compareContent(const fs::path& checkedIn,
                                        std::vector<std::string>& problems) {
    ScratchFolder now;
    // The tags come from the checked-in scripts, so a change there can make patches differ
    // although their records did not change.
    const std::vector<std::string> written =
        writeContent(now.path(), checkedIn / kScriptsFolder, problems);
    std::vector<std::string> differing;
    std::set<std::string> present;
    listFiles(checkedIn, kFactoryFolder, present);
    listFiles(checkedIn, kTunefilesFolder, present);
    for (const std::string& relative : written) {
        std::string fresh, old;
        ZT_STD::readWholeFile(now.path() / relative, fresh);
        // A file missing from the checked-in tree counts as differing.
        if (!ZT_STD::readWholeFile(checkedIn / relative, old) || old != fresh) {
            differing.push_back(relative);
        }
        present.erase(relative);
    }
    // What is left was not produced by this run. With A changed, B equal and C dropped from the
    // bank, A is found in the loop above, B is erased, and C is added here.
    for (const std::string& stale : present) differing.push_back(stale);
    return differing;
}

std::string stageOverlapProblem(const fs::path& source, const fs::path& destination) {
    // The two lists run in parallel: index 0 holds the roots, and 1 to 3 the same folder on each
    // side. The loop below pairs them by index, so add to both in the same order. An empty answer
    // means no overlap was found.
    std::vector<ZT_STD::NamedFile> inputs{{"the content", source.string()}},
        outputs{{"the destination", destination.string()}};
    for (const char* folder : {kFactoryFolder, kTunefilesFolder, kScriptsFolder}) {
        inputs.push_back({"the content's", (source / folder).string()});
        outputs.push_back({"the destination's", (destination / folder).string()});
    }
    // Each folder of the destination against the same folder of the source;
    // the destination's folders differ from each other by their names.
    for (size_t i = 0; i < inputs.size(); ++i)
        if (std::string same = ZT_STD::sameFileProblem({inputs[i]}, {outputs[i]}); !same.empty())
            return same;
    // The source below a folder the stage removes.
    for (const char* folder : {kFactoryFolder, kTunefilesFolder}) {
        const std::optional<ZT_STD::FileIdentity> removed =
            ZT_STD::inputIdentity(destination / folder);
        boost::system::error_code ec;
        // Climbs from the source to the root, comparing file identities instead of path text, so
        // links do not hide an overlap. For /a/b/c it tries /a/b/c, /a/b, /a and /. Without a
        // folder to remove, or with a source that cannot be resolved, nothing is compared.
        for (fs::path above = fs::canonical(source, ec); removed && !ec && !above.empty();
             above = above.parent_path()) {
            if (ZT_STD::inputIdentity(above) == removed)
                return "the content " + ZT_STD::quotedFileName(source.string()) + " lies in " +
                       ZT_STD::quotedFileName((destination / folder).string()) +
                       ", which the stage replaces";
            // The root has been compared by now; stopping here does not depend on what parent_path
            // gives for a root.
            if (above == above.root_path()) break;
        }
    }
    return {};
}

bool stageContent(const fs::path& source, const fs::path& destination,
                  std::vector<std::string>& problems) {
    boost::system::error_code ec;
    // The folders the content owns are replaced whole, so that a patch
    // taken out of the bank leaves the staged copy too.
    for (const char* folder : {kFactoryFolder, kTunefilesFolder})
        fs::remove_all(destination / folder, ec);
    std::set<std::string> files;
    for (const char* folder : {kFactoryFolder, kTunefilesFolder, kScriptsFolder}) {
        listFiles(source, folder, files);
    }
    for (const std::string& relative : files) {
        std::string bytes;
        if (!ZT_STD::readWholeFile(source / relative, bytes)) {
            problems.push_back("cannot read " + (source / relative).string());
            continue;
        }
        // writeFile records its own failure, so its answer is not needed here.
        writeFile(destination / relative, bytes, problems);
    }
    const fs::path scripts = destination / kScriptsFolder;
    try {
        // Has to follow the copying, because it reads the staged definition and mapping files.
        ZT_Tags::rebuildDatabase(scripts / kDefinitionFile, scripts / kMappingFile,
                                 scripts / kTagsDatabaseFile);
    } catch (const std::exception& e) {
        problems.push_back("cannot build the tags database: " + std::string(e.what()));
    }
    // Entries the caller's list already held count too, so pass an empty list to learn about this
    // stage alone.
    return problems.empty();
}

}  // namespace Pulsemire::FactoryBank
