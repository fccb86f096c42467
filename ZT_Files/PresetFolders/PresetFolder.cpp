// The folder base: the tree's fields and walks, and the base behaviour of
// every slot but the drag slots (PresetFolderDrag.cpp).
#include "ZT_Files/PresetFolders/PresetFolder.h"

#include <algorithm>
#include <boost/filesystem/path.hpp>

#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZentrixFrame/Files/ZT_FinderOrder.h"
#include "ZentrixFrame/ZT_Log.h"

namespace fs = boost::filesystem;

// Gets the three-way result from a strict "sorts before" test asked in both directions; 0 means
// that neither name sorts before the other.
int compareNamesLocalized(const std::string& a, const std::string& b) {
    if (compareFinderOrder(a, b)) return -1;
    if (compareFinderOrder(b, a)) return 1;
    return 0;
}

namespace {

// Raised by every change of any tree's shape (main thread only).
uint64_t g_folderStructureStamp = 0;

}  // namespace

uint64_t PresetFolder::structureStamp() {
    return g_folderStructureStamp;
}

PresetFolder::PresetFolder(std::string name) : name(std::move(name)) {
    ++g_folderStructureStamp;
}

// The children go while this folder's own fields are still alive, so a child's destruction can
// still read its parent's name or depth. Subclass parts are already destroyed by then, so virtual
// calls on this folder reach the base versions.
PresetFolder::~PresetFolder() {
    clearChildren();
    ++g_folderStructureStamp;
}

// Callers hand the list on by reference, so it has to be a static object and not a temporary.
const std::vector<std::string>& PresetFolder::noMenuItems() {
    static const std::vector<std::string> kNone;
    return kNone;
}

// ---------------------------------------------------------------- the tree

void PresetFolder::dumpTree() {
    std::vector<PresetFolder*> stack{this};
    while (!stack.empty()) {
        PresetFolder* f = stack.back();
        stack.pop_back();
        f->dump();
        // Pushed in reverse so that the first child is popped next: the dump prints each folder
        // before its children and siblings in their list order.
        for (auto it = f->children.rbegin(); it != f->children.rend(); ++it)
            stack.push_back(it->get());
    }
}

void PresetFolder::dump() {
    ZT_STD::printv("%d - %s", depth, name.c_str());
}

void PresetFolder::setExpanded(bool value) {
    // Setting the flag to the value it already has leaves the stamp alone, so views do not rebuild
    // their rows for nothing.
    if (expanded != value) ++g_folderStructureStamp;
    expanded = value;
}

bool PresetFolder::isVisible() {
    for (PresetFolder* f = parent; f; f = f->parent) {
        // The root is tested before its expanded flag is read, so a collapsed root hides nothing.
        if (f->isRoot()) return true;
        if (!f->expanded) return false;
    }
    // Reached when the chain ends without a root, and also for a folder with no parent at all.
    return true;
}

const std::string& PresetFolder::getName() {
    return name;
}

bool PresetFolder::isRoot() {
    return false;
}

std::string PresetFolder::getDisplayName() {
    return name;
}

ZT_Graphic* PresetFolder::getIconName(ZT_PresetEditor*, bool) {
    return nullptr;
}

bool PresetFolder::canRename() {
    return false;
}
bool PresetFolder::canMove() {
    return false;
}
bool PresetFolder::canDelete() {
    return false;
}
bool PresetFolder::canAcceptPresets() {
    return false;
}
bool PresetFolder::canCreateSubfolder() {
    return false;
}

std::string PresetFolder::getRemoveText() {
    return "Move to Trash";
}

const std::string& PresetFolder::getPath() {
    return path;
}

// The pointers stay owned by this folder and are good only as long as those children exist.
std::vector<PresetFolder*> PresetFolder::getChildren() {
    std::vector<PresetFolder*> out;
    out.reserve(children.size());
    for (const auto& c : children) out.push_back(c.get());
    return out;
}

// Changes only this folder's link; neither parent's list of children is touched, so the caller
// moves the ownership separately. The search starts at the folder itself. In a subtree not yet
// attached to a root, path and depth keep their old values until an updatePath reaches them.
void PresetFolder::setParent(PresetFolder* newParent, bool) {
    parent = newParent;
    for (PresetFolder* f = this; f; f = f->parent) {
        if (f->isRoot()) {
            updatePath();
            return;
        }
    }
}

// The next row in top-down order: the first child if the folder is open, otherwise the next
// sibling of the nearest ancestor-or-self that has one. With A holding A1 and A2, followed by B,
// A2 has no later sibling, so the loop climbs to A and returns B.
PresetFolder* PresetFolder::getNextFolder(bool includeCollapsed) {
    if (!children.empty() && (expanded || includeCollapsed)) return children.front().get();
    for (PresetFolder* current = this; current->parent; current = current->parent) {
        const auto& siblings = current->parent->children;
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i].get() == current) {
                if (i + 1 < siblings.size()) return siblings[i + 1].get();
                break;
            }
        }
    }
    return nullptr;
}

PresetFolder* PresetFolder::getPreviousFolder(bool includeCollapsed) {
    if (!parent) return nullptr;
    const auto& siblings = parent->children;
    size_t index = 0;
    while (index < siblings.size() && siblings[index].get() != this) ++index;
    // A first child is preceded by its parent, but the root is never returned as a row. An index
    // equal to the size means the parent's list does not hold this folder yet, and is answered the
    // same way.
    if (index == 0 || index == siblings.size()) return parent->isRoot() ? nullptr : parent;
    // The row above is the deepest last descendant of the previous sibling, going down only
    // through open folders unless includeCollapsed is set.
    PresetFolder* f = siblings[index - 1].get();
    while (!f->children.empty() && (includeCollapsed || f->expanded)) f = f->children.back().get();
    return f;
}

PresetFolder* PresetFolder::getFirstChild() {
    return children.empty() ? nullptr : children.front().get();
}

PresetFolder* PresetFolder::getLastChild() {
    return children.empty() ? nullptr : children.back().get();
}

// Relies on the depths set by updatePath. A folder already at depth d or above it returns itself:
// from depth 3, d = 1 climbs two levels, while d = 5 climbs none.
PresetFolder* PresetFolder::getAncestorAtDepth(int32_t d) {
    PresetFolder* f = this;
    while (f->depth > d && f->parent) f = f->parent;
    return f;
}

PresetFolder* PresetFolder::find(const std::string& wanted, bool fileFoldersOnly) {
    return visit(this, [&](PresetFolder* f) {
        return f->name == wanted && (!fileFoldersOnly || dynamic_cast<PresetFileFolder*>(f));
    });
}

PresetFolder* PresetFolder::findDBPathInPresets(const std::string& wanted, bool fileFoldersOnly) {
    // Compared as paths, element by element, so a doubled separator makes no difference where a
    // plain string comparison would fail.
    const fs::path target(wanted);
    return visit(this, [&](PresetFolder* f) {
        return fs::path(f->getPath()) == target &&
               (!fileFoldersOnly || dynamic_cast<PresetFileFolder*>(f));
    });
}

PresetFolder* PresetFolder::findFSPathInPresets(const std::string& wanted) {
    const fs::path target(wanted);
    return visit(this, [&](PresetFolder* f) {
        const auto* file = dynamic_cast<PresetFileFolder*>(f);
        return file && fs::path(file->fsPath) == target;
    });
}

int32_t PresetFolder::countFolders(bool includeCollapsed) {
    int32_t count = 0;
    std::vector<PresetFolder*> stack{this};
    while (!stack.empty()) {
        PresetFolder* f = stack.back();
        stack.pop_back();
        for (const auto& c : f->children) {
            ++count;
            // A collapsed child is counted but its children are not. With A open over two
            // collapsed folders and B collapsed over three, the result is 4, or 7 with
            // includeCollapsed. The starting folder is not counted and its own flag is not read.
            if (includeCollapsed || c->expanded) stack.push_back(c.get());
        }
    }
    return count;
}

int32_t PresetFolder::getPresetCount() {
    return 0;
}

std::vector<PresetListItem> PresetFolder::getPresets() {
    return {};
}

// Built on the virtual getPresets, as is hasPresets, so a subclass that overrides only getPresets
// gets matching answers from both.
std::vector<std::string> PresetFolder::getPresetPaths() {
    std::vector<std::string> paths;
    for (const PresetListItem& row : getPresets()) paths.push_back(row.getFullPath());
    return paths;
}

bool PresetFolder::hasPresets() {
    return !getPresets().empty();
}

// Parents must be done before children, because a child's depth is its parent's plus one. Run it
// on a folder after its name changes, since the paths of the whole subtree contain that name.
void PresetFolder::updatePath() {
    setPath(computePath());
    depth = parent ? parent->depth + 1 : 0;
    for (const auto& c : children) c->updatePath();
}

// ---------------------------------------------------------------- notifications

void PresetFolder::handleDatabaseReady() {}
void PresetFolder::handlePresetTagChanged(int32_t) {}
void PresetFolder::handlePresetMetaDataChanged(ZT_PresetMetaDataType) {}
void PresetFolder::handleDisplayRootChanged() {}
void PresetFolder::handlePresetListChanged() {}
void PresetFolder::handlePresetNamesChanged() {}
void PresetFolder::handleSearchListChanged() {}
void PresetFolder::handleSearchItemChanged() {}

// ---------------------------------------------------------------- menus and actions

ModulePresetList* PresetFolder::getPresetList() {
    // Climbs the parents until an override answers.
    return parent ? parent->getPresetList() : nullptr;
}

bool PresetFolder::hasContent() {
    // A folder without children has no content here, so a kind that holds something itself must
    // override this.
    return std::any_of(children.begin(), children.end(),
                       [](const auto& c) { return c->hasContent(); });
}

void PresetFolder::rename(ZT_PresetEditor*, const std::string&) {}

const std::vector<std::string>& PresetFolder::getExtraMenuItems() {
    return noMenuItems();
}

void PresetFolder::performFolderAction(const std::string&, const std::vector<std::string>&) {}

bool PresetFolder::canBeDisplayRoot() {
    return false;
}

const std::string& PresetFolder::getActionName() {
    return getName();
}

std::optional<int64_t> PresetFolder::getTagID() {
    return std::nullopt;
}

void PresetFolder::updateCount() {
    countStale = false;
}

bool PresetFolder::isSelectable(uint32_t) {
    return selectable;
}

PresetFolder::CreateChildItem PresetFolder::getCreateChildItem() {
    return {};
}

std::vector<std::string> PresetFolder::getDroppedPaths() {
    return {};
}

// Joins the names from the topmost ancestor down, adding a slash only where neither side has one:
// "/", "User" and "Pads" give "/User", then "/User/Pads".
std::string PresetFolder::computePath() {
    std::vector<const PresetFolder*> chain;
    for (const PresetFolder* f = this; f; f = f->parent) chain.push_back(f);
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::string& element = (*it)->name;
        // Empty names add no element; skipping them also keeps front() below from being called on
        // an empty string.
        if (element.empty()) continue;
        if (!text.empty() && text.back() != '/' && element.front() != '/') text += '/';
        text += element;
    }
    return text;
}

const std::string& PresetFolder::getDescription() {
    return getName();
}

void PresetFolder::setPath(const std::string& value) {
    path = value;
}

// ---------------------------------------------------------------- non-virtual

PresetFolder* PresetFolder::appendChild(std::unique_ptr<PresetFolder> child) {
    // Does not set the child's parent or sort the list. The returned pointer stays valid when the
    // vector grows, because only the owning pointers move.
    ++g_folderStructureStamp;
    children.push_back(std::move(child));
    return children.back().get();
}

bool PresetFolder::removeChild(PresetFolder* child) {
    // Only addresses are compared, so the argument is not dereferenced in the search.
    const auto it = std::find_if(children.begin(), children.end(),
                                 [&](const auto& c) { return c.get() == child; });
    if (it == children.end()) return false;
    // Out of the list first: the child's own destruction then never sees
    // itself among its parent's children.
    std::unique_ptr<PresetFolder> owned = std::move(*it);
    children.erase(it);
    owned.reset();
    return true;
}

void PresetFolder::clearChildren() {
    while (!children.empty()) children.pop_back();
}

void PresetFolder::sortChildren() {
    ++g_folderStructureStamp;
    // Only the owning pointers are reordered, so raw pointers to the children stay valid. Children
    // with equal names may end up in either order.
    std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
        return compareNamesLocalized(a->getName(), b->getName()) < 0;
    });
}

// With children A (holding A1) and B, the order of tests is A, B, A1, then B's children, so a
// match on B wins over one on A1. The match function must not change the children, as the loop is
// iterating over them.
PresetFolder* PresetFolder::visit(PresetFolder* folder,
                                  const std::function<bool(PresetFolder*)>& match) {
    if (!folder) return nullptr;
    // The recursion "test the children, then visit each child" as a loop:
    // each folder taken from the stack tests its children, then stacks them
    // so that the first child is taken next.
    std::vector<PresetFolder*> stack{folder};
    while (!stack.empty()) {
        PresetFolder* f = stack.back();
        stack.pop_back();
        for (const auto& c : f->children) {
            if (match(c.get())) return c.get();
        }
        for (auto it = f->children.rbegin(); it != f->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

void PresetFolder::forEachFolder(PresetFolder* folder,
                                 const std::function<void(PresetFolder*)>& call) {
    if (!folder) return;
    std::vector<PresetFolder*> stack{folder};
    while (!stack.empty()) {
        PresetFolder* f = stack.back();
        stack.pop_back();
        // The call may replace this folder's children, which are not stacked yet, but must not
        // destroy the folder itself or its siblings still waiting on the stack.
        call(f);
        for (const auto& c : f->children) stack.push_back(c.get());
    }
}
