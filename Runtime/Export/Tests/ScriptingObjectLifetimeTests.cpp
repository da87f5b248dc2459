/*
 * Checks which hide flags stop a script from destroying an object at once. Each case builds an
 * object, asks whether it may be destroyed, tries to destroy it, and then looks it up by instance
 * id to see whether it survived. A log capture per case shows that refusals are reported and that
 * permitted destroys stay silent.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BindingSupport/ScriptingObjectLifetime.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A script's immediate destroy leaves an object flagged not destroyable in
// place with the refusal logged against it, and destroys the same object
// without the flag (other hide flags beside it change nothing).
TEST(ScriptingObjectLifetimeTest, AnObjectFlaggedNotDestroyableOutlivesAScriptsDestroy)
{
    const struct
    {
        HideFlags flags;
        bool survives;
    } cases[] = {
        {kHideFlagsNotDestroyable, true},
        {kHideFlagsNotDestroyable | kHideFlagsKeepOnSceneLoad, true},
        {kHideFlagsKeepOnSceneLoad, false},
        {0u, false},
    };
    for (const auto& each : cases)
    {
        GameObject* gameObject = CreateObjectFromCode<GameObject>();
        gameObject->SetName("Keeper");
        gameObject->SetHideFlags(each.flags);
        // Taken before the destroy, because the pointer must not be used afterwards; the registry
        // lookup by id shows whether the object still exists.
        const InstanceID id = gameObject->GetInstanceID();
        LogCapture log;
        EXPECT_EQ(CanDestroyObjectNow(gameObject), !each.survives) << each.flags;
        DestroyObjectImmediateFromScript(gameObject);
        EXPECT_EQ(InstanceIDToObjectIfLoaded(id) != nullptr, each.survives) << each.flags;
        if (each.survives)
        {
            ASSERT_EQ(log.Messages().size(), 2u) << "the query and the destroy each refuse";
            // Index 1 is the message of the destroy itself; index 0 came from the query before it.
            EXPECT_EQ(log.Messages()[1], "Destroying object \"Keeper\" is not allowed at this time.");
            EXPECT_EQ(log.Records()[1].type, kLogTypeError);
            EXPECT_EQ(log.Records()[1].instanceID, id);
            // Clearing the flags shows that they alone held the object back, and it also removes
            // the survivor before the next case.
            gameObject->SetHideFlags(0u);
            DestroyObjectImmediateFromScript(gameObject);
            EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);
        }
        else
            EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    }
    LogCapture log;
    // Null counts as destroyable and logs nothing.
    EXPECT_TRUE(CanDestroyObjectNow(nullptr));
    EXPECT_TRUE(log.Messages().empty());
}
} // namespace
