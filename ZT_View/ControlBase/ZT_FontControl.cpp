#include "ZT_View/ControlBase/ZT_FontControl.h"

#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/ZT_Font.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstring>

namespace {

int32_t s_fontControlCount = 0;

const char kHorizontalNames[4][32] = {"left", "center", "right", ""};
const char kVerticalNames[4][32] = {"top", "center", "bottom", ""};

struct SizeItem {
    const char* title;
    float size;
};
// The 6 lies below the property minimum and is offered all the same.
const SizeItem kSizes[15] = {{"6px", 6},   {"7px", 7},   {"8px", 8},   {"9px", 9},   {"10px", 10},
                             {"11px", 11}, {"12px", 12}, {"13px", 13}, {"14px", 14}, {"18px", 18},
                             {"22px", 22}, {"28px", 28}, {"36px", 36}, {"48px", 48}, {"72px", 72}};

}  // namespace

ZT_FontControl::ZT_FontControl(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    if (viewMan != nullptr) {
        m_fontAlignment = viewMan->getIntPreference("Font", "FontAlignment", 0, 1, 2);
        m_fontVAlignment = viewMan->getIntPreference("Font", "FontVAlignment", 0, 1, 2);
        m_fontSize = viewMan->getFloatPreference("Font", "FontSize", 0, 2, 9.0f);
        m_fontVOffset = viewMan->getFloatPreference("Font", "FontVOffset", 0, 2, -2.0f);
    }
    setFont(nullptr);
    if (s_fontControlCount == 0) {
        const std::string fonts =
            viewMan != nullptr ? viewMan->getPath(ZT_ViewMan::kPathFonts) : std::string();
        if (!fonts.empty()) {
            ZT_Font::destroyList();
            ZT_Font::scanFontFolder(fonts, 0);
        } else {
            ZT_STD::printv(
                "ERROR(ZT_FontControl::ZT_FontControl): Could not create font list, no font path "
                "set.");
        }
    }
    ++s_fontControlCount;
}

ZT_FontControl::~ZT_FontControl() {
    if (--s_fontControlCount == 0) ZT_Font::destroyList();
}

int32_t ZT_FontControl::getFontControlCount() {
    return s_fontControlCount;
}

int ZT_FontControl::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeFloat("FontSize", &m_fontSize, 7, 100, 9, 1);
    list[1] = ZT_PropertyDescriptor::makeFloat("FontVOffset", &m_fontVOffset, -20, 20, -2, 1);
    list[2] = ZT_PropertyDescriptor::makeInteger("FontAlignment", &m_fontAlignment, 0, 2, 1, 1,
                                                 kHorizontalNames);
    list[3] = ZT_PropertyDescriptor::makeInteger("FontVAlignment", &m_fontVAlignment, 0, 2, 1, 1,
                                                 kVerticalNames);
    return 4;
}

void ZT_FontControl::outputProperties(FILE* file) {
    if (file != nullptr && m_font != nullptr)
        std::fprintf(file, "\nPROPERTY control='%s' name='font' id='0' value='%s'",
                     escapeScriptValue(m_name).c_str(),
                     escapeScriptValue(m_font->getName()).c_str());
    ZT_ViewControl::outputProperties(file);
}

void ZT_FontControl::setProperty(const char* name, int32_t index, const char* value) {
    if (name != nullptr && std::strcmp(name, "font") == 0) {
        setFont(value != nullptr ? ZT_Font::findFont(value) : ZT_Font::fontList());
        if (m_font == nullptr)
            ZT_STD::printv("%s - Font unavailable: %s", m_name, value != nullptr ? value : "");
    }
    ZT_ViewControl::setProperty(name, index, value);
}

void ZT_FontControl::cloneSettingsTo(ZT_ViewControl* copy) {
    auto* other = dynamic_cast<ZT_FontControl*>(copy);
    if (other == nullptr) return;
    other->m_fontAlignment = m_fontAlignment;
    other->m_fontVAlignment = m_fontVAlignment;
    other->m_fontSize = m_fontSize;
    other->m_fontVOffset = m_fontVOffset;
    other->setFont(m_font);
}

bool ZT_FontControl::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    constexpr uint32_t kItemFlags = ZT_MenuItem::kCheckable | ZT_MenuItem::kToSelection;
    const int32_t fontMenu = m_viewMan->addSubMenu(0, "Font", nullptr, false);
    for (ZT_Font* f = ZT_Font::fontList(); f != nullptr; f = f->getNextFont()) {
        ZT_STD::printv("inserting %s", f->getName());
        m_viewMan->addMenuItem(fontMenu, ZT_EditCommand::SetFont, f->getName(), nullptr,
                               kItemFlags | (f == m_font ? uint32_t{ZT_MenuItem::kChecked} : 0u),
                               f);
    }
    const int32_t sizeMenu = m_viewMan->addSubMenu(0, "Font Size", nullptr, false);
    for (const SizeItem& s : kSizes)
        m_viewMan->addMenuItem(
            sizeMenu, ZT_EditCommand::SetFont | (1 << 16), s.title, nullptr,
            kItemFlags | (s.size == m_fontSize ? uint32_t{ZT_MenuItem::kChecked} : 0u),
            const_cast<float*>(&s.size));
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_FontControl::menuCommand(const vec2& point, int32_t value, int32_t index,
                                 ZT_MenuItem* item) {
    if (index == 0) return true;
    if (value == ZT_MenuValue::GuiEdit && item != nullptr &&
        (item->id & 0xFFFF) == ZT_EditCommand::SetFont) {
        if ((item->id >> 16) == 1) {
            const float chosen =
                item->data != nullptr ? *static_cast<const float*>(item->data) : m_fontSize;
            setFontSize(chosen);
            ZT_STD::printv("oi, %s FontSize %f - %f", m_name, static_cast<double>(m_fontSize),
                           static_cast<double>(chosen));
            redraw();
            return ZT_ViewControl::menuCommand(point, value, index, item);
        }
        setFont(static_cast<ZT_Font*>(item->data));
        redraw();
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}
