#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"

// The shells of the two text components, as far as the app drives them:
// every member reaches the native component through its internal call
// (System.NullReferenceException for a shell whose component is gone).
namespace VeltoEngine
{
class TextMesh final : public Component
{
    MANAGED_CLASS(TextMesh, Component)

public:
    managed::Ref<managed::String> get_text();
    // The mesh is made again only for a text other than the one shown.
    void set_text(managed::String* value);
};

class GUIText final : public Behaviour
{
    MANAGED_CLASS(GUIText, Behaviour)

public:
    // Stored; a static font's warning comes when the text is laid out.
    void set_fontSize(int32_t value);
};
} // namespace VeltoEngine
