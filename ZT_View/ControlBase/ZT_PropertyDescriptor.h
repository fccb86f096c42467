// Editable properties of GUI objects: the descriptor of one property and
// the interface through which an object lists its properties.
//
// The GUI script reader and writer, the GUI editor's inspector and cloning
// read and write property values by name through these descriptors without
// knowing the concrete class. The conversions between values and script text
// live here, so every reader and writer applies the same rules:
// - to text: float "%.2f", or "%.5f" when the step is below 0.01; integer
//   as the name of its value when there is a name table, else "%d"; text as
//   it stands; boolean "YES" or "NO";
// - written only when different from the default (text always);
// - from text: float by "%f" without range check; integer with names by an
//   exact name match, else the whole text as a decimal number (else -1),
//   with a result outside min..max replaced by the default; integer without
//   names by "%d"; text copied (cut to its buffer); boolean true exactly for
//   "YES".
//
// Thread contract: main (GUI) thread, like the objects they describe.
#pragma once

#include <cstdint>
#include <string>

struct ZT_PropertyDescriptor {
    enum Type : int32_t { kFloat = 0, kInteger = 1, kText = 2, kBoolean = 3 };

    int32_t type = kFloat;
    char name[32] = {};
    // Integer properties only, optional: the names of the values 0, 1, 2 ...,
    // ended by an empty name.
    const char (*valueNames)[32] = nullptr;
    // float*, int32_t*, char* (a buffer of the object) or bool*.
    void* value = nullptr;
    float min = 0.0f;
    float max = 0.0f;
    float defaultValue = 0.0f;  // booleans: 1 means true
    float step = 0.0f;
    // Text properties: bytes of the buffer at `value`, terminator included,
    // so that a copy from a script is cut to the buffer.
    int32_t textCapacity = 0;

    static ZT_PropertyDescriptor makeFloat(const char* name, float* value, float min, float max,
                                           float defaultValue, float step);
    static ZT_PropertyDescriptor makeInteger(const char* name, int32_t* value, float min, float max,
                                             float defaultValue, float step,
                                             const char (*valueNames)[32] = nullptr);
    static ZT_PropertyDescriptor makeBoolean(const char* name, bool* value, bool defaultValue);
    static ZT_PropertyDescriptor makeText(const char* name, char* buffer, int32_t capacity);

    // Whether a script writer writes the value (text: always).
    bool differsFromDefault() const;
    // Whether the float is written with five decimals.
    bool usesFineFormat() const { return step < 0.01f; }
    // The value as script text.
    std::string formatValue() const;
    // Sets the value from script text by the rules above.
    void parseValue(const char* text);

    enum SetResult { kNotTaken = 0, kTaken = 1, kTakenFinally = 2 };
    // Sets every property of `object` named `name` from `value`, in list
    // order: a float or text goes on to the next descriptor of that name,
    // an integer or boolean ends the search (kTakenFinally).
    static SetResult setByName(class iView_PropertyInterface& object, const char* name,
                               const char* value);
};

// The property list of a GUI object.
class iView_PropertyInterface {
public:
    // Callers provide room for this many descriptors.
    static constexpr int kMaxProperties = 100;

    // Fills `list` and returns the number of descriptors.
    virtual int getPropertyList(ZT_PropertyDescriptor* list) = 0;

protected:
    ~iView_PropertyInterface() = default;
};
