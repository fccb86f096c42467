// The GUI-script line tokenizer and attribute reader, shared by the editor's
// script parser and the preference-file reader (preference files are lines of
// "V_PROPERTY name='...' id='...' value='...'" statements in the same syntax).
//
// Line syntax, as tokenizeScript reads it:
// - A line ends at LF, CR or NUL (consumed); CR LF therefore yields an empty
//   line in between.
// - Tokens are separated by runs of blanks, tabs and '='; separators at the
//   start of a line are skipped. A line that ends with a separator has an
//   empty last token.
// - An apostrophe opens and closes a quoted stretch and is never stored;
//   inside one, blanks, tabs and '=' are stored as they are, and two
//   apostrophes in a row stand for one apostrophe of the value. The writers
//   double every apostrophe of a value (escapeScriptValue), so any value
//   without a line end reads back as it was written.
// - "//" comments to the end of the line and "/*" to the next "*/" (which may
//   lie on a later line, joining both into one logical line); both count
//   only outside quoted stretches, so a value may hold them. A single '/' is
//   ordinary text.
//
// Scripts and preference files are user-editable, so the tokenizer never
// reads at or beyond endPosition, never writes past the line record, and
// gives a defined result for every input: characters beyond the 1023 the
// text holds are dropped, and so is everything after the 32nd token; an
// unterminated quote or block comment ends with the line or the text.
//
// Thread contract: any thread; no allocation, no shared state. A line record
// belongs to one caller at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ZT_ScriptLine {
    static constexpr int kTextSize = 1024;
    static constexpr int kScratchSize = 128;
    static constexpr int kMaxNumbers = 16;
    static constexpr int kMaxTokens = 32;

    // The tokens, each followed by a NUL; at most 1023 characters in all,
    // terminators included.
    char text[kTextSize];
    // Copy of a numeric value while it is converted.
    char scratch[kScratchSize];
    float floatValues[kMaxNumbers];
    int32_t intValues[kMaxNumbers];
    uint32_t hexValues[kMaxNumbers];
    // Number of separators that ended a token: the tokens are
    // tokens[0] (the keyword) to tokens[separatorCount], at most 31.
    int32_t separatorCount;
    char* tokens[kMaxTokens];

    // Clears the number arrays, the count and the token pointers
    // (tokenizeScript does this itself before it reads a line).
    void clear();
    int32_t tokenCount() const { return separatorCount + 1; }
};

// Attribute value types of the table.
enum ZT_ScriptAttributeType : int32_t {
    kScriptAttrSigned = 0,    // list of "%d" numbers into intValues
    kScriptAttrUnsigned = 1,  // list of "%u" numbers into intValues (no row uses it)
    kScriptAttrFloat = 2,     // list of "%f" numbers into floatValues
    kScriptAttrText = 3,      // the text itself
    kScriptAttrHex = 4,       // list of "%x" numbers into hexValues
};

struct ZT_ScriptAttribute {
    char name[32];
    int32_t row;   // equals the row's index
    int32_t type;  // ZT_ScriptAttributeType
};

// The rows of scriptAttributeTable, named after the keyword whose handler
// reads them (several keywords share the row of the same name).
enum ZT_ScriptAttributeRow : int32_t {
    kScriptRow_CONTROL_type = 0,
    kScriptRow_CONTROL_name = 1,
    kScriptRow_CONTROL_bounds = 2,
    kScriptRow_inset = 3,
    kScriptRow_CONTROL_parent = 4,
    kScriptRow_CONTROL_layerMask = 5,
    kScriptRow_prototype = 6,
    kScriptRow_GRAPHIC_name = 7,
    kScriptRow_GRAPHIC_path = 8,
    kScriptRow_GRAPHIC_type = 9,
    kScriptRow_filename = 10,
    kScriptRow_PROPERTY_control = 11,
    kScriptRow_PROPERTY_name = 12,
    kScriptRow_PROPERTY_id = 13,
    kScriptRow_PROPERTY_value = 14,
    kScriptRow_GR_PROPERTY_graphic = 15,
    kScriptRow_V_PROPERTY_name = 16,   // also GR_PROPERTY
    kScriptRow_V_PROPERTY_id = 17,     // also GR_PROPERTY
    kScriptRow_V_PROPERTY_value = 18,  // also GR_PROPERTY
    kScriptRow_name19 = 19,
    kScriptRow_id20 = 20,
    kScriptRow_value21 = 21,
    kScriptRow_COLOUR_name = 22,
    kScriptRow_COLOUR_rgba = 23,
    kScriptRow_COLOUR_location = 24,
    kScriptRow_COL_ELEMENT_name = 25,
    kScriptRow_COL_ELEMENT_parent = 26,
    kScriptRow_COL_ELEMENT_rgba = 27,
    kScriptRow_COL_ELEMENT_location = 28,
    kScriptRow_LISTENER_control = 29,
    kScriptRow_LISTENER_port = 30,
    kScriptRow_LISTENER_listento = 31,
    kScriptRow_LISTENER_extport = 32,
    kScriptRow_PARAMETER_control = 33,
    kScriptRow_PARAMETER_port = 34,
    kScriptRow_PARAMETER_module = 35,
    kScriptRow_PARAMETER_parameter = 36,
    kScriptRow_PARAMETER_valuestring = 37,
    kScriptRow_INCLUDE_filename = 38,
    kScriptRow_ALTERNATIVE_filename = 39,
    kScriptRow_ALTERNATIVE_name = 40,
    kScriptRow_THEME_name = 41,
    kScriptRow_DEFAULT_type = 42,
    kScriptRow_DEFAULT_property = 43,
    kScriptRow_DEFAULT_id = 44,
    kScriptRow_DEFAULT_value = 45,
};

constexpr int32_t kScriptAttributeCount = 46;
extern const ZT_ScriptAttribute scriptAttributeTable[kScriptAttributeCount];

// Reads one line of text, starting at position, into line (clearing it
// first). On return position lies after the line's end character, or at
// endPosition when the text ended first; a position at or beyond endPosition
// yields an empty line and stays where it is. Characters at and beyond
// endPosition are never read, so the text needs no terminating NUL.
void tokenizeScript(int32_t& position, const char* text, int32_t endPosition, ZT_ScriptLine& line);

// The value of attribute `row` in a tokenized line: the token after the
// first token (keyword and values included) that equals the row's name, or
// nullptr when there is none or row is not a row of the table. count (may be
// null) receives 0 when absent, 1 for a text attribute, and for a numeric one
// the number of blank-separated items converted into the type's array (at
// most 16, of the value's first 127 characters). An item that does not
// convert leaves its element at 0. Numeric values are returned as text too.
const char* getScriptAttribute(ZT_ScriptLine& line, int32_t row, int32_t* count = nullptr);

// The keywords a statement of a script begins with; the editor's parser
// (ZT_ViewManScript.cpp) handles each and skips every other line.
inline constexpr std::string_view kGuiScriptKeywords[] = {
    "CONTROL",     "PROPERTY", "PARAMETER",   "LISTENER", "V_PROPERTY",  "DEFAULT", "COLOUR",
    "COL_ELEMENT", "GRAPHIC",  "GR_PROPERTY", "INCLUDE",  "ALTERNATIVE", "THEME"};

// The largest script file the editor reads (16 MiB): the product's main
// script is about 300 KB; a file fifty times that is no script of ours, and
// reading it whole would only cost the host memory. A program that takes a
// script refuses a larger one before the editor would show its "No GUI
// resources" pane instead.
inline constexpr uint64_t kMaxGuiScriptBytes = uint64_t(16) << 20;

// Whether some line of `text` is a statement (begins with one of the
// keywords): a file with none is no GUI script, and shows nothing.
bool hasGuiScriptStatement(std::string_view text);

// The text of a value as it goes between the apostrophes of a script line:
// every apostrophe doubled. Blanks, tabs, '=', "//" and "/*" need nothing;
// a line end cannot be written inside a value.
std::string escapeScriptValue(std::string_view text);
