// The wavetable folder tree: the scan, the name order, paths, neighbours
// and the two menu shapes, and the process-wide tree.
#include "ZT_View/Controls/Wavetables/WaveTableTree.h"

#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>
#include <algorithm>
#include <cstdlib>
#include <locale>
#include <utf8.h>
#include <utf8proc.h>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

struct WavetableLibraryState {
    std::unique_ptr<WaveTableTree> tree;
    uint32_t generation = 0;
    bool largeLibrary = false;
};

WavetableLibraryState& wavetableLibrary() {
    static WavetableLibraryState state;
    return state;
}

// The NFD form of `text`, false when it is not UTF-8.
bool wavetableDecomposed(const std::string& text, std::string& out) {
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str()), 0, &mapped,
                     utf8proc_option_t(UTF8PROC_NULLTERM | UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
    if (n < 0) return false;
    out.assign(reinterpret_cast<const char*>(mapped), static_cast<size_t>(n));
    std::free(mapped);
    return true;
}

// The key under one locale's facets (taken once per sort).
std::string wavetableKey(const std::string& name, const std::ctype<char>& ctype,
                         const std::collate<char>& collate) {
    std::string upper = name;
    ctype.toupper(upper.data(), upper.data() + upper.size());
    std::string nfd;
    // A valid name's key begins with 0, a name that is not UTF-8 (or holds
    // a NUL) with 1 followed by its bytes: those sort last, by their bytes.
    if (name.find('\0') != std::string::npos || !wavetableDecomposed(upper, nfd))
        return std::string(1, '\1') + name;
    return std::string(1, '\0').append(collate.transform(nfd.data(), nfd.data() + nfd.size()));
}

// Sorts `nodes` by key (then by raw name) and appends them as children of
// `parent` in that order, in linear time.
void wavetableAppendSorted(WaveTableTree* parent,
                           std::vector<std::unique_ptr<WaveTableTree>>& nodes,
                           const std::ctype<char>& ctype, const std::collate<char>& collate) {
    std::vector<std::pair<std::string, WaveTableTree*>> keyed;
    keyed.reserve(nodes.size());
    for (auto& n : nodes) keyed.emplace_back(wavetableKey(n->getName(), ctype, collate), n.get());
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second->getName() < b.second->getName();
    });
    for (auto& n : nodes) (void)n.release();  // the parent owns them from here
    WaveTableTree* last = parent->firstChildNode();
    while (last != nullptr && last->nextNode() != nullptr) last = last->nextNode();
    for (const auto& entry : keyed) {
        if (last == nullptr) {
            parent->add(entry.second);
        } else {
            last->addSibling(entry.second);  // O(1): `last` ends the chain
        }
        last = entry.second;
    }
    nodes.clear();
}

}  // namespace

const char* WaveTableTree::getClassName() const {
    return getParent() == nullptr ? "Wavetables" : m_name.c_str();
}

bool WaveTableTree::isWavetableFileName(std::string_view name) {
    if (name.size() <= 4) return false;
    const std::string_view ext = name.substr(name.size() - 4);
    return ext == ".wav" || ext == ".WAV" || ext == ".vrm" || ext == ".VRM";
}

std::string WaveTableTree::sortKey(const std::string& name) {
    const std::locale locale;
    return wavetableKey(name, std::use_facet<std::ctype<char>>(locale),
                        std::use_facet<std::collate<char>>(locale));
}

bool WaveTableTree::lessByName(const std::string& a, const std::string& b) {
    const std::string ka = sortKey(a), kb = sortKey(b);
    return ka != kb ? ka < kb : a < b;
}

void WaveTableTree::scanFolder(WaveTableTree* node, const fs::path& path, bool isRoot,
                               ScanCounts& counts) {
    if (isRoot) {
        node->m_name = path.string();
        counts = {};
    } else {
        node->m_name = path.filename().string();
        ZT_STD::printv("%s <- %s", node->m_name.c_str(), path.c_str());
    }
    node->m_folder = true;

    std::vector<std::unique_ptr<WaveTableTree>> files, folders;
    boost::system::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        ZT_STD::printv("ERROR: Could not list wavetable folder %s - %s", path.c_str(),
                       ec.message().c_str());
        return;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path entry = it->path();
        boost::system::error_code statusError;
        const fs::file_status own = it->symlink_status(statusError);
        if (statusError) {
            ZT_STD::printv("ERROR: Could not read wavetable entry %s - %s", entry.c_str(),
                           statusError.message().c_str());
            continue;
        }
        if (fs::is_directory(own)) {
            auto folder = std::make_unique<WaveTableTree>();
            scanFolder(folder.get(), entry, false, counts);
            if (folder->getFirstChild() != nullptr) folders.push_back(std::move(folder));
            continue;
        }
        const std::string name = entry.filename().string();
        if (!isWavetableFileName(name)) continue;
        // A link counts as what it leads to; a link to a folder is not followed.
        const fs::file_status target = fs::is_symlink(own) ? fs::status(entry, statusError) : own;
        if (statusError || !fs::is_regular_file(target)) continue;
        auto file = std::make_unique<WaveTableTree>();
        file->m_name = name;
        files.push_back(std::move(file));
    }
    if (ec)
        ZT_STD::printv("ERROR: Could not list wavetable folder %s - %s", path.c_str(),
                       ec.message().c_str());

    counts.files += static_cast<int32_t>(files.size());
    counts.folders += static_cast<int32_t>(folders.size());
    const std::locale locale;
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    const auto& collate = std::use_facet<std::collate<char>>(locale);
    wavetableAppendSorted(node, files, ctype, collate);
    wavetableAppendSorted(node, folders, ctype, collate);
}

std::unique_ptr<WaveTableTree> WaveTableTree::scanRoot(const fs::path& folder, ScanCounts& counts) {
    auto root = std::make_unique<WaveTableTree>();
    scanFolder(root.get(), folder, true, counts);
    return root;
}

std::string WaveTableTree::getFullPath() const {
    if (isRoot()) return m_name;
    return parentNode()->getFullPath() + "/" + m_name;
}

std::string WaveTableTree::getRelativePath() const {
    if (isRoot()) return {};
    if (parentNode()->isRoot()) return m_name;
    return parentNode()->getRelativePath() + "/" + m_name;
}

WaveTableTree* WaveTableTree::findByFullPath(const std::string& path) {
    // Names in one folder are unique, so descending by components finds
    // the one node a depth-first search would.
    const fs::path want(path), root(m_name);
    auto w = want.begin();
    const auto skipDots = [&] {
        while (w != want.end() && w->string() == ".") ++w;
    };
    for (const fs::path& element : root) {
        if (element.string() == ".") continue;
        skipDots();
        if (w == want.end() || *w != element) return nullptr;
        ++w;
    }
    WaveTableTree* node = this;
    for (skipDots(); w != want.end(); ++w, skipDots()) {
        const std::string name = w->string();
        WaveTableTree* child = node->firstChildNode();
        while (child != nullptr && child->m_name != name) child = child->nextNode();
        if (child == nullptr) return nullptr;
        node = child;
    }
    return node;
}

WaveTableTree::Neighbours WaveTableTree::collectNeighbours(const WaveTableTree* target) {
    if (target == nullptr) target = this;
    Neighbours found;
    bool passed = false;
    const ZT_Tree* targetParent = target->getParent();
    // Depth first: a node, its children, then its next sibling.
    std::vector<WaveTableTree*> stack = {this};
    while (!stack.empty()) {
        WaveTableTree* node = stack.back();
        stack.pop_back();
        if (WaveTableTree* next = node->nextNode()) stack.push_back(next);
        if (WaveTableTree* child = node->firstChildNode()) stack.push_back(child);
        if (node == target) {
            passed = true;
            continue;
        }
        if (node->m_folder) continue;
        found.last = node;
        if (found.first == nullptr) found.first = node;
        const bool otherFolder = node->getParent() != targetParent;
        if (!passed) {
            found.previous = node;
            if (otherFolder) found.previousFolder = node;
        } else {
            if (found.next == nullptr) found.next = node;
            if (found.nextFolder == nullptr && otherFolder) found.nextFolder = node;
        }
    }
    return found;
}

std::string WaveTableTree::displayText(const std::string& name) {
    if (utf8::is_valid(name.begin(), name.end())) return name;
    std::string shown;
    utf8::replace_invalid(name.begin(), name.end(), std::back_inserter(shown));
    return shown;
}

namespace {

constexpr uint32_t wavetableEntryFlags(bool checked) {
    return ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
           (checked ? uint32_t{ZT_MenuItem::kChecked} : 0u);
}

}  // namespace

void WaveTableTree::addToMenu(int32_t subMenu, ZT_ViewMan* viewMan, const WaveTableTree* current,
                              bool withSiblings) {
    for (WaveTableTree* node = this; node != nullptr;
         node = withSiblings ? node->nextNode() : nullptr) {
        const std::string title = displayText(node->getClassName());
        if (node->m_folder && node->getFirstChild() != nullptr) {
            const int32_t menu = viewMan->addSubMenu(subMenu, title.c_str(), nullptr, true);
            node->firstChildNode()->addToMenu(menu, viewMan, current, true);
        } else {
            viewMan->addMenuItem(subMenu, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 0),
                                 title.c_str(), nullptr, wavetableEntryFlags(node == current),
                                 node);
        }
    }
}

void WaveTableTree::addFolderListToMenu(int32_t subMenu, ZT_ViewMan* viewMan,
                                        const WaveTableTree* current, bool withSiblings) {
    for (WaveTableTree* node = this; node != nullptr;
         node = withSiblings ? node->nextNode() : nullptr) {
        if (!node->m_folder || node->getFirstChild() == nullptr) continue;
        const bool holdsCurrent = current != nullptr && current->getParent() == node;
        viewMan->addMenuItem(subMenu, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 0),
                             displayText(node->getClassName()).c_str(), nullptr,
                             wavetableEntryFlags(holdsCurrent), node);
        for (WaveTableTree* child = node->firstChildNode(); child != nullptr;
             child = child->nextNode())
            if (child->m_folder) child->addFolderListToMenu(subMenu, viewMan, current, false);
    }
}

void WaveTableTree::addFilesToMenu(int32_t subMenu, ZT_ViewMan* viewMan,
                                   const WaveTableTree* current) {
    for (WaveTableTree* child = firstChildNode(); child != nullptr; child = child->nextNode()) {
        if (child->m_folder) continue;
        viewMan->addMenuItem(subMenu, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 0),
                             displayText(child->m_name).c_str(), nullptr,
                             wavetableEntryFlags(child == current), child);
    }
}

namespace ZT_WavetableLibrary {

WaveTableTree* rebuildWaveTableTree(const ZT_ProcessDescription& description, bool force) {
    WavetableLibraryState& state = wavetableLibrary();
    if (state.tree && !force) return state.tree.get();
    state.tree.reset();
    ++state.generation;
    const ZT_OptionalPath folder =
        SFindDirectoryForProduct(ZT_FolderType::Wavetables, ZT_FolderDomain::Local, &description,
                                 ZT_FolderCreateMode::CreateIfMissing);
    if (!folder) {
        state.tree = std::make_unique<WaveTableTree>();  // an empty root
        return state.tree.get();
    }
    WaveTableTree::ScanCounts counts;
    state.tree = WaveTableTree::scanRoot(*folder, counts);
    if (counts.folders > kLargeLibraryFolders || counts.files > kLargeLibraryFiles)
        state.largeLibrary = true;
    ZT_STD::printv("Wavetables: %d folders, %d files", counts.folders, counts.files);
    return state.tree.get();
}

WaveTableTree* currentTree() {
    return wavetableLibrary().tree.get();
}

uint32_t generation() {
    return wavetableLibrary().generation;
}

bool isLargeLibrary() {
    return wavetableLibrary().largeLibrary;
}

}  // namespace ZT_WavetableLibrary
