#include "ZT_View/Controls/XY/ZT_NamedCommands.h"

#include "ZentrixFrame/ZT_Log.h"

#include <cstring>
#include <vector>

namespace ZT_Commands {

int32_t recordCount(int32_t bytes) {
    return bytes < 0 ? 0 : bytes / static_cast<int32_t>(sizeof(NamedCommand));
}

NamedCommand readRecord(const uint8_t* block, int32_t index) {
    NamedCommand r{};
    std::memcpy(&r, block + static_cast<size_t>(index) * sizeof(NamedCommand), sizeof r);
    return r;
}

std::string recordName(const NamedCommand& record) {
    size_t length = 0;
    while (length < sizeof record.name && record.name[length] != '\0') ++length;
    return std::string(record.name, length);
}

void addMenusFromNamedCommands(ZT_Menu::Menu& menu, const uint8_t* block, int32_t count,
                               const Callback& callback) {
    if (block == nullptr) return;
    ZT_Menu::Menu* current = &menu;
    std::vector<ZT_Menu::Menu*> parents;
    for (int32_t i = 0; i < count; ++i) {
        const NamedCommand record = readRecord(block, i);
        const Command word = record.command;
        if ((word & kEndOfList) != 0) break;
        const std::string name = recordName(record);
        if ((word & kSeparator) != 0) {
            current->addSeparator();
        } else if ((word & kOpensSubmenu) != 0) {
            parents.push_back(current);
            current = current->addSubMenu(name);
        } else {
            current->addAction(name, [callback, word, name] {
                if (callback) callback(word, name);
            });
        }
        const int32_t closes = static_cast<int32_t>((word & kCloseMask) >> kCloseShift);
        for (int32_t c = 0; c < closes; ++c) {
            if (parents.empty()) {
                ZT_STD::printv("WARNING: named command '%s' closes %d submenus, %d were open",
                               name.c_str(), closes, c);
                break;
            }
            current = parents.back();
            parents.pop_back();
        }
    }
}

}  // namespace ZT_Commands
