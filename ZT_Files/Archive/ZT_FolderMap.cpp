#include "ZT_Files/Archive/ZT_FolderMap.h"

#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_HeaderTables.h"

#include <boost/filesystem/operations.hpp>
#include <cmath>
#include <nlohmann/json.hpp>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

using detail::logf;

namespace {
bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

fs::path joined(fs::path::const_iterator from, fs::path::const_iterator to) {
    fs::path out;
    for (; from != to; ++from) out /= *from;
    return out;
}

// A receipt date as whole seconds: integers as they are, floating numbers
// truncated toward zero, booleans as 0 or 1; other types throw the
// library's "type must be number, but is ...".
std::int64_t receiptSeconds(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_float()) {
        const double seconds = std::trunc(value.get<double>());
        // Converting a double beyond the 64-bit range is undefined.
        if (!(seconds >= -9.2e18 && seconds <= 9.2e18))
            throw std::out_of_range(fmt::format("receipt date {} is out of range", seconds));
        return static_cast<std::int64_t>(seconds);
    }
    return value.get<std::int64_t>();
}

const char* const kStarted = "LastInstallDateStarted";
const char* const kFinished = "LastInstallDateFinished";
}  // namespace

const FolderMap& defaultFolderMap() {
    using D = ZT_FolderDomain;
    using T = ZT_FolderType;
    static const FolderMap rows = {
        {"Presets", D::User, T::Presets, 2, {}, {}},
        {"NKS Presets", D::Local, T::NKS, 2, {}, {}},
        {"NKS Previews", D::Local, T::NKS, 3, {}, {}},
        {"Documentation", D::Local, T::Documentation, 1, {}, {}},
        {"Modules", D::Local, T::Modules, 1, {}, {}},
        {"Wavetables", D::Local, T::Wavetables, 1, {}, {}},
        {"Tunefiles", D::Local, T::Tunefiles, 0, {}, {}},
    };
    return rows;
}

FolderMap buildFolderMap(const std::string& makerName, const std::string& productName,
                         const std::vector<std::string>& subProducts) {
    FolderMap map;
    for (const FolderMapRow& row : defaultFolderMap()) {
        for (const std::string& subProduct : subProducts) {
            // No sibling-product edition installs through this product, so
            // the lookup always takes the installing product's name.
            const ZT_OptionalPath folder =
                SFindDirectory(row.folderType, row.domain, makerName, productName, subProduct,
                               ZT_FolderCreateMode::AsIs);
            if (!folder) {
                logf("FolderMap: Can't find mapping for sub-dir {}.", row.subFolder);
                continue;
            }
            FolderMapRow mapped = row;
            mapped.destination = folder->string();
            mapped.subProduct = subProduct;
            map.push_back(std::move(mapped));
        }
    }
    return map;
}

const FolderMapRow* findFolderMapRow(const FolderMap& map, const fs::path& first,
                                     const fs::path& second) {
    for (const FolderMapRow& row : map) {
        if (fs::path(row.subFolder).compare(first) != 0) continue;
        if ((row.mode == 2 || row.mode == 3) && row.subProduct != second.string()) continue;
        return &row;
    }
    return nullptr;
}

std::optional<fs::path> relativeDestinationPath(const FolderMapRow& row, const fs::path& entryPath,
                                                const std::vector<std::string>& subProducts,
                                                bool isFolder) {
    if (!isConfinedEntryPath(entryPath)) {
        logf("ERROR[map]: unsafe path {}", entryPath.string());
        return std::nullopt;
    }
    if (row.mode != 2 && row.mode != 3)
        return joined(std::next(entryPath.begin()), entryPath.end());

    if (entryPath.compare(fs::path(row.subFolder)) == 0) return std::nullopt;
    auto match = entryPath.begin();
    if (!subProducts.empty()) {
        for (; match != entryPath.end(); ++match) {
            const std::string element = match->string();
            bool named = false;
            for (const std::string& subProduct : subProducts)
                named = named || equalsIgnoringAsciiCase(element, subProduct);
            if (named) break;
        }
        if (match == entryPath.end()) {
            logf("ERROR[map]: no subproduct for path {}", entryPath.string());
            return std::nullopt;
        }
    }
    fs::path relative = joined(std::next(match), entryPath.end());
    if (row.mode == 3) {
        // Previews live in a ".previews" folder beside what they preview; a
        // folder of the previews tree gets its own ".previews" folder.
        relative = isFolder ? relative / ".previews"
                            : relative.parent_path() / ".previews" / relative.filename();
    }
    return relative;
}

std::optional<fs::path> receiptPath(const std::string& makerName, const std::string& productName,
                                    const std::string& title) {
    const ZT_OptionalPath folder =
        SFindDirectory(ZT_FolderType::Receipts, ZT_FolderDomain::Local, makerName, productName, {},
                       ZT_FolderCreateMode::CreateIfMissing);
    if (!folder) return std::nullopt;
    return *folder / (asFileNameElement(title) + ".json");
}

std::pair<std::int64_t, std::int64_t> readReceiptTimes(const std::string& makerName,
                                                       const std::string& productName,
                                                       const std::string& title) {
    const std::optional<fs::path> path = receiptPath(makerName, productName, title);
    boost::system::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return {0, 0};
    // A receipt is a few hundred bytes of JSON; one of a megabyte is no
    // receipt of ours and is read no further.
    const Buffer file = ZT_FileView::readFile(path->string(), std::uint64_t(1) << 20);
    static const std::uint8_t kNothing = 0;
    const std::uint8_t* first = file ? file->data() : &kNothing;
    const std::uint8_t* last = file ? first + file->size() : &kNothing;
    const nlohmann::json receipt = nlohmann::json::parse(first, last);
    if (!receipt.is_object() || !receipt.contains(kStarted)) return {0, 0};
    const std::int64_t started = receiptSeconds(receipt.at(kStarted));
    const std::int64_t finished =
        receipt.contains(kFinished) ? receiptSeconds(receipt.at(kFinished)) : started;
    return {started, finished};
}

std::string receiptText(const std::string& makerName, const std::string& productName,
                        const std::string& alternativeName, const Reader& reader,
                        std::int64_t started, std::int64_t finished) {
    std::int32_t minProductVersion = 0;
    if (const boost::any* v = reader.findUserData(std::string(ZT_SoundsetKey::minProductVersion)))
        minProductVersion = static_cast<std::int32_t>(Reader::userDataAs<unsigned int>(*v));
    std::int32_t revision = 0;
    if (const boost::any* v = reader.findUserData(std::string(ZT_SoundsetKey::revision)))
        revision = Reader::userDataAs<int>(*v);

    nlohmann::json receipt = nlohmann::json::object();
    receipt[kFinished] = finished;
    receipt[kStarted] = started;
    receipt[std::string(ZT_SoundsetKey::mainProduct)] = productName;
    receipt[std::string(ZT_SoundsetKey::manufacturer)] = makerName;
    receipt[std::string(ZT_SoundsetKey::minProductVersion)] = minProductVersion;
    receipt[std::string(ZT_SoundsetKey::revision)] = revision;
    receipt[std::string(ZT_SoundsetKey::subProduct)] = alternativeName;
    receipt[std::string(ZT_SoundsetKey::title)] = getTitle(reader);
    return receipt.dump(4);
}

void writeReceipt(const std::string& makerName, const std::string& productName,
                  const std::string& alternativeName, const Reader& reader, std::int64_t started,
                  std::int64_t finished) {
    const std::string text =
        receiptText(makerName, productName, alternativeName, reader, started, finished);
    const std::optional<fs::path> path = receiptPath(makerName, productName, getTitle(reader));
    if (!path) return;
    ZT_STD::replaceFile(*path, text);
}

}  // namespace ZT_FileArchive
