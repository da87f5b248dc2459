/*
 * Reads and clears the stored extension properties of a managed audio component. Calls resolve the
 * receiver to its native object, raising an exception if that fails, and fetch its property list
 * from the audio call services. A missing list or an index outside it gives zero, not an error.
 * Clearing reorders the list, so indices obtained earlier no longer hold.
 */
#include "Modules/Audio/Public/AudioExtensionProperties.h"

#include "Modules/Audio/Public/AudioCallServices.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
dynamic_array<AudioCallServices::ExtensionProperty>* ExtensionPropertyList(ScriptingObjectPtr self)
{
    return GetAudioCallServices().ExtensionProperties(ScriptingObjectToNativeOrThrow(&self));
}

// The result points into the list's own storage, so it must not be kept across a change to the
// list.
const AudioCallServices::ExtensionProperty* ExtensionPropertyAt(ScriptingObjectPtr self, int32_t index)
{
    dynamic_array<AudioCallServices::ExtensionProperty>* properties = ExtensionPropertyList(self);
    if (properties == nullptr || index < 0 || static_cast<size_t>(index) >= properties->size())
        return nullptr;
    return &(*properties)[static_cast<size_t>(index)];
}
} // namespace

int32_t AudioExtensionPropertyCount(ScriptingObjectPtr self)
{
    dynamic_array<AudioCallServices::ExtensionProperty>* properties = ExtensionPropertyList(self);
    return properties != nullptr ? static_cast<int32_t>(properties->size()) : 0;
}

void AudioExtensionReadName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    const AudioCallServices::ExtensionProperty* property = ExtensionPropertyAt(self, index);
    *name = property != nullptr ? property->extensionName : 0;
}

void AudioExtensionReadPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    const AudioCallServices::ExtensionProperty* property = ExtensionPropertyAt(self, index);
    *name = property != nullptr ? property->propertyName : 0;
}

float AudioExtensionReadPropertyValue(ScriptingObjectPtr self, int32_t index)
{
    const AudioCallServices::ExtensionProperty* property = ExtensionPropertyAt(self, index);
    return property != nullptr ? property->value : 0.0f;
}

void AudioExtensionClearProperties(ScriptingObjectPtr self, const int32_t* extensionName)
{
    dynamic_array<AudioCallServices::ExtensionProperty>* properties = ExtensionPropertyList(self);
    if (properties == nullptr)
        return;
    // The index moves on only past entries that stay. Clearing name 5 from 5, 7, 5 first leaves 5,
    // 7, then 7 alone, and the loop ends after keeping it.
    for (size_t i = 0; i < properties->size();)
    {
        if ((*properties)[i].extensionName != *extensionName)
        {
            ++i;
            continue;
        }
        // The last entry takes its place and is looked at next.
        (*properties)[i] = properties->back();
        properties->pop_back();
    }
}
