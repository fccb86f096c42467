// ZT_View_IPreferenceListener: what a view or the view manager offers the
// preference store: the preferences it declares, the change notice, and
// which preferences it listens to.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <vector>

struct ZT_PreferenceDescriptor;

class ZT_View_IPreferenceListener {
public:
    // Appends the listener's preference declarations; nothing by default.
    virtual void getPreferenceDescriptors(std::vector<ZT_PreferenceDescriptor*>& descriptors) {}
    // A preference the listener wants changed to `value`.
    virtual void notifyPreferenceChanged(const char* name, const char* value) {}
    virtual bool wantsPreference(const char* name) { return false; }

protected:
    ~ZT_View_IPreferenceListener() = default;
};
