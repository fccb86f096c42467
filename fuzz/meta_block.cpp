// The meta block at the head of a text preset ("/*@Meta" ... "*/"): the
// parser with the delegate that fills a preset's author, usage,
// description and bank, and with a delegate that checks the parser's
// promise that every text it reports is a span of the input (it copies
// nothing).
//
// dictionary: meta.dict
#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <optional>
#include <string_view>

namespace fuzz_meta_block {

class SpanCheck final : public ZT_Parser::Delegate {
public:
    explicit SpanCheck(std::string_view text) : m_text(text) {}
    void setFavouritesCount(int32_t) override {}
    void beginTagGroup(ZT_Parser::Span key) override { inside(key); }
    void addSubGroup(ZT_Parser::Span key, ZT_Parser::Span subGroup,
                     ZT_Parser::OptionalSpan alternative) override {
        inside(key);
        inside(subGroup);
        if (alternative) inside(*alternative);
    }
    void addValue(ZT_Parser::Span key, ZT_Parser::Span subGroup, ZT_Parser::Span value,
                  ZT_Parser::OptionalSpan alternative, int32_t) override {
        inside(key);
        inside(subGroup);
        inside(value);
        if (alternative) inside(*alternative);
    }
    bool endMetaBlock() override { return true; }
    bool acceptsSubGroup() override { return true; }
    bool needsMetaBlock() override { return m_needsBlock; }
    void setDisplaysGroups(bool) override {}
    bool m_needsBlock = true;

private:
    // Empty spans may point anywhere (a default span points nowhere).
    void inside(ZT_Parser::Span span) const {
        if (span.empty()) return;
        if (span.data() < m_text.data() ||
            span.data() + span.size() > m_text.data() + m_text.size())
            __builtin_trap();
    }
    std::string_view m_text;
};

}  // namespace fuzz_meta_block

ZT_FUZZ_TARGET(meta_block) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ZT_Parser::MetaText meta;
    ZT_Parser::MetaDelegate fill(meta);
    ZT_Parser::parse(text, fill);
    // As a preset's block, and as a definition file without an opening.
    fuzz_meta_block::SpanCheck check(text);
    ZT_Parser::parse(text, check);
    check.m_needsBlock = false;
    ZT_Parser::parse(text, check);
    return 0;
}
