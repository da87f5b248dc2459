#include "Runtime/Animation/AnimationComponentRequirements.h"

namespace
{
constexpr EngineModuleTypePair kAbsentPair = {nullptr, nullptr};

// Each pair would be (component type, Transform); none of those component
// classes is built, so each is the null pair (a pair names both classes or
// neither).
constexpr EngineModuleTypePair kAnimationRequiredComponents[6] = {kAbsentPair, kAbsentPair, kAbsentPair,
                                                                  kAbsentPair, kAbsentPair, kAbsentPair};
constexpr EngineModuleTypeTable kAnimationTable = {kAnimationRequiredComponents, 6};
} // namespace

const EngineModuleTypeTable& GetAnimationModuleRequiredComponents()
{
    return kAnimationTable;
}
