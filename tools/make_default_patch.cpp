// pulsemire-default-patch: writes the product's built-in default patch with
// our own patch writer, from the values the product ships with, as the C++
// source Instrument/Pulsemire_DefaultPatchText.cpp.
//
//   pulsemire-default-patch OUT.cpp
//
// Lists on standard error the listed values this engine has no parameter
// for (modules not built yet). Exits with 1, writing nothing, when a
// selector value would name another source in the module set's lists than
// in this engine, or when the file cannot be written.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_DefaultPatch.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pulsemire-default-patch OUT.cpp\n");
        return 2;
    }
    std::vector<std::string> missing, problems;
    const std::string text = Pulsemire::writeDefaultPatch(&missing, &problems);
    for (const std::string& m : missing) std::fprintf(stderr, "no parameter for %s\n", m.c_str());
    for (const std::string& p : problems) std::fprintf(stderr, "selector %s\n", p.c_str());
    if (!problems.empty() || text.empty()) {
        std::fprintf(stderr, "pulsemire-default-patch: nothing written\n");
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << Pulsemire::defaultPatchSource(text);
    out.close();
    if (!out) {
        std::fprintf(stderr, "pulsemire-default-patch: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu characters, %zu listed values not in this engine\n", argv[1], text.size(),
                missing.size());
    return 0;
}
