#pragma once

#include <mutex>
#include <string>

#include "Host/iOS/Value.h"

namespace ios
{

// The app's preference store: values by key, kept in
// "<home>/Library/Preferences/velto-user-defaults.json" (UserDefaultsFile.h).
// The file is read on first use; a file that cannot be read is set aside as
// "velto-user-defaults.json.bad" and the store starts empty. Synchronize
// writes everything when something changed, to a temporary file flushed to
// the disk that then replaces the old one, so a crash or a full disk leaves
// the old file whole. "AppleLanguages" answers the process's locale (LANG)
// until a value is stored under it; that answer is never written. Any thread.
class UserDefaults
{
public:
    static UserDefaults& Standard();

    Value ObjectForKey(const std::string& key);
    std::string StringForKey(const std::string& key);
    int64_t IntegerForKey(const std::string& key);
    double DoubleForKey(const std::string& key);
    bool BoolForKey(const std::string& key);

    // A value nested deeper than the file can hold is refused (logged).
    void SetObject(const std::string& key, Value value);
    void RemoveObject(const std::string& key);
    // Writes the values when they changed since the last good write; false
    // (one error logged with the path and the reason; the old file and the
    // values stay for the next call) when the file could not be written.
    bool Synchronize();

    std::string FilePath() const;
    // Forgets the values in memory; the next read loads the file again.
    void Reset();

private:
    UserDefaults() = default;
    void LoadLocked();

    std::mutex m_Mutex;
    // Keeps one write at a time, without holding readers while it runs.
    std::mutex m_WriteMutex;
    bool m_Loaded = false;
    // An unreadable file that could not be set aside: never written over.
    bool m_WritesRefused = false;
    uint64_t m_Changes = 0;
    uint64_t m_SavedChanges = 0;
    Ref<Dictionary> m_Values;
    Ref<Dictionary> m_Registered;
};

// The language tag of a POSIX locale name ("pt_BR.UTF-8" gives "pt-BR");
// "en" for none, "C" and "POSIX".
std::string LanguageTagFromLocale(const char* locale);

} // namespace ios
