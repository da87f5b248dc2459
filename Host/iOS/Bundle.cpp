/*
 * Finds resource files in a folder and reads its "Info.plist" on first demand. The main bundle is
 * made on the first call of Main, from the set path or else the program's own folder, and is
 * shared under a mutex until SetMainPath drops it.
 */
#include "Host/iOS/Bundle.h"

#include <climits>
#include <mutex>
#include <unistd.h>

#include "Host/iOS/HostFiles.h"
#include "Host/iOS/PropertyList.h"
#include "Host/iOS/SystemLog.h"

namespace ios
{

namespace
{
std::mutex g_MainBundleMutex;
Ref<Bundle> g_MainBundle;
std::string g_MainBundlePath;

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    // readlink writes no terminator; the byte held back from its size leaves room for the one
    // added below.
    if (length <= 0)
        return ".";
    path[length] = '\0';
    return ParentFolder(path);
}
} // namespace

Bundle::Bundle(std::string path) : m_Path(std::move(path))
{
}

Bundle* Bundle::Main()
{
    std::lock_guard<std::mutex> lock(g_MainBundleMutex);
    if (!g_MainBundle)
        g_MainBundle = Ref<Bundle>(new Bundle(g_MainBundlePath.empty() ? ProgramFolder() : g_MainBundlePath));
    return g_MainBundle.Get();
}

void Bundle::SetMainPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_MainBundleMutex);
    g_MainBundlePath = path;
    g_MainBundle = nullptr;
}

Ref<Bundle> Bundle::WithPath(const std::string& path)
{
    if (!IsDirectory(path))
        return nullptr;
    return Ref<Bundle>(new Bundle(path));
}

void Bundle::LoadInfo() const
{
    if (m_InfoLoaded)
        return;
    // Set before reading, so a missing or malformed file is tried only once.
    m_InfoLoaded = true;
    m_Info = ReadPropertyListDictionary(JoinPath(m_Path, "Info.plist"));
}

const Value& Bundle::InfoValue(const std::string& key) const
{
    // Static because the function returns a reference, which must outlive the call.
    static const Value kNoValue;
    LoadInfo();
    return m_Info ? m_Info->Get(key) : kNoValue;
}

const Dictionary* Bundle::InfoDictionary() const
{
    LoadInfo();
    return m_Info.Get();
}

std::string Bundle::PathForResource(const std::string& name, const std::string& type, const std::string& subfolder) const
{
    if (name.empty())
        return "";
    const std::string file = type.empty() ? name : name + "." + type;
    const std::string path = JoinPath(subfolder.empty() ? m_Path : JoinPath(m_Path, subfolder), file);
    // Folders match as well as files. Name "icon", type "png" and subfolder "ui" look for
    // "ui/icon.png" under the bundle's path.
    return IsFile(path) || IsDirectory(path) ? path : "";
}

bool Bundle::Load()
{
    return false;
}

} // namespace ios
