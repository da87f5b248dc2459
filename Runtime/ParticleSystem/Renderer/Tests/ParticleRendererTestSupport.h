/*
 * Registers the classes that the particle renderer's tests create and builds the message support
 * table for them, through one function that a fixture calls before it makes objects. The work sits
 * in the initializer of a function-local static, so it runs on the first call and later calls
 * return at once.
 */
#pragma once

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"

// The classes the particle renderer's tests make, registered once per test
// process.
inline void EnsureParticleRendererClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        RegisterGameObjectTestClasses();
        VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ParticleSystem, "ParticleSystem");
        VELTO_ENSURE_CLASS_FOR_TESTS(ParticleSystemRenderer, "ParticleSystem");
        InitializeTypeRegistry();
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize();
        Renderer::InitializeClass();
        ParticleSystem::InitializeClass();
        ParticleSystemRenderer::InitializeClass();
        // The support table is built last, after the classes above are initialized.
        handler.BuildSupportTable();
        return true;
    }();
    (void)registered;
}
