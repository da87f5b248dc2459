/*
 * Gives the engine's component rules a constant table that says which component each audio
 * component needs beside it.
 */
#include "Modules/Audio/Manager/AudioComponentRequirements.h"

#include "Runtime/BaseClasses/Type.h"

class Transform;
class AudioListener;
class AudioSource;

namespace
{
constexpr EngineModuleTypePair kAbsentPair = {nullptr, nullptr};

// Empty pairs keep their places, so the array length and the count in kAudioTable both stay 9.
constexpr EngineModuleTypePair kAudioRequiredComponents[9] = {
    {TypeOf<AudioListener>(), TypeOf<Transform>()},
    {TypeOf<AudioSource>(), TypeOf<Transform>()},
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
    kAbsentPair,
};
constexpr EngineModuleTypeTable kAudioTable = {kAudioRequiredComponents, 9};
} // namespace

const EngineModuleTypeTable& GetAudioModuleRequiredComponents()
{
    return kAudioTable;
}
