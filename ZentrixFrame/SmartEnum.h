// SmartEnum: a named value that can list and look up every value of its own
// type.
//
// A type's values are static objects of one class. Each object owns a list
// of the values of its type, filled the first time it is asked (populate,
// which the class implements by calling registerValue for each of its values
// in a fixed order); so code that needs the values of a type keeps a pointer
// to any one of them and asks it. The NKS key definitions and the audio
// preference option sets are the two families built on it.
//
// Thread contract: findByName and getValues may be called from any thread
// except the audio thread. The first call fills the list under std::call_once,
// so two instances that read their first NKS file or preference at the same
// time on different host threads cannot corrupt it; later calls only read.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class SmartEnum {
public:
    explicit SmartEnum(std::string name);
    virtual ~SmartEnum();
    SmartEnum(const SmartEnum&) = delete;
    SmartEnum& operator=(const SmartEnum&) = delete;

    // The first value of this type whose name equals `name` byte for byte
    // (case-sensitive, same length), or null. Fills the list on first use.
    virtual SmartEnum* findByName(const std::string& name);

    // Registers every value of the type, in a fixed order, through
    // registerValue on this object. Runs at most once per object.
    virtual void populate() = 0;

    // Appends a value to this object's list (no duplicate check). For
    // populate.
    void registerValue(SmartEnum* value);

    const std::string& getName() const { return name; }
    // All values of this type in registration order; fills the list on first
    // use, like findByName.
    const std::vector<SmartEnum*>& getValues();

private:
    void ensurePopulated();

    std::string name;
    std::vector<SmartEnum*> values;  // not owned: the values are static objects
    std::once_flag populated;        // set once populate has returned
};
