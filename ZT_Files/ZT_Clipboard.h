// The platform-free model of drag and drop and of the clipboard: what a
// drag carries (items of files, bytes, text or promised files, with named
// user data), who started it and which operations it offers, the interfaces
// of drag sources, writers of promised files and drop targets, and the
// feedback record a drop target answers while the pointer moves over it.
//
// The file layer owns this model because the preset folders and the
// soundset receivers build and read it; the editor's native layer carries it
// between the windowing system and the views (as ZT_Alerts.h is shown by a
// presenter the editor installs). Nothing here talks to a window system.
//
// Thread contract: main (GUI) thread; plain values otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZT_Files/ZT_UserDataMixIn.h"

namespace ZT_Clipboard {

// Kinds of files and dragged items.
enum Type : int32_t {
    kUnknown = 0,
    kDirectory = 1,
    kZipArchive = 2,
    kPatch = 3,         // text preset of the whole instrument (module "main")
    kHostPreset = 4,    // host-format preset carrying this product's state
    kModulePreset = 5,  // text preset of another module
    kTuning = 6,
    kMidiFile = 7,
    kWaveFile = 8,
    kFavourites = 9,  // favourites file of the running product
    kSoundset = 10,
};

// "main" 3, "Tuning" 6, any other non-empty name 5, the empty name 0.
Type presetKindFromModuleType(std::string_view module);

// A new folder of this user's alone (mode 0700, made with mkdtemp below the
// temporary folder) for promised files that the program itself has to
// receive: nobody else can put or replace anything in it. Empty (logged)
// when it cannot be made. The caller removes it when done.
std::string makePromiseFolder();

// Operations a drag source offers and a drop performs (bits of a mask).
// 16 and 32 are the tag, untagged and favourite folders' own drop actions;
// the platform's drag never sees them.
enum Operation : int32_t {
    kOperationNone = 0,
    kOperationUnpack = 1,  // the platform's generic operation
    kOperationMove = 2,
    kOperationCopy = 4,
    kOperationLink = 8,
    kOperationOwn1 = 16,
    kOperationOwn2 = 32,
};

// The kind of item: only items of files exist.
inline constexpr int32_t kFileItem = 1;

class Item;
class Clipboard;

// A view that writes promised files when a drop target asks for them.
class Promiser {
public:
    // Writes the item's promised files into `destination` and answers the
    // paths written there.
    // The promiser may record what it wrote in the item's user data.
    virtual std::vector<std::string> getPromisedPaths(Item& item,
                                                      const std::string& destination) = 0;
    // The second operation of the interface: nothing to add.
    virtual std::vector<std::string> getPromisedPathsForCopy(Item&) { return {}; }

protected:
    ~Promiser() = default;
};

// How a dragged row looks (sizes in the editor's points).
struct DragItemLook {
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
    };
    float rowWidth = 0, rowHeight = 0;
    std::string iconName;
    Rect iconRect;
    std::string text;
    Rect textRect;
    float fontSize = 0;
    float textOffset = 0;
};

// A view that starts drags.
class Initiator {
public:
    virtual void fillClipboard(Clipboard& clipboard) = 0;
    virtual int32_t getDragOperations() = 0;
    // After a drag that ended with a move: the paths moved.
    virtual void itemsMoved(const std::vector<std::string>& paths, bool flag) = 0;
    virtual std::string getModuleShortName() = 0;
    virtual DragItemLook getDragItemLook(const std::string& path, int32_t itemKind) = 0;

protected:
    ~Initiator() = default;
};

// One dragged item. Copyable: the clipboard keeps copies; the promiser is
// never owned. Its content is one of: file paths, bytes, a text, or the
// promiser that writes its files at the destination.
class Item : public ZT_UserDataMixIn {
public:
    using Paths = std::vector<std::string>;
    using Bytes = std::vector<uint8_t>;
    enum class Content { kNone, kPaths, kBytes, kText, kPromiser };

    Item() = default;
    // An item of files: their paths, or (promised) the promiser.
    static Item withPaths(Type contentType, Paths paths);
    static Item withPromiser(Type contentType, Promiser* promiser);

    // The paths of an item of paths; throws std::logic_error for any other
    // content.
    const Paths& getPaths() const;
    Promiser* getPromiser() const { return content == Content::kPromiser ? promiser : nullptr; }

    // The text stored under `key`; none when the key is absent or holds a
    // value of another type.
    std::optional<std::string> getString(const std::string& key) const;

    // The item's files at `destination`: the one path of "PromisedPath" when
    // that text equals the destination (the promise was written there
    // already), otherwise what the promiser writes there. Throws
    // std::logic_error when the item carries no promiser.
    Paths getStringList(const std::string& destination);

    // For a file item that is not promised: whether every path lies on the
    // device of `path` (lstat device ids; paths that cannot be examined are
    // passed over; true for an item without paths). None otherwise.
    std::optional<bool> pathsOnSameVolume(const std::string& path) const;

    int32_t kind = kFileItem;
    Type contentType = kUnknown;
    bool promised = false;
    Content content = Content::kNone;
    Paths paths;
    Bytes bytes;
    std::string text;
    Promiser* promiser = nullptr;
};

// What a drop of the items affects: 1 for an item of promised files, the
// number of paths of an item of files, 0 for any other item.
int32_t countAffectedItems(const std::vector<Item>& items);

// The items of a drag, the view that started it (none from outside the
// editor) and the operations its source offers.
class Clipboard {
public:
    void addItem(const Item& item) { items.push_back(item); }

    std::vector<Item> items;
    Initiator* initiator = nullptr;
    int32_t operations = kOperationNone;
};

}  // namespace ZT_Clipboard

namespace ZT_DragDrop {

// The feedback of a drop target: how many items the drop affects, the text
// the drag layer shows ("%1" stands for the argument) and the operation the
// drop would perform (0 none).
struct Info {
    int32_t mAffectedItems = 0;
    std::string mMessage = "Not Allowed";
    std::string mMessageArg;
    int32_t mOperation = ZT_Clipboard::kOperationNone;
};

// The drag in progress as a drop target sees it, and as the editor's
// native view keeps it (source and destination share it).
struct SessionCore {
    virtual ~SessionCore() = default;

    ZT_Clipboard::Clipboard mClipboard;
    uint32_t mModifierKeys = 0;  // the editor's mask (ZT_Modifier)
    float mPointX = 0, mPointY = 0;
    Info mInfo;
    // 0 idle; 1 a control of the editor announced a drag (source); 2 a
    // drag from outside the editor is over it (destination).
    int32_t mState = 0;
    // The point the initiator gave when it announced the drag.
    float mLocalPointX = 0, mLocalPointY = 0;
    // mInfo's text changed since the views were last told (message 61).
    bool mInfoTextUpdated = false;
    // A receiver inside the editor took the drop.
    bool mWasDroppedOnTarget = false;

    // Takes the info over; the text counts as changed when the message
    // differs, or when it is not empty and the argument differs.
    void setInfo(const Info& info);
    // Empties the clipboard, state 0, info "Not Allowed" with nothing
    // affected (the text counts as changed when the message was not empty);
    // the points are kept.
    virtual void reset();
};

class Session : public SessionCore {};

// A drop target.
class Receiver {
public:
    virtual void prepareDrop(Session& session) = 0;
    virtual Info getDropInfo(Session& session) = 0;
    virtual void dragExited(Session& session) = 0;
    // True when the drop was handled.
    virtual bool drop(Session& session) = 0;

protected:
    ~Receiver() = default;
};

}  // namespace ZT_DragDrop
