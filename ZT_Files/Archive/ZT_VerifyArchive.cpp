// The verify job: walks each soundset source (a folder or a package) and
// records, per path, what breaks the rules of the soundset format and what
// was found and accepted. The rules themselves are in ZT_VerifyChecks.cpp.
//
// Per path: the reader by the path's kind, the configuration file, the
// entries in the reader's order dispatched by their top folder, then the
// pairing of presets, NKS presets and previews per product group. No rule
// stops the walk; only an exception escaping the checks cuts the path short
// ("INTERNAL ERROR: ..."), and the next path is checked as usual.
#include <algorithm>
#include <fmt/format.h>

#include <boost/filesystem/path.hpp>

#include "ZT_Files/Archive/ZT_ArchiveLimits.h"
#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_SoundsetJobs.h"
#include "ZT_Files/Archive/ZT_VerifyArchive.h"
#include "ZT_Files/Presets/ZT_FileTypes.h"
#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "ZentrixFrame/ZT_HeaderTables.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

namespace {

namespace Key = ZT_SoundsetKey;

std::string_view textOf(const Buffer& bytes) {
    // An unset buffer has no data to point at and reads as empty text. Otherwise the view borrows
    // the bytes, so the buffer must outlive it.
    if (!bytes) return {};
    return {reinterpret_cast<const char*>(bytes->data()), size_t(bytes->size())};
}

// For "Wavetables/Pads/a.wav", index 0 gives "Wavetables" and index 1 gives "Pads". An index past
// the end gives an empty string, so callers can compare the result without checking the depth
// first.
std::string element(const fs::path& path, int index) {
    auto it = path.begin();
    for (int i = 0; i < index && it != path.end(); ++i) ++it;
    return it != path.end() ? it->string() : std::string();
}

// Counts folders and file name together: "Wavetables/Pads/a.wav" has depth 3.
size_t depthOf(const fs::path& path) {
    return size_t(std::distance(path.begin(), path.end()));
}

// The definition the product name stands for, and its group (0 the
// instruments, whose flags word is 0; 1 the effects).
const ZT_PluginDefinition* definitionOf(const std::string& product) {
    return ZT_PluginDefinitions::findByName(product.c_str());
}
int groupOf(const ZT_PluginDefinition& definition) {
    return definition.flags == 0 ? 0 : 1;
}

// Checks a single source and writes what it finds into the record it was given. run sets the
// members in the order the later steps need them: the factory flag and sub-products before the
// walk, the title at its start, the tables during it and the group checks after it. An instance
// must not be used for a second path, because the tables would still hold the content of the
// first.
class PathVerifier {
public:
    PathVerifier(const VerifyThreadContext& context, Progress& progress, VerifyRecord& record)
        : m_context(context), m_progress(progress), m_record(record) {}

    void run(const fs::path& path) {
        // Settled before a reader is made, so a source refused here is never opened by one.
        if (const std::string why = packageSourceProblem(path); !why.empty())
            return problem("'{}' {}.", path.string(), why);
        const std::unique_ptr<Reader> reader = createReader(getArchiveType(path));
        if (!reader) return problem("'{}' failed to load.", path.string());
        if (!reader->load(path, 0, {})) return problem("'{}' failed to load.", path.string());
        m_progress.addMessage("preparing verify");
        m_progress.addMessage("verifying config file");
        // Only the presence of the key counts, not its value. The flag is passed to
        // checkProductFolders for presets, NKS presets and previews.
        m_factoryContent = reader->findUserData(std::string(Key::factoryContent)) != nullptr;
        const bool soundsetKeysRead = checkConfigFile(*reader);
        try {
            // Has to come before the walk, since the product checks of the entries read
            // m_subProducts. A missing key leaves the list empty and the walk still runs, so other
            // problems of the source are reported in the same pass.
            if (const boost::any* value = reader->findUserData(std::string(Key::subProduct)))
                m_subProducts = Reader::userDataAs<std::vector<std::string>>(*value);
            else if (soundsetKeysRead)  // else the "type" problem says why
                problem("soundset has no key '{}'.", Key::subProduct);
            m_progress.addMessage("verifying files");
            // Judged by the name alone: a path without an extension counts as a folder. The flag
            // is used only to pass over .DS_Store files.
            m_folderVerified = path.extension().empty();
            walkEntries(*reader);
            // The pairing needs complete tables, so it runs once per group after the walk, not
            // entry by entry.
            checkNKSContent(m_record, m_tables[0].presets, m_tables[0].nksPresets,
                            m_tables[0].nksPreviews, m_subProducts);
            checkNKSContent(m_record, m_tables[1].presets, m_tables[1].nksPresets,
                            m_tables[1].nksPreviews, m_subProducts);
            checkGroupBalance();
        } catch (const std::exception& e) {
            // Problems recorded before the exception stay in the record, and this one makes sure
            // that the path does not pass.
            problem("INTERNAL ERROR: verify exception {}", e.what());
        }
    }

private:
    // One problem is enough to fail the path, as verifyArchive only tests whether the list is
    // empty. Checks leave with "return problem(...)", which ends that check but not the walk.
    template <class... Args>
    void problem(fmt::format_string<Args...> format, Args&&... args) {
        m_record.problems.push_back(fmt::format(format, std::forward<Args>(args)...));
    }
    // Manifest lines are information only and have no influence on whether the path passes.
    template <class... Args>
    void found(fmt::format_string<Args...> format, Args&&... args) {
        m_record.manifest.push_back(fmt::format(format, std::forward<Args>(args)...));
    }

    void wrongProduct(const std::string& name, const std::string& found) {
        problem("'{}' wrong product name, found: '{}' expected: '{}'", name, found,
                m_context.alternativeName);
    }

    // False when the file's "type" made the reader pass its soundset keys
    // over.
    bool checkConfigFile(Reader& reader) {
        const std::string name(Key::configFile);
        // The folder reader answers a missing file with zero bytes, which
        // read as a malformed file that was "found": a file the listing does
        // not hold is missing, in a folder as in a package.
        const std::vector<Entry>& entries = reader.getEntries();
        // Compares the whole entry path, so a file of the same name in a subfolder does not count
        // as the configuration file.
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&](const Entry& e) { return e.path == name; });
        // Empty for a file that is not listed and for one that could not be loaded; both are
        // reported as not found.
        const std::optional<Buffer> file = listed ? reader.loadEntry(name) : std::nullopt;
        if (!file) {
            problem("config: file '{}' not found", name);
            // True although nothing was read: no key was passed over because of a "type", so run
            // still reports a missing sub-product key as a problem of its own.
            return true;
        }
        found("'{}' found.", name);
        // The optional can hold a buffer that is itself unset. The check then gets two null
        // pointers as an empty range, and no null buffer is asked for its size.
        const std::uint8_t* first = *file ? (*file)->data() : nullptr;
        return checkConfigText(first, first ? first + (*file)->size() : nullptr, m_record,
                               m_context.productName);
    }

    void walkEntries(Reader& reader) {
        const std::vector<Entry>& entries = reader.getEntries();
        const size_t n = entries.size();
        // Read before the loop, because the wavetable check compares folder names with it.
        m_title = getTitle(reader);
        // With 5 entries the progress shows 0, 25, 50, 75 and 100 percent. It is set before the
        // entry is checked, so 100 appears when the last check begins.
        for (size_t i = 0; i < n; ++i) {
            // One entry is the whole walk: 100 %, not 0 / 0.
            m_progress.setProgress(n > 1 ? float(i) * 100.0f / float(n - 1) : 100.0f);
            const Entry& entry = entries[i];
            // Folders and empty files too: each would come back under
            // another name, which is all there is to say of it.
            if (const std::string why = packedNameProblem(entry.path); !why.empty()) {
                problem("'{}' {}.", entry.path, why);
                // The folder rules are skipped for such an entry, which keeps it to one problem
                // instead of several about the same name.
                continue;
            }
            // Entries of size 0 stop here, after the name check, and so never reach the tables.
            // The configuration file was already dealt with by checkConfigFile and would otherwise
            // be reported as not recognized.
            if (entry.size == 0 || entry.path == Key::configFile) continue;
            const fs::path entryPath(entry.path);
            // Tolerated at any depth of a folder source. In a package the same file goes on to
            // checkEntry and is judged like any other.
            if (m_folderVerified && entryPath.filename() == ".DS_Store") continue;
            checkEntry(reader, entryPath);
        }
    }

    // Chooses the rules by the first path element, compared exactly, so "presets/a" matches no
    // branch. A file at the top level has its own name as first element and normally ends at the
    // last line as not recognized. Extensions are compared exactly as well: ".TUN" is not ".tun".
    void checkEntry(Reader& reader, const fs::path& entryPath) {
        const std::string first = element(entryPath, 0);
        const std::string name = entryPath.string();
        const std::string extension = entryPath.extension().string();
        if (first == "Presets" || first == "Modules") return checkPreset(reader, entryPath, first);
        if (first == "NKS Presets") return checkNksPreset(reader, entryPath);
        if (first == "NKS Previews") return checkNksPreview(entryPath);
        if (first == "Tunefiles") {
            if (extension == ".tun") return found("tunefile: '{}'", name);
            return problem("'{}' unknown file in directory", name);
        }
        if (first == "Documentation") {
            if (extension == ".pdf" || extension == ".txt")
                return found("documentation file: '{}'", name);
            return problem("'{}' unknown or misplaced file", name);
        }
        if (first == "Wavetables") {
            // "Wavetables/a.wav" has depth 2 and is refused here. "Wavetables/Pads/a.wav" has
            // depth 3 and passes on to the next test, where "Pads" must equal the soundset's
            // title.
            if (depthOf(entryPath) < 3) return problem("'{}' requires a subfolder.", name);
            if (element(entryPath, 1) != m_title)
                return problem("'{}' requires subfolder of same name as soundset: '{}'.", name,
                               m_title);
            if (extension == ".wav" || extension == ".vrm")
                return found("wavetable file: '{}'", name);
            return problem("'{}' unknown or misplaced file", name);
        }
        problem("'{}' file not recognized", name);
    }

    // Handles two kinds of preset that differ in where the expected product and module come from.
    // Under "Presets" the folders give the product and the module is "main". Under "Modules" the
    // second path element is looked up for the module's short name, and the product is the first
    // sub-product. Both then go through the same scan.
    void checkPreset(Reader& reader, const fs::path& entryPath, const std::string& first) {
        const std::string name = entryPath.string();
        const std::optional<Buffer> bytes = reader.loadEntry(entryPath);
        if (!bytes) return problem("'{}' could not be loaded.", name);
        const bool modulePreset = first == "Modules";
        std::string module = "main";
        std::string product;
        if (!modulePreset) {
            // A true result ends the check without a message from here; the helper has the record
            // and can write to it. After false, product is what the scan and the tables go by.
            if (checkProductFolders(m_subProducts, entryPath, m_record, first, product,
                                    m_factoryContent))
                return;
        } else {
            const std::string folder = element(entryPath, 1);
            const auto shortName = m_context.moduleShortNames.find(folder);
            if (shortName == m_context.moduleShortNames.end())
                return problem("'{}' could not determine module shortname for '{}'.", name, folder);
            // Without any sub-product there is no product to check against.
            if (m_subProducts.empty())
                return problem("'{}' not checked: the soundset names no sub-product.", name);
            module = shortName->second;
            // front() relies on the test for an empty list above. With several sub-products, only
            // the first is used for module presets.
            product = m_subProducts.front();
        }
        const ZT_Parser::ScanFileResult scan =
            ZT_Parser::scanFileType(name, textOf(*bytes), product, module, false, false);
        const ZT_PluginDefinition* definition = definitionOf(product);
        // Tested before the scan result is looked at, so a product without a definition is
        // reported as such whatever the scan said. groupOf below needs the definition too.
        if (!definition) return problem("preset '{}', subproduct {} not supported", name, product);
        switch (scan.code) {
            case ZT_Parser::kAccepted:
                // An accepted module preset leaves no trace: it gets no manifest line, enters no
                // table and so takes no part in the pairing with NKS content.
                if (modulePreset) return;
                // Entered before the author and bank are checked, so a preset that lacks them
                // still counts in the pairing and does not cause a second problem there.
                m_tables[groupOf(*definition)].presets[product].insert(
                    relativeContentPath(entryPath).string());
                return checkPresetMeta(name, textOf(*bytes));
            case ZT_Parser::kOtherProduct:
                return wrongProduct(name, scan.detail);
            case ZT_Parser::kOtherModule:
                return problem("'{}' wrong module name, found: '{}' expected: '{}'", name,
                               scan.detail, module);
            case ZT_Parser::kNotForList:
                return problem("'{}' unknown or misplaced file", name);
            default:
                return;
        }
    }

    // The parser fills meta through the delegate. The author is tested first, so a preset lacking
    // both author and bank gets only the author problem; the bank shows up once the author is
    // there.
    void checkPresetMeta(const std::string& name, std::string_view text) {
        ZT_Parser::MetaText meta;
        ZT_Parser::MetaDelegate delegate(meta);
        ZT_Parser::parse(text, delegate);
        if (meta.author.empty()) return problem("preset '{}' requires Author name.", name);
        if (meta.bank.empty()) return problem("preset '{}' requires Bank name.", name);
        found("preset '{}' (verified)", name);
    }

    void checkNksPreset(Reader& reader, const fs::path& entryPath) {
        const std::string name = entryPath.string();
        const std::string extension = entryPath.extension().string();
        // The extension is tested before loading, so a file of another kind is refused without
        // reading its content.
        if (extension != ".nksf" && extension != ".nksfx")
            return problem("'{}' unknown or misplaced file", name);
        const std::optional<Buffer> bytes = reader.loadEntry(entryPath);
        if (!bytes) return problem("'{}' could not be loaded", name);
        std::string product;
        if (checkProductFolders(m_subProducts, entryPath, m_record, "NKS Presets", product,
                                m_factoryContent))
            return;
        const ZT_PluginDefinition* definition = definitionOf(product);
        if (!definition)
            return problem("nks preset '{}', subproduct {} not supported", name, product);
        const int group = groupOf(*definition);
        // Group 0 takes ".nksf" and group 1 takes ".nksfx". As only these two get past the first
        // test, each message can name the wrong extension as fixed text.
        if (group == 0 && extension != ".nksf")
            return problem("'{}' extension should be '.nksf' but is '.nksfx'", name);
        if (group == 1 && extension != ".nksfx")
            return problem("'{}' extension should be '.nksfx' but is '.nksf'", name);
        const ZT_Parser::ScanFileResult scan =
            ZT_Parser::scanFileType(name, textOf(*bytes), product, "main", true, false);
        if (scan.code == ZT_Parser::kAccepted) {
            m_tables[group].nksPresets[product].insert(relativeContentPath(entryPath).string());
            return found("nks preset '{}' (verified)", name);
        }
        if (scan.code == ZT_Parser::kOtherProduct) return wrongProduct(name, scan.detail);
        // Every scan code other than the two above is a problem here, whereas checkPreset lets
        // codes it does not name pass without a message.
        problem("'{}' unkown or misplaced file", name);
    }

    // Judges a preview by its path alone; the audio is never loaded.
    void checkNksPreview(const fs::path& entryPath) {
        const std::string name = entryPath.string();
        if (entryPath.extension() != ".ogg") return problem("'{}' unknown file in directory", name);
        // The stem of "Lead.nksf.ogg" is "Lead.nksf", whose extension is ".nksf". For a plain
        // "Lead.ogg" the inner extension is empty, and the file is refused.
        const fs::path inner = entryPath.stem().extension();
        if (inner != ".nksf" && inner != ".nksfx")
            return problem("'{}' ogg file requires extension '.nksf.ogg' or '.nksfx.ogg'", name);
        std::string product;
        if (checkProductFolders(m_subProducts, entryPath, m_record, "NKS Previews", product,
                                m_factoryContent))
            return;
        const ZT_PluginDefinition* definition = definitionOf(product);
        if (!definition)
            return problem("NKS Preview '{}', subproduct {} not supported", name, product);
        m_tables[groupOf(*definition)].nksPreviews[product].insert(
            relativeContentPath(entryPath).string());
        found("nks preview '{}' found", name);
    }

    // Both groups have presets but only one has NKS presets. Counted from
    // what the walk put into the tables.
    void checkGroupBalance() {
        const bool bothHavePresets = !m_tables[0].presets.empty() && !m_tables[1].presets.empty();
        // Comparing the two results with != is true when exactly one group lacks NKS presets. If
        // both have them or neither does, the soundset is balanced and nothing is reported.
        const bool oneHasNks = m_tables[0].nksPresets.empty() != m_tables[1].nksPresets.empty();
        if (bothHavePresets && oneHasNks) problem("not all preset subproducts have nks presets.");
    }

    // These references point to objects that verifyArchive holds. They stay valid because the
    // verifier is a temporary that is gone at the end of the statement that runs it.
    const VerifyThreadContext& m_context;
    Progress& m_progress;
    VerifyRecord& m_record;
    std::vector<std::string> m_subProducts;
    std::string m_title;
    bool m_factoryContent = false;
    bool m_folderVerified = false;
    // Indexed by the result of groupOf, so the order must match the 0 and 1 it returns.
    ContentTables m_tables[2];  // instruments, effects
};

// Finishes the progress and the context once the job is left, however.
struct VerifyFinisher {
    Progress& progress;
    VerifyThreadContext& context;
    bool active;
    ~VerifyFinisher() {
        if (!active) return;
        // The progress goes first, because setting the context finished has to be the job's last
        // act.
        progress.finish();
        context.setFinished();
    }
};

}  // namespace

bool verifyArchive(const std::vector<fs::path>& sources, Verbose verbose,
                   const std::shared_ptr<Progress>& progress,
                   const std::shared_ptr<VerifyThreadContext>& context) {
    nameJobThread(kVerifyThreadSuffix);
    // A verify that a pack follows is finished by the pack.
    const VerifyFinisher finisher{*progress, *context, context->standalone != 0};
    progress->setTotal(static_cast<int>(sources.size()));
    bool passed = true;
    for (size_t n = 0; n < sources.size(); ++n) {
        const fs::path& path = sources[n];
        // Counted from 1 for display: three sources show 1, 2 and 3.
        progress->setCurrent(static_cast<int>(n + 1));
        progress->addMessage(fmt::format("verifying '{}'", path.string()));
        // Each path gets a new record and a new verifier, so products and presets of one source
        // cannot be paired with those of another.
        VerifyRecord record;
        record.path = path.string();
        PathVerifier(*context, *progress, record).run(path);
        if (verbose == 0) writeVerifyReport(record, stderr);
        if (!record.problems.empty()) passed = false;
        // The record is moved away here, so the report and the test for problems have to come
        // before it. It is stored for paths that passed as well, which keeps the records in the
        // order of the sources.
        context->records.push_back(std::move(record));
    }
    return passed;
}

}  // namespace ZT_FileArchive
