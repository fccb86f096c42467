/*
 * Converts between CF values and property-list bytes, with libplist trees as the middle step.
 * Writing goes through toNode and then libplist's XML or binary writer. Reading accepts XML only
 * and checks the size, the format and the shape of the text, in that order, before libplist parses
 * it and fromNode builds the CF values. Both conversions recurse with a depth count and return
 * NULL with a reason in `why` on the first value they cannot handle, so no partial result comes
 * out. The public functions turn that reason into an error object.
 */
#include "Platform/CoreFoundation/CFPropertyList.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFNumber.h"
#include "Platform/CoreFoundation/CFString.h"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ZT_CF {

namespace {

struct PlistFree {
    // plist_free frees a node together with its children, so a Node may own only the root of a
    // tree, never a node already attached to a parent.
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, PlistFree>;

// For the buffers, keys and iterators that libplist allocates and leaves to its caller to free.
struct MallocFree {
    void operator()(void* p) const { std::free(p); }
};

void fail(CFErrorRef* error, CFIndex code, std::string why) {
    // *error is written only on failure and then holds a new object that the caller must release.
    // With no error pointer the reason is dropped.
    if (error) *error = new ErrorObject(kCFErrorDomainCocoa, code, std::move(why));
}

// ---- CF values to libplist nodes ----

Node toNode(CFTypeRef value, int depth, std::string& why) {
    // The root has depth 0 and a value at exactly kMaxPropertyListDepth still passes. The limit
    // also ends the recursion when a container holds itself, which would otherwise never return.
    if (depth > kMaxPropertyListDepth) {
        why = "nested deeper than " + std::to_string(kMaxPropertyListDepth) +
              " levels (or a container holds itself)";
        return nullptr;
    }
    switch (CFGetTypeID(value)) {
        case kStringTypeID: {
            const std::string& s = static_cast<CFStringRef>(value)->utf8();
            // plist_new_string reads up to the first NUL, so a string of "ab", NUL, "cd" would be
            // written as just "ab". It is refused instead of being cut short.
            if (s.find('\0') != std::string::npos) {
                why = "a string holds a NUL character";
                return nullptr;
            }
            return Node(plist_new_string(s.c_str()));
        }
        case kNumberTypeID: {
            auto n = static_cast<CFNumberRef>(value);
            // libplist keeps integers as 64-bit patterns and writes them signed.
            return Node(n->isFloat() ? plist_new_real(n->floating())
                                     : plist_new_uint(UInt64(n->integer())));
        }
        case kBooleanTypeID:
            return Node(plist_new_bool(static_cast<CFBooleanRef>(value)->value() ? 1 : 0));
        case kDataTypeID: {
            const auto& bytes = static_cast<CFDataRef>(value)->bytes();
            return Node(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        case kArrayTypeID: {
            // While it is being filled the array is owned here, so an early return frees it with
            // the children added so far.
            Node array(plist_new_array());
            for (CFTypeRef item : static_cast<CFArrayRef>(value)->values()) {
                Node child = toNode(item, depth + 1, why);
                if (!child) return nullptr;
                // The array takes over the child. Without release() the Node would free it a
                // second time.
                plist_array_append_item(array.get(), child.release());
            }
            return array;
        }
        case kDictionaryTypeID: {
            Node dict(plist_new_dict());
            // Entries come in key order already: strings sort by code point.
            for (auto& [key, item] : static_cast<CFDictionaryRef>(value)->entries()) {
                // A DictionaryObject accepts keys of any type, but a property list has only text
                // keys, so one other key fails the whole conversion.
                auto name = cast<CFStringRef>(key);
                if (!name) {
                    why = "a dictionary key is not a string";
                    return nullptr;
                }
                // Keys are passed as C strings too. Cutting them at a NUL could also make two
                // different keys the same.
                if (name->utf8().find('\0') != std::string::npos) {
                    why = "a dictionary key holds a NUL character";
                    return nullptr;
                }
                Node child = toNode(item, depth + 1, why);
                if (!child) return nullptr;
                plist_dict_set_item(dict.get(), name->utf8().c_str(), child.release());
            }
            return dict;
        }
        default:
            why = value ? "a value of a type property lists cannot hold" : "no value";
            return nullptr;
    }
}

// ---- libplist nodes to CF values ----

CFTypeRef fromNode(plist_t node, int depth, std::string& why) {
    // The result is a reference that the caller owns, or NULL with `why` filled in. The depth is
    // counted as in toNode.
    if (depth > kMaxPropertyListDepth) {
        why = "it is nested deeper than " + std::to_string(kMaxPropertyListDepth) + " levels";
        return nullptr;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            // The shared booleans are immortal, so they can be handed out without a retain where
            // other cases return a new object.
            return b ? kCFBooleanTrue : kCFBooleanFalse;
        }
        case PLIST_UINT: {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            // This reverses the cast in toNode: -1 is stored with all 64 bits set and comes back
            // as -1.
            return NumberObject::makeInteger(SInt64(v));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return NumberObject::makeFloat(d);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            const StringObject* s =
                StringObject::create(std::string_view(text ? text : "", length));
            if (!s) why = "a string is not valid UTF-8";
            return s;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            // The bytes are copied into the new object, so it does not depend on the tree, which
            // is freed after the conversion.
            return new DataObject(reinterpret_cast<const UInt8*>(bytes), bytes ? length : 0, false);
        }
        case PLIST_ARRAY: {
            // Arrays and dictionaries are built as mutable objects whatever the caller's option
            // flags say, as those are not read. The Ref drops the partly filled container when an
            // item fails.
            Ref<CFMutableArrayRef> array(new ArrayObject(true));
            uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) {
                Ref<CFTypeRef> item(fromNode(plist_array_get_item(node, i), depth + 1, why));
                if (!item) return nullptr;
                array->append(item.get());
            }
            return array.release();
        }
        case PLIST_DICT: {
            Ref<CFMutableDictionaryRef> dict(new DictionaryObject(true));
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            // The owner frees the iterator on every way out of the loop, including the early
            // returns.
            std::unique_ptr<void, MallocFree> iterOwner(iter);
            for (;;) {
                char* rawKey = nullptr;
                plist_t child = nullptr;
                plist_dict_next_item(node, iter, &rawKey, &child);
                // libplist hands out a fresh copy of the key on each step, so it gets an owner at
                // once, before any exit from the loop. A NULL child marks the end of the entries.
                std::unique_ptr<char, MallocFree> key(rawKey);
                if (!child) break;
                Ref<CFStringRef> name(StringObject::create(key ? key.get() : ""));
                if (!name) {
                    why = "a dictionary key is not valid UTF-8";
                    return nullptr;
                }
                Ref<CFTypeRef> item(fromNode(child, depth + 1, why));
                if (!item) return nullptr;
                // set retains the key and the value, and the references held by `name` and `item`
                // are dropped at the end of each round.
                dict->set(name.get(), item.get());
            }
            return dict.release();
        }
        // Unsupported kinds fail the whole read, so the caller never gets a list with entries
        // silently left out.
        case PLIST_DATE:
            why = "it holds a date, which this layer has no type for";
            return nullptr;
        case PLIST_UID:
            why = "it holds a keyed-archiver UID, which this layer has no type for";
            return nullptr;
        default:
            why = "it holds an unknown kind of value";
            return nullptr;
    }
}

bool isBinary(const std::vector<UInt8>& bytes) {
    // The size is narrowed to 32 bits here, so the caller checks it against kMaxPropertyListBytes
    // first.
    return plist_is_binary(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size())) !=
           0;
}

// The shape of an XML property list, found in one pass before libplist
// parses it: the deepest nesting of containers and the number of elements.
// Both need a bound before parsing. libplist frees its trees recursively: a
// nesting 200,000 deep (1.4 MB of "<array>") overflows an 8 MB stack when the
// tree is freed. And an element costs libplist and this layer about 100
// bytes, so the 9 million "<true/>" that fit in 64 MiB would take a gigabyte.
// Comments, CDATA sections, processing instructions and declarations are
// passed over as the parser passes over them, so no tag hidden in them can
// make the count lower than the parser's.
bool xmlShapeWithinLimits(std::string_view s, std::string& why) {
    // `depth` counts the containers open at position i, `elements` the opening and empty tags so
    // far. For <array><dict/><true/></array> the depth goes to 1 and back to 0, and three elements
    // are counted.
    int depth = 0;
    size_t elements = 0;
    size_t i = 0;
    auto skipTo = [&](std::string_view end, size_t from) {
        // Moves i just past the end marker. When the marker is missing i becomes the size of the
        // text, so the next search finds nothing and the loop ends.
        size_t e = s.find(end, from);
        i = e == std::string_view::npos ? s.size() : e + end.size();
    };
    while ((i = s.find('<', i)) != std::string_view::npos) {
        // Comments and CDATA must be tested before the general "<!" case, which they also match.
        // That case stops at the first ">", which may lie inside them, and the text after it would
        // be read as tags.
        if (s.substr(i, 4) == "<!--") {
            skipTo("-->", i + 4);
            continue;
        }
        if (s.substr(i, 9) == "<![CDATA[") {
            skipTo("]]>", i + 9);
            continue;
        }
        if (s.substr(i, 2) == "<?" || s.substr(i, 2) == "<!") {
            skipTo(">", i + 2);
            continue;
        }
        const size_t end = s.find('>', i);
        if (end == std::string_view::npos) break;  // the parser refuses the rest
        const bool closing = s.substr(i, 2) == "</";
        // A tag such as <array/> counts as an element but opens no level, since no closing tag
        // will follow it.
        const bool empty = s[end - 1] == '/';
        size_t nameStart = i + (closing ? 2 : 1), nameEnd = nameStart;
        // The name ends at a slash, at white space or at the closing bracket, so <array id="1">
        // and <array/> both give "array".
        while (nameEnd < end && s[nameEnd] != '/' && s[nameEnd] != ' ' && s[nameEnd] != '\t' &&
               s[nameEnd] != '\n' && s[nameEnd] != '\r')
            ++nameEnd;
        const std::string_view name = s.substr(nameStart, nameEnd - nameStart);
        const bool container = name == "array" || name == "dict";
        if (closing) {
            // A stray closing tag must not take the depth below 0, or the same number of extra
            // levels could be opened later without reaching the limit.
            if (container && depth > 0) --depth;
        } else {
            // Every element counts, not just values:
            // <plist><dict><key>a</key><true/></dict></plist> makes four.
            if (++elements > kMaxPropertyListElements) {
                why = "property list has more than " + std::to_string(kMaxPropertyListElements) +
                      " elements";
                return false;
            }
            // The increment runs only for a container that really opens, thanks to the order of
            // the tests. With kMaxPropertyListDepth containers open, the values in the innermost
            // one sit at exactly the depth fromNode still accepts.
            if (container && !empty && ++depth > kMaxPropertyListDepth) {
                why = "property list rejected: it is nested deeper than " +
                      std::to_string(kMaxPropertyListDepth) + " levels";
                return false;
            }
        }
        i = end + 1;
    }
    return true;
}

}  // namespace

}  // namespace ZT_CF

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags, CFErrorRef* error) {
    using namespace ZT_CF;
    // Other formats are refused before the tree is built, so the choice between the two writers
    // below needs no third branch.
    if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0) {
        fail(error, kCFPropertyListWriteStreamError,
             "only XML and binary property lists are written");
        return nullptr;
    }
    std::string why;
    Node root = toNode(propertyList, 0, why);
    if (!root) {
        fail(error, kCFPropertyListWriteStreamError, "cannot write a property list: " + why);
        return nullptr;
    }
    char* out = nullptr;
    uint32_t length = 0;
    if (format == kCFPropertyListXMLFormat_v1_0)
        plist_to_xml(root.get(), &out, &length);
    else
        plist_to_bin(root.get(), &out, &length);
    // The buffer belongs to the caller of libplist. CFDataCreate copies it, so it can be freed on
    // return.
    std::unique_ptr<char, MallocFree> owner(out);
    if (!out) {
        fail(error, kCFPropertyListWriteStreamError, "libplist could not write the property list");
        return nullptr;
    }
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(out), CFIndex(length));
}

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags,
                                               CFPropertyListFormat* format, CFErrorRef* error) {
    using namespace ZT_CF;
    const CFIndex length = CFDataGetLength(data);
    // A NULL `data` also has length 0 and ends here, which is why the code below can use the
    // pointer without another test.
    if (length == 0) {
        fail(error, kCFPropertyListReadCorruptError, "no property-list bytes");
        return nullptr;
    }
    // This limit comes before the format test and the parse because both pass the length on as a
    // uint32_t, and before the text is copied.
    if (length > kMaxPropertyListBytes) {
        fail(error, kCFPropertyListReadCorruptError,
             "property list of " + std::to_string(length) + " bytes is larger than the " +
                 std::to_string(kMaxPropertyListBytes) + " bytes accepted");
        return nullptr;
    }
    if (isBinary(data->bytes())) {
        // libplist's binary reader follows object references recursively
        // and copies shared ones, so a small hostile file can exhaust the
        // stack or the memory; nothing here needs binary input.
        fail(error, kCFPropertyListReadCorruptError,
             "binary property lists are not read, only XML ones");
        return nullptr;
    }
    // A NUL-terminated copy: the XML parser is then safe even if it looks
    // one byte past the given length.
    std::string text(reinterpret_cast<const char*>(data->bytes().data()), size_t(length));
    std::string why;
    // This has to run before plist_from_xml: a check on the finished tree would come too late to
    // bound the memory and the stack it needs.
    if (!xmlShapeWithinLimits(text, why)) {
        fail(error, kCFPropertyListReadCorruptError, why);
        return nullptr;
    }
    plist_t parsed = nullptr;
    plist_from_xml(text.c_str(), uint32_t(length), &parsed);
    // The Node owns the parsed tree from here on and frees it on success and on failure alike.
    Node root(parsed);
    if (!root) {
        fail(error, kCFPropertyListReadCorruptError, "not a readable XML property list");
        return nullptr;
    }
    CFTypeRef result = fromNode(root.get(), 0, why);
    if (!result) {
        fail(error, kCFPropertyListReadCorruptError, "property list rejected: " + why);
        return nullptr;
    }
    // The format is reported only on success, and it can only be XML because binary input was
    // refused above.
    if (format) *format = kCFPropertyListXMLFormat_v1_0;
    return result;
}

Boolean CFPropertyListIsValid(CFPropertyListRef propertyList, CFPropertyListFormat format) {
    if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0)
        return false;
    std::string why;
    // The check builds the complete tree and throws it away, so it costs about as much as that
    // step of a write but applies exactly the same rules. The reason for a refusal is not passed
    // on.
    return ZT_CF::toNode(propertyList, 0, why) != nullptr;
}
