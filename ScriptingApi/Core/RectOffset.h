#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"

// A margin of four integers (left, right, top, bottom): a plain managed
// object (not an engine object) over a native record that m_Ptr points at,
// either its own (made by the constructor, freed once by Destroy or the
// finalizer) or one inside the GUI style in m_SourceStyle, which it never
// frees. Every read is an internal call on the record.
namespace VeltoEngine
{
class RectOffset final : public managed::Object
{
    MANAGED_CLASS(RectOffset, managed::Object)

public:
    // A new record of four zeros, owned.
    static managed::Ref<RectOffset> Create();
    void Construct();
    // The internal constructor: a view of a record inside the style's own
    // native record, never freed here.
    static managed::Ref<RectOffset> CreateForStyle(managed::Object* sourceStyle, intptr_t source);
    void ConstructForStyle(managed::Object* sourceStyle, intptr_t source);
    void Finalize() override;
    // Frees an owned record once; later calls do nothing.
    void Destroy();

    int32_t get_left();
    int32_t get_right();
    int32_t get_top();
    int32_t get_bottom();
    // left + right.
    int32_t get_horizontal();
    // top + bottom.
    int32_t get_vertical();
    // The rectangle grown, or shrunk, by the four sides.
    Rect Add(Rect rect);
    Rect Remove(Rect rect);
    // "RectOffset (l:1 r:2 t:3 b:4)": left, right, top, bottom.
    managed::Ref<managed::String> ToString() override;

    intptr_t m_Ptr = 0;
    managed::Ref<managed::Object> m_SourceStyle;
};
} // namespace VeltoEngine
