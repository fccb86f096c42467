#include <gtest/gtest.h>

#include "ZT_Files/Archive/ZT_DirArchiveReader.h"
#include "ZT_Files/Archive/ZT_SoundsetConfig.h"
#include "tests/ZentrixFrame/LogCapture.h"

namespace fs = boost::filesystem;
using namespace ZT_FileArchive;

namespace {
// The reader's user data as sorted "key=value" lines.
std::string storedValues(const Reader& reader) {
    std::string out;
    for (const auto& [key, value] : reader.userData()) {
        out += key + "=";
        if (const auto* s = boost::any_cast<std::string>(&value)) out += *s;
        if (const auto* l = boost::any_cast<std::vector<std::string>>(&value))
            for (const std::string& e : *l) out += "[" + e + "]";
        if (const auto* u = boost::any_cast<unsigned int>(&value)) out += "u" + std::to_string(*u);
        if (const auto* i = boost::any_cast<int>(&value)) out += "i" + std::to_string(*i);
        out += "\n";
    }
    return out;
}

// The log lines of one config, with the package path replaced by "PKG".
std::string loggedLines(const std::string& text, const fs::path& pkg) {
    std::string out = text;
    for (size_t at; (at = out.find(pkg.string())) != std::string::npos;)
        out.replace(at, pkg.string().size(), "PKG");
    return out;
}

// "Warning: PKG missed key '...' in config file." lines for `keys`.
std::string missed(std::initializer_list<const char*> keys) {
    std::string out;
    for (const char* key : keys)
        out += std::string("Warning: PKG missed key '") + key + "' in config file.\n";
    return out;
}

const char* const kAllKeys =
    R"("manufacturer": "Vorn", "main_product": "Pulsemire", "sub_product": ["A", "B"],
       "min_product_version": "1.2.3", "title": "T", "author": "Au", "copyright": "C",
       "description": "D", "revision": 3, "factory_content": "f", "install_nks_content": "n")";
}  // namespace

// Each row: the text of "config.json", the values stored, and the log lines
// (PKG stands for the package path).
TEST(SoundsetConfig, StoresKnownKeysTypedAndLogsTheRest) {
    const std::string missingAll = missed(
        {"manufacturer", "main_product", "sub_product", "min_product_version", "title", "author",
         "copyright", "description", "revision", "factory_content", "install_nks_content"});
    const struct {
        const char* why;
        std::string config;
        std::string stored;
        std::string logged;
    } cases[] = {
        {"every key well typed: eleven values, no line",
         std::string(R"({"type": "vorn-soundset", )") + kAllKeys + "}",
         "author=Au\ncopyright=C\ndescription=D\nfactory_content=f\ninstall_nks_content=n\n"
         "main_product=Pulsemire\nmanufacturer=Vorn\nmin_product_version=u66051\nrevision=i3\n"
         "sub_product=[A][B]\ntitle=T\n",
         ""},
        {"a locale: two values, soundset keys not read",
         R"({"type": "vorn-locale", "language": "de", "revision": 7, "title": "x"})",
         "language=de\nrevision=i7\n", ""},
        {"no type: the soundset keys all the same", R"({"title": "T", "sub_product": "S"})",
         "sub_product=[S]\ntitle=T\n",
         "Error: config file of 'PKG' hasn't required key 'type'.\n" +
             missed({"manufacturer", "main_product", "min_product_version", "author", "copyright",
                     "description", "revision", "factory_content", "install_nks_content"})},
        {"another type: nothing", R"({"type": "other", "title": "T"})", "", ""},
        {"not an object", "[1, 2]", "",
         "Error: config file of 'PKG' hasn't required key 'type'.\n" + missingAll},
        {"mistyped values are left out, one line each",
         R"({"type": "vorn-soundset", "manufacturer": 1, "main_product": "P", "sub_product": 5,
             "min_product_version": 1.2, "title": "T", "author": "", "copyright": "",
             "description": "", "revision": "3", "factory_content": "", "install_nks_content": ""})",
         "author=\ncopyright=\ndescription=\nfactory_content=\ninstall_nks_content=\n"
         "main_product=P\ntitle=T\n",
         "Error: config file of PKG key 'manufacturer' is not of type string.\n"
         "Warning: wrong type of key 'sub_product' in config file of archive PKG.\n"
         "Error: key 'min_product_version' of config file 'PKG' is not of type string.\n"
         "Error: config file of PKG key 'revision' is not of type integer.\n"},
        {"a fractional revision is no integer; a short version packs with zeros",
         R"({"type": "vorn-soundset", "manufacturer": "", "main_product": "", "sub_product": [],
             "min_product_version": "1.2", "title": "", "author": "", "copyright": "",
             "description": "", "revision": 3.5, "factory_content": "", "install_nks_content": ""})",
         "author=\ncopyright=\ndescription=\nfactory_content=\ninstall_nks_content=\n"
         "main_product=\nmanufacturer=\nmin_product_version=u66048\nsub_product=\ntitle=\n",
         "Error: config file of PKG key 'revision' is not of type integer.\n"},
        {"a version part that is no number",
         R"({"type": "vorn-soundset", "min_product_version": "1.x"})", "",
         missed({"manufacturer", "main_product", "sub_product"}) +
             "Error: config file of PKG key 'min_product_version' value '1.x' creates "
             "exception: 'stoi'.\n" +
             missed({"title", "author", "copyright", "description", "revision", "factory_content",
                     "install_nks_content"})},
        {"a text element in sub_product ends the load; earlier keys stay",
         R"({"type": "vorn-soundset", "manufacturer": "M", "main_product": "P",
             "sub_product": ["A", 5], "title": "T"})",
         "main_product=P\nmanufacturer=M\n",
         "Error: config file malformed - [json.exception.type_error.302] type must be string, "
         "but is number\n"},
        {"a trailing comma is malformed", R"({"type": "vorn-soundset",})", "",
         "Error: config file malformed - [json.exception.parse_error.101] parse error at line "
         "1, column 26: syntax error while parsing object key - unexpected '}'; expected string "
         "literal\n"},
        {"a comment is malformed", "// c\n{}", "",
         "Error: config file malformed - [json.exception.parse_error.101] parse error at line "
         "1, column 1: syntax error while parsing value - invalid literal; last read: '/'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ZT_Test::LogCapture log;
        ZT_Test::TempDir dir;
        const fs::path pkg = dir.path() / "pkg";
        dir.write("pkg/config.json", c.config);
        DIR::Reader reader;
        ASSERT_TRUE(reader.load(pkg));
        EXPECT_EQ(storedValues(reader), c.stored);
        EXPECT_EQ(loggedLines(log.text(), pkg), c.logged);
    }
}

TEST(SoundsetConfig, PacksProductVersions) {
    EXPECT_EQ(packProductVersion("1.2.3"), 66051u);
    EXPECT_EQ(packProductVersion("1.2"), 66048u);
    EXPECT_EQ(packProductVersion("1"), 65536u);
    EXPECT_EQ(packProductVersion("2"), 131072u);
    EXPECT_EQ(packProductVersion("1.256"), 65536u);  // only the low bits of minor stay
    EXPECT_EQ(packProductVersion("1.2.3.4"), std::nullopt);
    EXPECT_EQ(packProductVersion(""), std::nullopt);
    EXPECT_THROW(packProductVersion("1.x"), std::invalid_argument);
    EXPECT_THROW(packProductVersion("99999999999"), std::out_of_range);
}

TEST(SoundsetConfig, MissingConfigFile) {
    ZT_Test::LogCapture log;
    ZT_Test::TempDir dir;
    dir.write("pkg/Presets/A.vpt", "a");
    DIR::Reader reader;
    ASSERT_TRUE(reader.load(dir.path() / "pkg"));
    EXPECT_TRUE(reader.userData().empty());
    // A folder package reads the missing file as nothing (logged) and then
    // finds no JSON.
    EXPECT_NE(log.text().find("ERROR: reading " + (dir.path() / "pkg/config.json").string() +
                              " failed - No such file or directory."),
              std::string::npos);
    EXPECT_NE(log.text().find("Error: config file malformed - "), std::string::npos);
}
