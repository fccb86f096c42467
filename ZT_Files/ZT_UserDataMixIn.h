// Named values of any type carried by an object: the configuration values of
// an archive reader ("title", "sub_product", ...), and user data of
// clipboard items and some controls.
//
// Thread contract: none of its own; the owner's thread rules apply.
#pragma once

#include <boost/any.hpp>
#include <map>
#include <string>

class ZT_UserDataMixIn {
public:
    virtual ~ZT_UserDataMixIn() = default;

    // Stores `value` under `key`, replacing a value already there.
    void setUserData(const std::string& key, boost::any value) {
        m_userData[key] = std::move(value);
    }

    // The value stored under `key`, or null.
    const boost::any* findUserData(const std::string& key) const {
        const auto it = m_userData.find(key);
        return it == m_userData.end() ? nullptr : &it->second;
    }

    // A found value as type T; throws boost::bad_any_cast when the stored
    // type differs.
    template <class T>
    static const T& userDataAs(const boost::any& value) {
        return boost::any_cast<const T&>(value);
    }

    const std::map<std::string, boost::any>& userData() const { return m_userData; }

private:
    std::map<std::string, boost::any> m_userData;
};
