#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Vector.h"

// What a control shows (a text, an image and a tooltip; the engine reads the
// three fields in place, by name), the shared temporaries that wrap a text or
// a texture for one call, and the managed face of the engine's clip stack.
namespace VeltoEngine
{
class GUIContent final : public managed::Object
{
    MANAGED_CLASS(GUIContent, managed::Object)

public:
    static managed::Ref<GUIContent> Create();
    static managed::Ref<GUIContent> Create(managed::String* text);
    static managed::Ref<GUIContent> Create(managed::String* text, Texture* image, managed::String* tooltip);
    static managed::Ref<GUIContent> Create(GUIContent* source);
    // Text and tooltip "", no image.
    void Construct();
    void Construct(managed::String* text);
    void Construct(managed::String* text, Texture* image, managed::String* tooltip);
    void Construct(GUIContent* source);

    managed::Ref<managed::String> get_text() { return m_Text; }
    void set_text(managed::String* value) { m_Text = value; }
    managed::Ref<Texture> get_image() { return m_Image; }
    void set_image(Texture* value) { m_Image = value; }
    managed::Ref<managed::String> get_tooltip() { return m_Tooltip; }
    void set_tooltip(managed::String* value) { m_Tooltip = value; }

    // The shared temporaries: the same object until the next call.
    static managed::Ref<GUIContent> Temp(managed::String* text);
    static managed::Ref<GUIContent> Temp(Texture* image);
    // New contents, one per text.
    static managed::Ref<managed::Array<managed::Ref<GUIContent>>> Temp(managed::Array<managed::Ref<managed::String>>* texts);
    // Run at the end of every GUI call: the temporaries keep nothing.
    static void ClearTempContents();
    static managed::Ref<GUIContent> get_none();
    static managed::Ref<GUIContent> get_s_Text();

    managed::Ref<managed::String> m_Text;
    managed::Ref<Texture> m_Image;
    managed::Ref<managed::String> m_Tooltip;
};

class GUIContentStatics final : public managed::Object
{
    MANAGED_CLASS(GUIContentStatics, managed::Object)

public:
    void Initialize();
    managed::Ref<GUIContent> s_Text;
    managed::Ref<GUIContent> s_TempImage;
    managed::Ref<GUIContent> s_TempTextAndImage;
    managed::Ref<GUIContent> none;
};

class GUIClip final : public managed::Object
{
    MANAGED_CLASS(GUIClip, managed::Object)

public:
    static Rect get_visibleRect();
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Internal_Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Pop();
    static void Internal_Pop();
};
} // namespace VeltoEngine
