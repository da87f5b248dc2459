/*
 * Answers script calls on extension properties by turning the receiver into its native source or
 * listener and working directly on that component's own array. The three reads share one
 * bounds-checked lookup, so a wrong kind of receiver, a bad index and a stored zero all read the
 * same. Lists and entries travel as raw pointers into the component, so they are good only until
 * the array changes.
 */
#include "Modules/Audio/Sources/AudioExtensionProperties.h"

#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The property list of the receiver's source or listener; null for another
// object.
dynamic_array<AudioExtensionProperty>* ExtensionPropertyList(ScriptingObjectPtr self)
{
    Object* receiver = ScriptingObjectToNativeOrThrow(&self);
    if (AudioSource* source = dynamic_cast<AudioSource*>(receiver))
        return &source->GetExtensionProperties();
    if (AudioListener* listener = dynamic_cast<AudioListener*>(receiver))
        return &listener->GetExtensionProperties();
    return nullptr;
}

// With three entries, 0 to 2 give an entry, while -1 and 3 give null. Read the result before
// anything is appended or cleared, as it points into the array's storage.
const AudioExtensionProperty* ExtensionPropertyAt(ScriptingObjectPtr self, int32_t index)
{
    dynamic_array<AudioExtensionProperty>* properties = ExtensionPropertyList(self);
    if (properties == nullptr || index < 0 || static_cast<size_t>(index) >= properties->size())
        return nullptr;
    return &(*properties)[static_cast<size_t>(index)];
}
} // namespace

int32_t AudioExtensionPropertyCount(ScriptingObjectPtr self)
{
    dynamic_array<AudioExtensionProperty>* properties = ExtensionPropertyList(self);
    return properties != nullptr ? static_cast<int32_t>(properties->size()) : 0;
}

void AudioExtensionReadName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    const AudioExtensionProperty* property = ExtensionPropertyAt(self, index);
    *name = property != nullptr ? property->extensionName : 0;
}

void AudioExtensionReadPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    const AudioExtensionProperty* property = ExtensionPropertyAt(self, index);
    *name = property != nullptr ? property->propertyName : 0;
}

float AudioExtensionReadPropertyValue(ScriptingObjectPtr self, int32_t index)
{
    const AudioExtensionProperty* property = ExtensionPropertyAt(self, index);
    return property != nullptr ? property->value : 0.0f;
}

void AudioExtensionClearProperties(ScriptingObjectPtr self, const int32_t* extensionName)
{
    dynamic_array<AudioExtensionProperty>* properties = ExtensionPropertyList(self);
    if (properties == nullptr)
        return;
    // The index moves on only past a kept entry. Clearing 7 from the names [7, 5, 7] fills slot 0
    // with the last 7, matches it again, then fills it with 5 and ends with [5]. Survivors can
    // change order.
    for (size_t i = 0; i < properties->size();)
    {
        if ((*properties)[i].extensionName != *extensionName)
        {
            ++i;
            continue;
        }
        // The last entry takes its place and is looked at next.
        (*properties)[i] = properties->back();
        // When i is the last entry, the copy is onto itself and this pop alone removes it.
        properties->pop_back();
    }
}
