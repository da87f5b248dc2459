/*
 * The fixture gives the lightmap tests a settings class, built-in textures and empty manager
 * slots, and puts the shared state back afterwards. SetUp notes which objects exist before the
 * built-in textures are made, and TearDown deletes the textures that are not among them. Settings
 * made through MakeSettings are kept in a list and deleted first, so a test that deletes one
 * itself has to call Forget before.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Renderer/Tests/RendererTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

// Lightmap settings over the renderers' test set-up (materials, a recording
// device), with 2D textures, the built-in textures (the black one among
// them), the settings class set up and the manager slots empty. Everything
// made during the test is destroyed when it ends.
class LightmapSettingsTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // A static initializer runs once per process, so the classes are registered for the first
        // test and shared by later ones. The registry is initialized after both classes are known
        // to it.
        static const bool registered = []
        {
            VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
            VELTO_ENSURE_CLASS_FOR_TESTS(LightmapSettings, "Core");
            InitializeTypeRegistry();
            return true;
        }();
        (void)registered;
        Texture2D::InitializeClass();
        InitializeManagerContext();
        dynamic_array<Object*> existing;
        Object::FindAllObjectsOfType(TypeOf<Object>(), existing);
        m_Before.insert(existing.begin(), existing.end());
        LightmapSettings::InitializeClass();
        CreateBuiltinTextures();
    }
    void TearDown() override
    {
        // The settings go before CleanupClass and before the textures they refer to.
        for (LightmapSettings* made : m_Settings)
            Object::DeleteInstance(made);
        m_Settings.clear();
        // The format is static and outlives the settings objects, so a test that changes it would
        // affect the next one without this.
        LightmapSettings::SetRealtimeLightmapTextureFormat(22);
        LightmapSettings::CleanupClass();
        ResetBuiltinTextures();
        dynamic_array<Object*> textures;
        Object::FindAllObjectsOfType(TypeOf<Texture>(), textures);
        for (Object* texture : textures)
            if (m_Before.count(texture) == 0)
                Object::DeleteInstance(texture);
        // Empties the slots, which may still point at settings deleted above.
        InitializeManagerContext();
        RendererTest::TearDown();
    }

    LightmapSettings* MakeSettings()
    {
        LightmapSettings* made = CreateObjectFromCode<LightmapSettings>();
        made->Reset();
        m_Settings.push_back(made);
        return made;
    }
    // The settings must be in the list: erasing the end iterator is undefined. Without this call
    // TearDown would delete the same object a second time.
    void Forget(LightmapSettings* settings) { m_Settings.erase(std::find(m_Settings.begin(), m_Settings.end(), settings)); }
    static void MakeActive(LightmapSettings* active) { SetManagerInSlot(kLightmapSettingsSlot, active); }
    static Texture2D* MakeTexture(const char* name)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        texture->SetName(name);
        return texture;
    }
    static LightmapData Set(Texture2D* lightmap, Texture2D* directional, Texture2D* shadowMask)
    {
        LightmapData set;
        set.m_Lightmap = lightmap;
        set.m_DirLightmap = directional;
        set.m_ShadowMask = shadowMask;
        return set;
    }
    static dynamic_array<LightmapData> Sets(std::initializer_list<LightmapData> sets)
    {
        dynamic_array<LightmapData> out;
        for (const LightmapData& set : sets)
            out.push_back(set);
        return out;
    }

    std::vector<LightmapSettings*> m_Settings;
    // Objects that existed before the test made its own; used for comparing pointers, not for
    // ownership.
    std::set<Object*> m_Before;
};
