// The meta-data parser: reads the "/*@Meta" block at the head of a text
// preset (".vpt") and the tag definition files (".tags"), which are written
// in the same key-and-value language without the block's opening. It builds
// nothing itself: it reports what it recognises to a ZT_Parser::Delegate.
//
// The language, briefly (the rules in full are at parse in the .cpp):
//   "/*@Meta" (UTF-8 values) or "/*@meta" (Mac OS Roman values), then
//   keys ending in ":"; "Author", "Usage", "Description" and "Bank" take one
//   free text between single quotes that stand at line boundaries; other
//   keys take a list of values separated by ","; "Categories" (or
//   "CategoriesHidden") takes sub-group headers ("Pads:") and their values;
//   "Favourites" takes a number. "Name/Alternative" gives a value or
//   sub-group an alternative name; "//" starts a comment outside free text;
//   "*/" ends the block wherever it stands outside a comment.
//
// Design rules:
// - One forward pass, no allocation: every text handed to the delegate is a
//   span into the input, valid during the call only.
// - No state outside the call, so the database scan thread, the main thread
//   and the soundset verify thread may parse at the same time.
// - Character classes are plain ASCII tests, never the C library's (which
//   follow the process locale, and a host may set any): only ASCII letters
//   and digits make tokens; other bytes inside a token are kept, at its ends
//   they are not part of it.
//
// Thread contract: parse is reentrant and touches nothing but its input and
// the delegate; any thread but the audio thread (delegates allocate).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ZT_Parser {

using Span = std::string_view;
// An alternative name: present or not (a present one may be empty).
using OptionalSpan = std::optional<std::string_view>;

// Text encoding of the values of a block, decided by its opening.
enum Encoding : int32_t {
    kEncodingNone = 0,      // no opening (a definition file): taken as they are
    kEncodingMacRoman = 1,  // "/*@meta": convert with ZT_STD::toUTF8
    kEncodingUTF8 = 3,      // "/*@Meta"
};

class Delegate {
public:
    virtual ~Delegate() = default;
    // After the key "Favourites" and its number.
    virtual void setFavouritesCount(int32_t count) = 0;
    // For every key.
    virtual void beginTagGroup(Span key) = 0;
    // When a new sub-group header is read inside "Categories".
    virtual void addSubGroup(Span key, Span subGroup, OptionalSpan alternative) = 0;
    // For every value; `subGroup` is empty when there is none.
    virtual void addValue(Span key, Span subGroup, Span value, OptionalSpan alternative,
                          int32_t encoding) = 0;
    // At the block's end ("*/" after an opening) or at the text's end.
    virtual bool endMetaBlock() = 0;
    // Asked around list values inside "Categories".
    virtual bool acceptsSubGroup() = 0;
    // Asked once, first: true makes a text without an opening report
    // nothing at all.
    virtual bool needsMetaBlock() = 0;
    // False when the key reads "CategoriesHidden".
    virtual void setDisplaysGroups(bool displays) = 0;
    // Not called by the parser; read by the delegate's owner.
    virtual std::optional<int32_t> getFavouritesCount() const { return std::nullopt; }
};

// Parses and reports. Throws nothing of its own (only what a delegate
// throws).
void parse(Span text, Delegate& delegate);

// The four free-text fields of a preset, as the block writes them
// (escaped; the reader unescapes).
struct MetaText {
    std::string author, usage, description, bank;
};

// Copies the values of "Author", "Usage", "Description" and "Bank" into a
// caller's record (the last of a key wins); everything else is ignored.
class MetaDelegate : public Delegate {
public:
    explicit MetaDelegate(MetaText& meta) : m_meta(meta) {}
    void setFavouritesCount(int32_t) override {}
    void beginTagGroup(Span) override {}
    void addSubGroup(Span, Span, OptionalSpan) override {}
    void addValue(Span key, Span subGroup, Span value, OptionalSpan alternative,
                  int32_t encoding) override;
    bool endMetaBlock() override { return true; }
    bool acceptsSubGroup() override { return true; }
    bool needsMetaBlock() override { return true; }
    void setDisplaysGroups(bool) override {}

private:
    MetaText& m_meta;
};

}  // namespace ZT_Parser
