/*
 * Carries an error's domain, code and text, with readers that answer NULL or 0 when given no
 * error.
 */
#include "Platform/CoreFoundation/CFError.h"

namespace ZT_CF {

ErrorObject::ErrorObject(CFStringRef domain, CFIndex code, std::string description)
    : Object(kTypeID), m_domain(domain), m_code(code), m_description(std::move(description)) {}

bool ErrorObject::equals(const Object& other) const {
    const auto& o = static_cast<const ErrorObject&>(other);
    // The description takes no part: errors with the same domain and code are equal even when
    // their texts differ.
    return m_code == o.m_code && CFEqual(m_domain, o.m_domain);
}

}  // namespace ZT_CF

CFTypeID CFErrorGetTypeID() {
    return ZT_CF::ErrorObject::kTypeID;
}

CFStringRef CFErrorGetDomain(CFErrorRef error) {
    return error ? error->domain() : nullptr;
}

CFIndex CFErrorGetCode(CFErrorRef error) {
    return error ? error->code() : 0;
}

CFStringRef CFErrorCopyDescription(CFErrorRef error) {
    return error ? ZT_CF::makeString(error->description()).release() : nullptr;
}
