// The command line of the tools (pulsemire-render, pulsemire-editor-shot):
// each option is a switch or takes the argument after it as its value
// ("--name=value" is not read). -h or --help anywhere asks for the help
// text and nothing else is read, so a broken line still gets its help.
// The first argument not understood ends the reading with a one-line
// reason: "X needs a value", "unknown option X" (it begins with '-'),
// "unexpected argument X", or the reason its value was refused.
//
// Thread contract: any thread; one parser per thread.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace ZT_Render {

class ArgumentParser {
public:
    // Checks and keeps an option's value; false with a reason in `error`
    // refuses it.
    using ValueHandler = std::function<bool(const std::string& value, std::string& error)>;

    // A switch: `target` becomes true when one of `names` is given.
    ArgumentParser& flag(std::initializer_list<const char*> names, bool& target);
    // An option whose value is kept as it is written. An empty value is
    // refused for every option ("X needs a value, not an empty text").
    ArgumentParser& value(std::initializer_list<const char*> names, std::string& target);
    // An option whose value (never empty) `handle` checks and keeps.
    ArgumentParser& value(std::initializer_list<const char*> names, ValueHandler handle);

    // Reads `args`: true when every argument was understood or the help was
    // asked for (`help` then true, nothing else read); false with the reason.
    bool parse(const std::vector<std::string>& args, bool& help, std::string& error) const;

private:
    struct Option {
        std::vector<std::string> names;
        bool* flag = nullptr;         // a switch; otherwise the option takes a value,
        std::string* text = nullptr;  // kept as written,
        ValueHandler handle;          // or checked and kept by its handler
    };
    const Option* find(const std::string& name) const;

    std::vector<Option> m_options;
};

}  // namespace ZT_Render
