/*
 * Supplies the texture upload code with the buffer size, persistence flag and time slice of the
 * current quality level. Registration hands over a seam function that stores two function pointers
 * in the texture services, so the level is looked up again at each call and a level change needs
 * no new install.
 */
#include "Runtime/Graphics/QualitySettings/QualitySettingsModule.h"

#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
const QualitySetting* CurrentLevel()
{
    const QualitySettings* settings = GetQualitySettings();
    return settings != nullptr && !settings->GetLevels().empty() ? &settings->GetCurrent() : nullptr;
}

AsyncUploadSettings CurrentUploadSettings()
{
    const QualitySetting* level = CurrentLevel();
    // Without a manager or levels the fallback is 16 and 1, the values the built-in levels carry
    // too.
    if (level == nullptr)
        return AsyncUploadSettings{16, 1};
    return AsyncUploadSettings{level->asyncUploadBufferSize, level->asyncUploadPersistentBuffer ? 1 : 0};
}

int CurrentUploadTimeSlice()
{
    const QualitySetting* level = CurrentLevel();
    return level != nullptr ? level->asyncUploadTimeSlice : 2;
}

void InstallQualityUploadSettings()
{
    GetTextureServices().currentUploadSettings = &CurrentUploadSettings;
    GetTextureServices().currentUploadTimeSlice = &CurrentUploadTimeSlice;
}
} // namespace

void RegisterQualitySettingsModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.FillSeam(&InstallQualityUploadSettings);
    registration.AddClass(VELTO_MODULE_CLASS(QualitySettings));
}
