#include "tools/Render/ZT_ArgumentParser.h"

#include <algorithm>

namespace ZT_Render {

ArgumentParser& ArgumentParser::flag(std::initializer_list<const char*> names, bool& target) {
    m_options.push_back({{names.begin(), names.end()}, &target, nullptr, nullptr});
    return *this;
}

ArgumentParser& ArgumentParser::value(std::initializer_list<const char*> names,
                                      std::string& target) {
    m_options.push_back({{names.begin(), names.end()}, nullptr, &target, nullptr});
    return *this;
}

ArgumentParser& ArgumentParser::value(std::initializer_list<const char*> names,
                                      ValueHandler handle) {
    m_options.push_back({{names.begin(), names.end()}, nullptr, nullptr, std::move(handle)});
    return *this;
}

const ArgumentParser::Option* ArgumentParser::find(const std::string& name) const {
    for (const Option& o : m_options)
        if (std::find(o.names.begin(), o.names.end(), name) != o.names.end()) return &o;
    return nullptr;
}

bool ArgumentParser::parse(const std::vector<std::string>& args, bool& help,
                           std::string& error) const {
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") {
            help = true;
            return true;
        }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Option* option = find(a);
        if (option == nullptr) {
            error = (a.size() > 1 && a[0] == '-' ? "unknown option " : "unexpected argument ") + a;
            return false;
        }
        if (option->flag != nullptr) {
            *option->flag = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        // Every value names a file, a control or a number, and empty is
        // what "not given" is: taken, an empty --patch played the default
        // patch, an empty --midi the demo instead of what was named, and an
        // empty --open looked for a control without a name.
        if (value.empty()) {
            error = a + " needs a value, not an empty text";
            return false;
        }
        if (option->text == nullptr) {
            if (!option->handle(value, error)) return false;
            continue;
        }
        *option->text = value;
    }
    return true;
}

}  // namespace ZT_Render
