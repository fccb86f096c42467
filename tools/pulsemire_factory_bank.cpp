// pulsemire-factory-bank: makes, checks and stages the product's factory
// content (tools/FactoryBank/ZT_FactoryBank.h): the factory bank of patches
// and the tuning files, in the local-domain layout of the source tree's
// Content/ folder.
//
//   pulsemire-factory-bank --write [CONTENT]       writes the bank and tunings
//   pulsemire-factory-bank --check [CONTENT]       are the checked-in files current?
//   pulsemire-factory-bank --stage DEST [CONTENT]  copies the content to DEST and
//                                                  builds the tags database there
//
// CONTENT defaults to the Content/ folder of the source tree this program was
// built from. Exits with 0 on success, 1 when something could not be done or
// (--check) the checked-in content is out of date, listing why on standard
// error, and 2 for a command line it does not understand or a --stage
// whose destination is (or holds) the content it copies.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/FactoryBank/ZT_FactoryBank.h"

namespace bank = Pulsemire::FactoryBank;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: pulsemire-factory-bank --write [CONTENT]\n"
                 "       pulsemire-factory-bank --check [CONTENT]\n"
                 "       pulsemire-factory-bank --stage DEST [CONTENT]\n");
    return 2;
}

int report(const std::vector<std::string>& problems) {
    for (const std::string& p : problems)
        std::fprintf(stderr, "pulsemire-factory-bank: %s\n", p.c_str());
    return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string& command = args[0];
    std::vector<std::string> problems;
    if (command == "--write" || command == "--check") {
        if (args.size() > 2) return usage();
        const boost::filesystem::path content = args.size() == 2 ? args[1] : ZT_CONTENT_DIR;
        if (command == "--write") {
            const std::vector<std::string> written =
                bank::writeContent(content, content / bank::kScriptsFolder, problems);
            std::printf("%s: %zu files written\n", content.string().c_str(), written.size());
            return report(problems);
        }
        const std::vector<std::string> differing = bank::compareContent(content, problems);
        for (const std::string& d : differing) {
            problems.push_back("out of date: " + d + " (run pulsemire-factory-bank --write)");
        }
        if (problems.empty()) {
            std::printf("%s: the factory bank and the tuning files are current\n",
                        content.string().c_str());
        }
        return report(problems);
    }
    if (command == "--stage") {
        if (args.size() < 2 || args.size() > 3) return usage();
        const boost::filesystem::path content = args.size() == 3 ? args[2] : ZT_CONTENT_DIR;
        if (const std::string same = bank::stageOverlapProblem(content, args[1]); !same.empty()) {
            std::fprintf(stderr, "pulsemire-factory-bank: %s\n", same.c_str());
            return 2;
        }
        bank::stageContent(content, args[1], problems);
        return report(problems);
    }
    return usage();
}
