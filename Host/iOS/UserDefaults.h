#pragma once

#include <mutex>
#include <string>

#include "Host/iOS/Value.h"

namespace ios
{

// The app's preference store: values by key, kept in
// "<home>/Library/Preferences/UserDefaults.plist" (the property-list subset).
// Read on first use ("AppleLanguages" is seeded from LANG when absent); Synchronize writes the changes (to a temporary file that
// replaces the old one). Any thread.
class UserDefaults
{
public:
    static UserDefaults& Standard();

    Value ObjectForKey(const std::string& key);
    std::string StringForKey(const std::string& key);
    int64_t IntegerForKey(const std::string& key);
    double DoubleForKey(const std::string& key);
    bool BoolForKey(const std::string& key);

    void SetObject(const std::string& key, Value value);
    void RemoveObject(const std::string& key);
    // Writes the values when they changed since the last write; false when the
    // file could not be written.
    bool Synchronize();

    std::string FilePath() const;
    // Forgets the values in memory; the next read loads the file again.
    void Reset();

private:
    UserDefaults() = default;
    void LoadLocked();

    std::mutex m_Mutex;
    bool m_Loaded = false;
    bool m_Dirty = false;
    Ref<Dictionary> m_Values;
};

// The language tag of a POSIX locale name ("pt_BR.UTF-8" gives "pt-BR");
// "en" for none, "C" and "POSIX".
std::string LanguageTagFromLocale(const char* locale);

} // namespace ios
