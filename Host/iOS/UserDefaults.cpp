#include "Host/iOS/UserDefaults.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/HostFiles.h"
#include "Host/iOS/HostLog.h"
#include "Host/iOS/UserDefaultsFile.h"
#include "Runtime/File/AtomicFileWriter.h"

namespace ios
{

namespace
{
const char kUserDefaultsFileName[] = "velto-user-defaults.json";

} // namespace

UserDefaults& UserDefaults::Standard()
{
    static UserDefaults* defaults = new UserDefaults();
    return *defaults;
}

std::string UserDefaults::FilePath() const
{
    return JoinPath(JoinPath(LibraryFolder(), "Preferences"), kUserDefaultsFileName);
}

void UserDefaults::LoadLocked()
{
    if (m_Loaded)
        return;
    m_Loaded = true;
    m_WritesRefused = false;
    m_Values = MakeRef<Dictionary>();
    const std::string path = FilePath();
    AtomicFileWriter::RemoveLeftovers(path.c_str());
    std::string text;
    if (IsFile(path))
    {
        std::string reason;
        Ref<Dictionary> read;
        if (!ReadWholeFile(path, &text))
            reason = std::strerror(errno);
        else
            read = ReadUserDefaultsText(text.data(), text.size(), &reason);
        if (read)
            m_Values = std::move(read);
        else
        {
            const std::string setAside = path + ".bad";
            if (std::rename(path.c_str(), setAside.c_str()) == 0)
                ReportHostWarning(FormatHostText("The preferences in %s could not be read (%s); the file was kept as %s and the preferences start empty.",
                                                 path.c_str(), reason.c_str(), setAside.c_str()));
            else
            {
                m_WritesRefused = true;
                ReportHostWarning(FormatHostText("The preferences in %s could not be read (%s) nor set aside (%s); the preferences start empty and are not saved.",
                                                 path.c_str(), reason.c_str(), std::strerror(errno)));
            }
        }
    }
    // The system's language list, from the locale of the process until the
    // app stores one of its own.
    m_Registered = MakeRef<Dictionary>();
    m_Registered->Set("AppleLanguages", Value(MakeRef<Array>(std::vector<Value>{Value(LanguageTagFromLocale(std::getenv("LANG")))})));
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
    const Value& stored = m_Values->Get(key);
    return stored.IsNull() ? m_Registered->Get(key) : stored;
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
    if (UserDefaultsNestingDepth(value) > kUserDefaultsMaxNesting)
    {
        ReportHostError(FormatHostText("The preference %s nests arrays and dictionaries deeper than %d and was not stored.", key.c_str(), kUserDefaultsMaxNesting));
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    m_Values->Set(key, std::move(value));
    ++m_Changes;
}

void UserDefaults::RemoveObject(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    if (m_Values->Remove(key))
        ++m_Changes;
}

bool UserDefaults::Synchronize()
{
    std::lock_guard<std::mutex> writing(m_WriteMutex);
    std::string text;
    uint64_t changes = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Loaded || m_Changes == m_SavedChanges)
            return true;
        if (m_WritesRefused)
            return false;
        text = WriteUserDefaultsText(*m_Values);
        changes = m_Changes;
    }
    const std::string path = FilePath();
    std::string reason;
    if (!MakeDirectories(ParentFolder(path)))
        reason = std::strerror(errno);
    else
    {
        AtomicFileWriter writer;
        if (!writer.Begin(path.c_str()) || !writer.Write(text.data(), text.size()) || !writer.Commit())
            reason = std::strerror(writer.GetErrorNumber() != 0 ? writer.GetErrorNumber() : EIO);
    }
    if (!reason.empty())
    {
        ReportHostError(FormatHostText("The preferences could not be saved to %s: %s", path.c_str(), reason.c_str()));
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SavedChanges = std::max(m_SavedChanges, changes);
    return true;
}

void UserDefaults::Reset()
{
    std::lock_guard<std::mutex> writing(m_WriteMutex);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Loaded = false;
    m_WritesRefused = false;
    m_Changes = 0;
    m_SavedChanges = 0;
    m_Values = nullptr;
    m_Registered = nullptr;
}

} // namespace ios
