#include "Runtime/Export/AudioComponentRequirements.h"

#include "Runtime/BaseClasses/Type.h"

class Transform;
class AudioListener;
class AudioSource;

namespace
{
constexpr EngineModuleTypePair kAbsentPair = {nullptr, nullptr};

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

// Each pair would be (component type, Transform); none of the animation
// module's component classes is built, so each is the null pair (a pair names
// both classes or neither).
constexpr EngineModuleTypePair kAnimationRequiredComponents[6] = {kAbsentPair, kAbsentPair, kAbsentPair,
                                                                  kAbsentPair, kAbsentPair, kAbsentPair};
constexpr EngineModuleTypeTable kAnimationTable = {kAnimationRequiredComponents, 6};
} // namespace

const EngineModuleTypeTable& GetAudioModuleRequiredComponents()
{
    return kAudioTable;
}

const EngineModuleTypeTable& GetAnimationModuleRequiredComponents()
{
    return kAnimationTable;
}
