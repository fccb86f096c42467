// ZT_ViewMan: the platform-independent side of the clipboard and of drag
// and drop. The platform owns the windowing system's clipboard and drags;
// the view manager turns dropped files into typed clipboard items and
// finds the control that receives a drag (a control that is a
// ZT_DragDrop::Receiver, under the session's point).
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "ZT_Files/Presets/ZT_FileTypes.h"
#include "ZT_Files/ZT_Clipboard.h"
#include "ZT_View/Presets/ZT_ArchiveReceiver.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstring>
#include <string>

namespace {

// The clipboard text the engine may ask for fits its message body with
// room for the end: 959 bytes.
constexpr size_t kPastedTextBytes = 959;

// The length is bounded by the field's size, so a name that fills the array with no terminating
// zero is still read correctly.
std::string productShortName(const ZT_ProcessDescription& d) {
    return std::string(d.sub, strnlen(d.sub, sizeof d.sub));
}

}  // namespace

void ZT_ViewMan::receiveCom(const char* subject, const char* body) {
    // The engine's own handler comes first; the clipboard subjects below are compared only for
    // messages it did not take.
    if (subject == nullptr || receiveEngineMessage(subject, body)) return;
    if (std::strcmp(subject, "REQUEST_STRING_FROM_CLIPBOARD") == 0) {
        std::string text = pasteFromClipboard();
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If a three-byte character lies at
        // 958 to 960, byte 959 is a continuation, so n steps back to 958, its lead byte, and the
        // whole character is dropped. Reading text[n] is in range because the text is longer than
        // the limit.
        if (text.size() > kPastedTextBytes) {
            // Cut before the character that would not fit whole.
            size_t n = kPastedTextBytes;
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
            ZT_STD::printv(
                "Error: got more text from clipboard than i can handle (%d chars). "
                "Will cut after %d chars.",
                static_cast<int>(text.size()), static_cast<int>(n));
            text.resize(n);
        }
        // The request's body names the receiver of the answer, so without a body there is nobody
        // to send the text to.
        if (m_viewInterface != nullptr && body != nullptr)
            m_viewInterface->sendInterComMessage(body, "STRING_FROM_CLIPBOARD_PASTED",
                                                 text.c_str());
        return;
    }
    if (std::strcmp(subject, "COPY_STRING_TO_CLIPBOARD") == 0) {
        // A null body copies an empty string instead of being ignored.
        if (!copyToClipboard(body != nullptr ? body : ""))
            ZT_STD::printv("copyTextToClipboard didn't work");
        return;
    }
}

void ZT_ViewMan::addFilesToClipboard(const std::vector<std::string>& paths,
                                     ZT_Clipboard::Clipboard& clipboard) {
    struct Group {
        ZT_Parser::TypeScanResult type;
        std::vector<std::string> paths;
    };
    std::vector<Group> groups;
    const std::string product = productShortName(m_description);
    for (const std::string& path : paths) {
        const ZT_Parser::TypeScanResult type = ZT_Parser::determinteTypeFromFile(path, product);
        // Files of unknown type are left out without a message; if all are unknown, the clipboard
        // gains no item.
        if (type.kind == ZT_Clipboard::kUnknown) continue;
        // Kind, product and module must all match, since an item carries one value of each for all
        // its paths. Two files of one kind but of different modules therefore end up in two items.
        Group* group = nullptr;
        for (Group& g : groups)
            if (g.type.kind == type.kind && g.type.product == type.product &&
                g.type.module == type.module)
                group = &g;
        if (group == nullptr) {
            // The pointer is taken after the push because growing the vector can move its
            // elements. It is not kept beyond this path for the same reason.
            groups.push_back({type, {}});
            group = &groups.back();
        }
        group->paths.push_back(path);
    }
    // Items are added in the order in which their types first appeared, and paths keep their input
    // order. The path lists are moved out, so the groups are spent after this loop.
    for (Group& g : groups) {
        ZT_Clipboard::Item item = ZT_Clipboard::Item::withPaths(
            static_cast<ZT_Clipboard::Type>(g.type.kind), std::move(g.paths));
        item.setUserData("DropSource", int32_t{0});
        item.setUserData("Product", g.type.product);
        item.setUserData("ShortModuleType", g.type.module);
        clipboard.addItem(item);
    }
}

int32_t ZT_ViewMan::dragUpdated(ZT_DragDrop::Session& session) {
    // A drag from outside that carries soundsets is the archive receiver's
    // wherever it is over the editor.
    if (session.mState == 2 && m_archiveReceiver) {
        // This returns before the hit test, so m_dropControl is neither consulted nor changed
        // while the archive receiver owns the drag.
        session.setInfo(m_archiveReceiver->getDropInfo(session));
        return session.mInfo.mOperation;
    }
    auto resetInfo = [&] {
        ZT_DragDrop::Info info;  // "Not Allowed", nothing affected, no operation
        // The test must come before the overwrite: the text counts as changed only if a message
        // was showing until now.
        if (!session.mInfo.mMessage.empty()) session.mInfoTextUpdated = true;
        session.mInfo = info;
    };
    // The control under the last update may be one that takes no drops, or null; the cast yields
    // null for both.
    auto* before = dynamic_cast<ZT_DragDrop::Receiver*>(m_dropControl);
    ZT_ViewControl* under = controlAt({session.mPointX, session.mPointY});
    auto* now = dynamic_cast<ZT_DragDrop::Receiver*>(under);
    // Both comparisons are needed. Going from one control that takes no drops to another gives
    // null twice, yet m_dropControl still has to follow the pointer.
    if (now == before && under == m_dropControl) {
        if (now == nullptr)
            resetInfo();
        else
            session.setInfo(now->getDropInfo(session));
        return session.mInfo.mOperation;
    }
    if (before != nullptr) {
        // The old receiver's message is cleared before it hears of the exit, so dragExited sees
        // the session already reset.
        resetInfo();
        before->dragExited(session);
    }
    m_dropControl = under;
    if (now == nullptr) {
        resetInfo();
        return session.mInfo.mOperation;
    }
    // prepareDrop runs once on entry and before the first getDropInfo. Further updates over the
    // same control take the branch above and only ask for the info.
    now->prepareDrop(session);
    session.setInfo(now->getDropInfo(session));
    return session.mInfo.mOperation;
}

bool ZT_ViewMan::performDrop(ZT_DragDrop::Session& session) {
    if (session.mState == 2 && m_archiveReceiver) return m_archiveReceiver->drop(session);
    // The receiver is looked up afresh at the drop point, not taken from the last update, so a
    // drop without a preceding update still finds its control.
    auto* receiver =
        dynamic_cast<ZT_DragDrop::Receiver*>(controlAt({session.mPointX, session.mPointY}));
    return receiver != nullptr && receiver->drop(session);
}

ZT_DragDrop::Session& ZT_ViewMan::dragExited(ZT_DragDrop::Session& session) {
    // The archive receiver and the last control under the drag are both told, as the control may
    // have been entered before.
    if (session.mState == 2 && m_archiveReceiver) m_archiveReceiver->dragExited(session);
    if (auto* receiver = dynamic_cast<ZT_DragDrop::Receiver*>(m_dropControl))
        receiver->dragExited(session);
    // As in resetInfo, the flag depends on the message and so must be set before the message is
    // cleared.
    if (!session.mInfo.mMessage.empty()) session.mInfoTextUpdated = true;
    session.mInfo.mAffectedItems = 0;
    session.mInfo.mOperation = 0;
    session.mInfo.mMessage.clear();
    session.mInfo.mMessageArg.clear();
    session.mInfo.mAffectedItems = ZT_Clipboard::countAffectedItems(session.mClipboard.items);
    // Ends mouse tracking too: a following handleMouseDrag is treated as a plain move, and
    // handleMouseUp only clears the busy flag.
    m_tracking = false;
    return session;
}

void ZT_ViewMan::setDialog(ZT_Dialog::Delegate* dialog) {
    // The view manager owns the dialog and deletes the previous one. Without this check, setting
    // the same dialog again would delete it and keep the dead pointer.
    if (dialog == m_dialog) return;
    delete m_dialog;
    m_dialog = dialog;
}

void ZT_ViewMan::closeDialog() {
    // Deleting null does nothing, so this may be called with no dialog open.
    delete m_dialog;
    m_dialog = nullptr;
}
