/*
 * Checks the script-side sprite renderer against the native component behind it. The fixture adds
 * the component to a new game object and casts its wrapper to the script type. The first test
 * writes through that wrapper and reads the native side back, while the second calls the binding
 * functions directly with receivers that give them no renderer to work on.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.bindings.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

class SpriteRendererApiTest : public apitest::ScriptingApiTest
{
protected:
    ::SpriteRenderer& NewRenderer()
    {
        GameObject& holder = MakeGameObject("Badge");
        return *static_cast<::SpriteRenderer*>(AddComponentInternal(holder, TypeOf<::SpriteRenderer>(), nullptr));
    }
    Ref<ve::SpriteRenderer> Shell(::SpriteRenderer& renderer) { return managed::As<ve::SpriteRenderer>(ShellOf(&renderer).Get()); }
};

TEST_F(SpriteRendererApiTest, ScriptsSetAndReadTheSpriteAndSetTheColour)
{
    ::SpriteRenderer& renderer = NewRenderer();
    Ref<ve::SpriteRenderer> shell = Shell(renderer);
    ASSERT_TRUE(shell);
    EXPECT_FALSE(shell->get_sprite()) << "no sprite yet";

    ::Sprite* sprite = CreateObjectFromCode<::Sprite>();
    Ref<ve::Sprite> shellSprite = managed::As<ve::Sprite>(ShellOf(sprite).Get());
    shell->set_sprite(shellSprite.Get());
    // The renderer reports its sprite as an instance ID, so the ID is compared on the native side;
    // the next line checks that the getter hands back the very same wrapper object.
    EXPECT_EQ(renderer.GetSpriteID(), sprite->GetInstanceID());
    EXPECT_EQ(shell->get_sprite().Get(), shellSprite.Get());

    shell->set_color(ve::Color(0.5f, 0.25f, 1.0f, 0.5f));
    EXPECT_EQ(renderer.GetColor().r, 0.5f);
    EXPECT_EQ(renderer.GetColor().a, 0.5f);

    // Null clears the stored ID to kInstanceIDNone. It is done before the sprite is destroyed, so
    // the renderer no longer refers to it by then.
    shell->set_sprite(nullptr);
    EXPECT_EQ(renderer.GetSpriteID(), kInstanceIDNone);
    EXPECT_FALSE(shell->get_sprite());
    DestroyObjectImmediate(sprite);
}

TEST_F(SpriteRendererApiTest, AMissingRendererRaisesANullReference)
{
    ScriptingObjectRef unbound = NewScriptingObject(GetCoreScriptingClasses().object);
    const ColorRGBAf color(1.0f, 1.0f, 1.0f, 1.0f);
    // Both receivers, an existing script object and a plain null, must give the same exception
    // with an empty message.
    for (ScriptingObjectPtr self : {unbound.Get(), static_cast<ScriptingObjectPtr>(nullptr)})
    {
        EXPECT_EQ(CallAndCatch([&] { SpriteRenderer_get_sprite(self); }), "System.NullReferenceException: ");
        EXPECT_EQ(CallAndCatch([&] { SpriteRenderer_set_sprite(self, nullptr); }), "System.NullReferenceException: ");
        EXPECT_EQ(CallAndCatch([&] { SpriteRenderer_set_color_Injected(self, &color); }), "System.NullReferenceException: ");
    }
}
} // namespace
