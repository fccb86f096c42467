// The command line of pulsemire-presets: options, commands and their
// arguments, the help text.
#include "tools/Presets/ZT_PresetsTool.h"

#include <ostream>
#include <sstream>

#include <boost/filesystem/operations.hpp>

#include "Platform/ZT_DataPlaces.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Files/ZT_OutputFiles.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace fs = boost::filesystem;

namespace ZT_PresetsTool {

namespace {

constexpr std::string_view kPackageExtension = ".vorn-soundset";

// A folder of the help text, as a result line shows a name.
std::string foundOr(const ZT_OptionalPath& path, const char* otherwise) {
    return path ? ZT_STD::shownFileName(path->string()) : otherwise;
}

constexpr Command kCommands[] = {
    {"scan", 0, 0, ""},
    {"list", 1, 1, "a database folder, such as /User/Factory/Bass"},
    {"search", 1, 1, "one search text (put it in quotes: 'pad #Soft')"},
    {"export-nks", 2, 2, "a preset and the NKS file to write: PRESET.vpt OUT.nksf"},
    {"verify", 1, kAnyNumber, "one or more soundset folders or packages"},
    {"pack", 1, kAnyNumber, "soundset folders, or a folder and the package to make"},
    {"unpack", 2, 2, "a package and the new folder to unpack it into"},
    {"help", 0, 0, ""},
};

const Command* findCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

int commandLineError(std::ostream& err, const std::string& what) {
    err << "pulsemire-presets: " << ZT_STD::oneLine(what)
        << " (pulsemire-presets --help shows the commands)\n";
    return 2;
}

bool isPackageName(const std::string& path) {
    return path.size() > kPackageExtension.size() && path.ends_with(kPackageExtension);
}

}  // namespace

std::string argumentCountProblem(const Command& command, const std::vector<std::string>& given) {
    const std::string name = command.name;
    if (command.most == 0 && !given.empty())
        return name + " takes no arguments, not '" + given[0] + "'";
    if (given.size() < command.least) return name + " needs " + command.arguments;
    if (given.size() > command.most) return name + " takes " + command.arguments;
    return {};
}

std::string usage() {
    using Mode = ZT_FolderCreateMode;
    const ZT_OptionalPath database = SFindDirectory(
        ZT_FolderType::PresetDatabase, ZT_FolderDomain::User, kMaker, kProduct, kSub, Mode::AsIs);
    const ZT_OptionalPath user = SFindDirectory(ZT_FolderType::Presets, ZT_FolderDomain::User,
                                                kMaker, kProduct, kSub, Mode::AsIs);
    const ZT_OptionalPath installed =
        SFindDirectory(ZT_FolderType::ProductData, ZT_FolderDomain::Local, kMaker, kProduct, kSub,
                       Mode::MustExist);
    const ZT_OptionalPath local = SFindDirectory(ZT_FolderType::Presets, ZT_FolderDomain::Local,
                                                 kMaker, kProduct, kSub, Mode::MustExist);
    boost::system::error_code ec;
    const bool oneRoot = local && user && fs::equivalent(*local, *user, ec);
    std::ostringstream text;
    text << "Usage: pulsemire-presets [--quiet | --verbose] COMMAND [ARGUMENTS]\n"
            "The Pulsemire preset database and soundset packages.\n"
            "\n"
            "Commands:\n"
            "  scan                      set the database up and scan the preset folders\n"
            "  list FOLDER               the presets in a database folder and below it,\n"
            "                            such as /User/Factory/Bass\n"
            "  search TEXT               the presets a search of the preset browser finds\n"
            "  export-nks PRESET.vpt OUT.nksf\n"
            "                            a preset, played by the instrument, as an NKS file\n"
            "  verify PATH...            check soundset folders or packages (a report each)\n"
            "  pack [--force] SOURCE...  verify, then pack each folder into a package beside\n"
            "                            it (SOURCE.vorn-soundset); --force packs a source\n"
            "                            that fails the verify\n"
            "  pack [--force] FOLDER PACKAGE.vorn-soundset\n"
            "                            the same, into the new package PACKAGE\n"
            "  unpack PACKAGE FOLDER     unpack a package into the new folder FOLDER\n"
            "  help                      this text\n"
            "\n"
            "Options:\n"
            "  --quiet     nothing on standard error but failures (the default)\n"
            "  --verbose   the program's log on standard error too\n"
            "  -h, --help  this text\n"
            "\n"
            "Search text, as in the preset browser:\n"
            "  warm pad      presets whose name, author, description, usage or bank\n"
            "                hold both words (any case)\n"
            "  \"warm pad\"    the phrase\n"
            "  bass OR lead  also NOT, AND and ( ), in capitals\n"
            "  name:saw      a word in one field: name, author, bank, desc or use\n"
            "  name=saw*     the whole field; * is any text, ? one character\n"
            "  #Soft         presets with the tag Soft; #Character:Soft names its group\n"
            "  #Bass         a category: its presets, whatever their sub-category\n"
            "                (#Bass:any; #Bass:\"Acid Bass\" is one sub-category)\n"
            "  A tag may stand anywhere in the text ('#Bass warm', 'warm #Bass') and ends\n"
            "  at a blank: a name with blanks is written in double quotes, #\"Acid Bass\"\n"
            "  or #Bass:\"Acid Bass\". The tags are those of the tag set,\n"
            "  Scripts/Pulsemire_Presets.tags in the installed data. An unknown tag, a\n"
            "  '#' with no tag after it (\"#\" finds the character), quotes or\n"
            "  parentheses left open, and a text nested deeper than "
         << ZT_Presets::kMaxSearchDepth
         << "\n"
            "  parentheses or with more than "
         << ZT_Presets::kMaxSearchTerms
         << " terms are refused (exit status 2).\n"
            "\n"
            "Exit status: 0 done; 1 a file or folder is missing or broken, or a source\n"
            "fails its verify; 2 the command line (or the search text) was not understood,\n"
            "or it names an output that is the same file as an input or another output.\n"
            "\n"
            "Files:\n"
            "  the database  "
         << foundOr(database ? ZT_OptionalPath(*database / "Pulsemire_Presets.presetsdb")
                             : ZT_OptionalPath(),
                    "(no data folder: HOME is not set)")
         << "\n"
            "  /User         your presets: "
         << foundOr(user, "(HOME is not set)")
         << "\n"
            "  /Local        the installed presets: "
         << (oneRoot ? std::string("the same folder (a user install): one root, /User")
                     : foundOr(local, "none found"))
         << "\n"
            "  the data      the installed GUI scripts, fonts and tag set: "
         << foundOr(installed, "none found")
         << "\n"
            "The installed data is looked for in these places, in this order:\n";
    if (ZT_Platform::localDomainRootIsSet()) {
        text << "  $ZT_LOCAL_DOMAIN_ROOT = "
             << ZT_STD::shownFileName(ZT_Platform::localDomainPlaces().front().root.string())
             << " (the only place while it is set)\n";
    } else {
        text << "  $ZT_LOCAL_DOMAIN_ROOT (not set)\n";
        for (const ZT_Platform::DataPlace& place : ZT_Platform::localDomainPlaces())
            text << "  " << ZT_STD::shownFileName(place.root.string()) << "\n";
    }
    text << "ZT_LOCAL_DOMAIN_ROOT=DIR makes DIR the one place of the installed data (a\n"
            "build's staged copy, for instance: build/release/share). ZT_LOG_STDERR=1 shows\n"
            "the log on standard error, as --verbose does.\n";
    return text.str();
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool quiet = false, verbose = false, help = false, force = false, endOfOptions = false;
    std::vector<std::string> words;
    for (const std::string& a : args) {
        if (endOfOptions || a.size() < 2 || a[0] != '-' || (a[1] != '-' && a != "-h")) {
            words.push_back(a);
        } else if (a == "--") {
            endOfOptions = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "-h" || a == "--help") {
            help = true;
        } else if (a == "--force") {
            force = true;
        } else {
            return commandLineError(err, "unknown option " + a);
        }
    }
    if (quiet && verbose) return commandLineError(err, "--quiet and --verbose exclude each other");
    ZT_STD::setStandardErrorLog(verbose);
    if (help || (!words.empty() && words[0] == "help")) {
        out << usage();
        return 0;
    }
    if (words.empty()) return commandLineError(err, "no command given");
    const std::string& name = words[0];
    const Command* command = findCommand(name);
    if (!command) return commandLineError(err, "unknown command '" + name + "'");
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (const std::string problem = argumentCountProblem(*command, rest); !problem.empty())
        return commandLineError(err, problem);
    if (force && name != "pack") return commandLineError(err, "--force is an option of pack only");

    Failure failure;
    if (name == "scan") {
        failure = scan(out);
    } else if (name == "list") {
        if (rest[0].empty() || rest[0].front() != '/')
            return commandLineError(err,
                                    "list takes a database folder beginning with /, such as "
                                    "/User/Factory/Bass, not " +
                                        ZT_STD::quotedFileName(rest[0]));
        failure = list(rest[0], out);
    } else if (name == "search") {
        failure = search(rest[0], out);
    } else if (name == "export-nks") {
        // An NKS file on standard output has it to itself.
        std::ostringstream unreported;
        failure = exportNKS(rest[0], rest[1],
                            ZT_STD::reportStream({rest[1]}, quiet, out, err, unreported));
    } else if (name == "verify") {
        failure = verify(rest, out, err);
    } else if (name == "pack") {
        boost::system::error_code ec;
        if (rest.size() == 2 && isPackageName(rest[1]) && fs::is_directory(rest[0], ec))
            failure = packInto(rest[0], rest[1], force, out, err);
        else
            failure = pack(rest, force, out, err);
    } else if (name == "unpack") {
        failure = unpack(rest[0], rest[1], out);
    }
    out.flush();
    if (failure.code != 0 && !failure.message.empty())
        err << "pulsemire-presets: " << ZT_STD::oneLine(failure.message) << "\n";
    return failure.code;
}

}  // namespace ZT_PresetsTool
