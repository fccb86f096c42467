/*
 * Collects the TrueType files of a folder tree into one process-wide chain of font objects headed
 * by s_fontList. The scan appends, findFont walks the chain from its head, and destroyList frees
 * it and clears the head so that a later scan starts a new one. A font records only its path here;
 * its platform font is handed in later, together with the function the destructor calls to release
 * it.
 */
#include "ZT_View/ZT_Font.h"

#include <atomic>
#include <boost/filesystem/operations.hpp>
#include <cstring>

namespace fs = boost::filesystem;

namespace {

// The head of the process's font list (a plain pointer: nothing of it runs
// at exit; the last font control destroys the list).
ZT_Font* s_fontList = nullptr;
std::atomic<uint32_t> s_destroyed{0};

}  // namespace

ZT_Font::ZT_Font(const std::string& path, const std::string& name)
    : ZT_GuiObject(nullptr), m_path(path) {
    setName(name.substr(0, 31).c_str());
    // Code 30 gives glyph 1 and code 65 gives glyph 36.
    for (int c = 0; c < 256; ++c) m_glyphMap[c] = static_cast<uint16_t>(c >= 30 ? c - 29 : 0);
}

ZT_Font::~ZT_Font() {
    ++s_destroyed;
    // The font passes itself, so m_platformFont is still set while the function runs and is
    // cleared only afterwards.
    if (m_releasePlatformFont != nullptr) m_releasePlatformFont(this);
    m_platformFont = nullptr;
}

uint32_t ZT_Font::destroyedCount() {
    return s_destroyed.load();
}

void ZT_Font::setPlatformFont(void* font, ReleaseFunction release) {
    m_platformFont = font;
    m_releasePlatformFont = release;
}

ZT_Font* ZT_Font::getNextFont() const {
    return static_cast<ZT_Font*>(m_nextSibling);  // only fonts are chained
}

ZT_Font* ZT_Font::fontList() {
    return s_fontList;
}

ZT_Font* ZT_Font::findFont(const char* name) {
    if (name == nullptr) return nullptr;
    for (ZT_Font* f = s_fontList; f != nullptr; f = f->getNextFont())
        if (std::strcmp(f->getName(), name) == 0) return f;
    return nullptr;
}

void ZT_Font::destroyList() {
    delete s_fontList;  // takes the chain with it
    s_fontList = nullptr;
}

void ZT_Font::scanFontFolder(const std::string& folder, int32_t depth) {
    boost::system::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        boost::system::error_code statusError;
        const fs::file_status status = fs::status(entry, statusError);  // follows links
        if (fs::is_directory(status)) {
            // Depth 7 still descends, so folders at depth 8 are read and deeper ones skipped.
            // Because links are followed, this limit also ends a loop of links.
            if (depth <= 7) scanFontFolder(entry.string(), depth + 1);
        } else if (fs::is_regular_file(status) && entry.extension() == ".ttf") {
            auto* font = new ZT_Font(entry.string(), entry.stem().string());
            if (s_fontList == nullptr)
                s_fontList = font;
            else
                s_fontList->addSibling(font);
        }
    }
}
