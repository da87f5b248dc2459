#include "Host/iOS/UserDefaults.h"

#include <cstdlib>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/HostFiles.h"
#include "Host/iOS/PropertyList.h"
#include "Host/iOS/SystemLog.h"

namespace ios
{

UserDefaults& UserDefaults::Standard()
{
    static UserDefaults* defaults = new UserDefaults();
    return *defaults;
}

std::string UserDefaults::FilePath() const
{
    return JoinPath(JoinPath(LibraryFolder(), "Preferences"), "UserDefaults.plist");
}

void UserDefaults::LoadLocked()
{
    if (m_Loaded)
        return;
    m_Loaded = true;
    m_Values = ReadPropertyListDictionary(FilePath());
    if (!m_Values)
        m_Values = MakeRef<Dictionary>();
    // The system's language list, from the locale of the process until the
    // app stores one of its own.
    if (m_Values->Get("AppleLanguages").IsNull())
        m_Values->Set("AppleLanguages", Value(MakeRef<Array>(std::vector<Value>{Value(LanguageTagFromLocale(std::getenv("LANG")))})));
}

std::string LanguageTagFromLocale(const char* locale)
{
    std::string tag = locale != nullptr ? locale : "";
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX")
        return "en";
    for (char& c : tag)
        if (c == '_')
            c = '-';
    return tag;
}

Value UserDefaults::ObjectForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    return m_Values->Get(key);
}

std::string UserDefaults::StringForKey(const std::string& key)
{
    return ObjectForKey(key).AsString();
}

int64_t UserDefaults::IntegerForKey(const std::string& key)
{
    return ObjectForKey(key).AsInteger();
}

double UserDefaults::DoubleForKey(const std::string& key)
{
    return ObjectForKey(key).AsReal();
}

bool UserDefaults::BoolForKey(const std::string& key)
{
    return ObjectForKey(key).AsBool();
}

void UserDefaults::SetObject(const std::string& key, Value value)
{
    if (value.IsNull())
    {
        RemoveObject(key);
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    m_Values->Set(key, std::move(value));
    m_Dirty = true;
}

void UserDefaults::RemoveObject(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    m_Dirty |= m_Values->Remove(key);
}

bool UserDefaults::Synchronize()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Dirty)
        return true;
    const std::string path = FilePath();
    if (!MakeDirectories(ParentFolder(path)) || !WriteFileReplacing(path, WritePropertyList(Value(m_Values))))
    {
        Log("user defaults could not be written to %s", path.c_str());
        return false;
    }
    m_Dirty = false;
    return true;
}

void UserDefaults::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Loaded = false;
    m_Dirty = false;
    m_Values = nullptr;
}

} // namespace ios
