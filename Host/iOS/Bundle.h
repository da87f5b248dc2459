#pragma once

#include <string>

#include "Host/iOS/Object.h"
#include "Host/iOS/Value.h"

namespace ios
{

// A folder of resources with an optional "Info.plist" (the XML subset of
// PropertyList.h). No bundle holds loadable code here: Load answers false for
// every bundle, so callers that look for optional system frameworks by path
// (graphics, advertising) find them missing and take their fallbacks.
class Bundle : public Object
{
public:
    // The app's bundle: the folder set with SetMainPath, else the folder of
    // the running program.
    static Bundle* Main();
    static void SetMainPath(const std::string& path);
    // The bundle at the path, or null when no such folder exists.
    static Ref<Bundle> WithPath(const std::string& path);

    const std::string& Path() const { return m_Path; }
    // A value of "Info.plist", null when absent (or when the file is missing or
    // malformed; the latter is logged once).
    const Value& InfoValue(const std::string& key) const;
    const Dictionary* InfoDictionary() const;
    // "<path>/<subfolder>/<name>.<type>" when that file exists, else empty. An
    // empty type means the name is the whole file name.
    std::string PathForResource(const std::string& name, const std::string& type, const std::string& subfolder = "") const;

    bool Load();
    bool IsLoaded() const { return false; }
    void Unload() {}

private:
    explicit Bundle(std::string path);
    void LoadInfo() const;

    std::string m_Path;
    mutable bool m_InfoLoaded = false;
    mutable Ref<Dictionary> m_Info;
};

} // namespace ios
