#include <gtest/gtest.h>

#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/BaseClasses/Tests/ClassSetsDeathTestSupport.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Tests/PhysicsClassesForTests.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"

// Any two of the sets in one process, in either order, register each shared
// class once: the audio set registers the rigid body and the player settings,
// which the physics module's classes and the player settings' set register
// too.
TEST(AudioClassSetsDeathTest, TheAudioSetSharesAProcessWithThePhysicsAndPlayerSettingsSetsInEitherOrder)
{
    classsetstest::ExpectEveryOrderedPairSharesAProcess({{"audio", [] { EnsureAudioClassesForTests(); }},
                                                         {"physics classes", [] { EnsurePhysicsModuleClassesForTests(); }},
                                                         {"player settings", [] { EnsurePlayerSettingsClassesForTests(); }}},
                                                        {TypeOf<Rigidbody>(), TypeOf<PlayerSettings>()}, true);
}
