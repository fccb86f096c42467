// Error values: a domain, a code and a readable description (see CFBase.h
// for ownership). The property-list functions hand them out.
#pragma once

#include "Platform/CoreFoundation/CFString.h"

namespace ZT_CF {

class ErrorObject final : public Object {
public:
    static constexpr CFTypeID kTypeID = kErrorTypeID;
    ErrorObject(CFStringRef domain, CFIndex code, std::string description);

    CFStringRef domain() const { return m_domain; }
    CFIndex code() const { return m_code; }
    const std::string& description() const { return m_description; }
    bool equals(const Object& other) const override;

private:
    CFStringRef m_domain;  // a constant string
    CFIndex m_code;
    std::string m_description;
};

}  // namespace ZT_CF

typedef const ZT_CF::ErrorObject* CFErrorRef;

// The platform's domain of the property-list errors.
#define kCFErrorDomainCocoa CFSTR("NSCocoaErrorDomain")

CFTypeID CFErrorGetTypeID();
CFStringRef CFErrorGetDomain(CFErrorRef error);
CFIndex CFErrorGetCode(CFErrorRef error);
// A new string; NULL for NULL.
CFStringRef CFErrorCopyDescription(CFErrorRef error);
