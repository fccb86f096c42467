// ZT_Font: one TrueType font of the product's "Fonts" folder, and the
// process-wide list of them.
//
// A font is a GUI object of no view manager and no object host, named
// after its file (without the extension, at most 31 characters). The
// drawing layer makes its platform font from the file on first use and
// keeps it until the font is destroyed (platformFont with the function
// that releases it), and fills the glyph map: the font's glyph number for
// each character code 0 to 255. Until then the map holds the standard
// Macintosh glyph order of TrueType (code c is glyph c - 29 from 30 up, the
// codes below are glyph 0).
//
// The list: every ".ttf" file (the extension exactly so) of the Fonts
// folder and its sub-folders down to 8 levels, in the order the file
// system lists them, chained as next siblings from fontList(). It is built
// by the first font control of the process and destroyed with the last
// one (ZT_FontControl); editors opened in between share it.
//
// Thread contract: main (GUI) thread; the list is process-wide and not
// locked, like the editors that use it.
#pragma once

#include "ZT_View/ControlBase/ZT_GuiObject.h"

#include <cstdint>
#include <string>

class ZT_Font : public ZT_GuiObject {
public:
    using ReleaseFunction = void (*)(ZT_Font* font);

    ZT_Font(const std::string& path, const std::string& name);
    // Releases the platform font first.
    ~ZT_Font() override;

    const std::string& getPath() const { return m_path; }
    void* getPlatformFont() const { return m_platformFont; }
    void setPlatformFont(void* font, ReleaseFunction release);
    uint16_t* getGlyphMap() { return m_glyphMap; }
    ZT_Font* getNextFont() const;

    // --- The process's list ---
    static ZT_Font* fontList();
    // Scans `folder` (depth 0 for the Fonts folder itself) and appends its
    // fonts to the list.
    static void scanFontFolder(const std::string& folder, int32_t depth);
    // The first font of exactly that name, or null.
    static ZT_Font* findFont(const char* name);
    // Destroys the whole list.
    static void destroyList();
    // Fonts destroyed in the process so far: a drawing context that keeps
    // a font between draws checks it, and forgets a font that may be gone.
    static uint32_t destroyedCount();

private:
    std::string m_path;
    void* m_platformFont = nullptr;
    ReleaseFunction m_releasePlatformFont = nullptr;
    uint16_t m_glyphMap[256];
};
