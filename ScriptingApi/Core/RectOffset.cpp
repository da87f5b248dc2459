/*
 * Implements a margin object whose four sides live in a native record at m_Ptr. Create and
 * CreateForStyle allocate the managed object and then run the matching construct step, which also
 * settles ownership: without m_SourceStyle the finalizer destroys the record, with it the record
 * is left alone. Reads and rectangle operations pass the object itself to the engine, so a
 * construct step has to come first.
 */
#include "ScriptingApi/Core/RectOffset.h"

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;

InternalCallSlot<intptr_t()> s_RectOffsetInternalCreate("VeltoEngine.RectOffset::InternalCreate()");
InternalCallSlot<void(intptr_t)> s_RectOffsetInternalDestroy("VeltoEngine.RectOffset::InternalDestroy(System.IntPtr)");
InternalCallSlot<int32_t(RectOffset*)> s_RectOffsetGetLeft("VeltoEngine.RectOffset::get_left()");
InternalCallSlot<int32_t(RectOffset*)> s_RectOffsetGetRight("VeltoEngine.RectOffset::get_right()");
InternalCallSlot<int32_t(RectOffset*)> s_RectOffsetGetTop("VeltoEngine.RectOffset::get_top()");
InternalCallSlot<int32_t(RectOffset*)> s_RectOffsetGetBottom("VeltoEngine.RectOffset::get_bottom()");
InternalCallSlot<int32_t(RectOffset*)> s_RectOffsetGetHorizontal("VeltoEngine.RectOffset::get_horizontal()");
InternalCallSlot<int32_t(RectOffset*)> s_RectOffsetGetVertical("VeltoEngine.RectOffset::get_vertical()");
// The first Rect pointer is the input and the second receives the result; both types are Rect*, so
// swapping them would still compile.
InternalCallSlot<void(RectOffset*, Rect*, Rect*)> s_RectOffsetAdd("VeltoEngine.RectOffset::Add_Injected(VeltoEngine.Rect&,VeltoEngine.Rect&)");
InternalCallSlot<void(RectOffset*, Rect*, Rect*)> s_RectOffsetRemove("VeltoEngine.RectOffset::Remove_Injected(VeltoEngine.Rect&,VeltoEngine.Rect&)");
} // namespace

void RectOffset::Describe(managed::ClassBuilder<RectOffset>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "RectOffset", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed).Serializable();
    d.Field("m_Ptr", &RectOffset::m_Ptr, kFieldAssembly);
    d.Field("m_SourceStyle", &RectOffset::m_SourceStyle, kFieldPrivate | kFieldInitOnly);
    // Both construct steps are published as .ctor and differ by their parameters: the public one
    // makes a record, the assembly-level one wraps an existing one.
    d.Method<&RectOffset::Construct>(".ctor", kMethodPublic);
    d.Method<&RectOffset::ConstructForStyle>(".ctor", kMethodAssembly).Params({"sourceStyle", "source"});
    d.Method<&RectOffset::Destroy>("Destroy", kMethodPrivate);
    d.Method<&RectOffset::get_left>("get_left");
    d.Method<&RectOffset::get_right>("get_right");
    d.Method<&RectOffset::get_top>("get_top");
    d.Method<&RectOffset::get_bottom>("get_bottom");
    d.Method<&RectOffset::get_horizontal>("get_horizontal");
    d.Method<&RectOffset::get_vertical>("get_vertical");
    d.Method<&RectOffset::Add>("Add").Params({"rect"});
    d.Method<&RectOffset::Remove>("Remove").Params({"rect"});
    d.Method<&RectOffset::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(RectOffset)

managed::Ref<RectOffset> RectOffset::Create()
{
    // New alone leaves m_Ptr at 0; the record exists only once Construct has run.
    managed::Ref<RectOffset> offset = managed::New<RectOffset>();
    offset->Construct();
    return offset;
}

void RectOffset::Construct()
{
    m_Ptr = s_RectOffsetInternalCreate();
}

managed::Ref<RectOffset> RectOffset::CreateForStyle(managed::Object* sourceStyle, intptr_t source)
{
    managed::Ref<RectOffset> offset = managed::New<RectOffset>();
    offset->ConstructForStyle(sourceStyle, source);
    return offset;
}

void RectOffset::ConstructForStyle(managed::Object* sourceStyle, intptr_t source)
{
    // This reference is also the mark of a borrowed record, which Finalize tests. sourceStyle must
    // not be null, or the object would count as the owner of source.
    m_SourceStyle = managed::Ref<managed::Object>(sourceStyle);
    m_Ptr = source;
}

void RectOffset::Destroy()
{
    // Zero means there is no record, either because none was made or because it is already
    // destroyed. An explicit Destroy followed by the finalizer therefore frees once.
    if (m_Ptr == 0)
        return;
    const intptr_t record = m_Ptr;
    // Cleared before the internal call, so the object no longer holds the address while the record
    // is being freed.
    m_Ptr = 0;
    s_RectOffsetInternalDestroy(record);
}

// The ownership test sits here and not in Destroy, which frees whatever m_Ptr holds; a direct
// caller of Destroy must know that the record is owned.
void RectOffset::Finalize()
{
    // A style's record belongs to the style.
    if (!m_SourceStyle)
        Destroy();
}

int32_t RectOffset::get_left()
{
    return s_RectOffsetGetLeft(this);
}

int32_t RectOffset::get_right()
{
    return s_RectOffsetGetRight(this);
}

int32_t RectOffset::get_top()
{
    return s_RectOffsetGetTop(this);
}

int32_t RectOffset::get_bottom()
{
    return s_RectOffsetGetBottom(this);
}

// The engine does the addition: a left of 3 and a right of 5 come back as 8 from one call.
int32_t RectOffset::get_horizontal()
{
    return s_RectOffsetGetHorizontal(this);
}

int32_t RectOffset::get_vertical()
{
    return s_RectOffsetGetVertical(this);
}

Rect RectOffset::Add(Rect rect)
{
    Rect result;
    // rect is this method's own copy, so handing out its address leaves the caller's rectangle as
    // it was.
    s_RectOffsetAdd(this, &rect, &result);
    return result;
}

Rect RectOffset::Remove(Rect rect)
{
    Rect result;
    s_RectOffsetRemove(this, &rect, &result);
    return result;
}

managed::Ref<managed::String> RectOffset::ToString()
{
    // Makes four internal calls, one for each side. The arguments must keep the order of the
    // placeholders: left, right, top, bottom.
    return managed::Strings::Format(managed::String::Create("RectOffset (l:{0} r:{1} t:{2} b:{3})").Get(), get_left(), get_right(), get_top(),
                                    get_bottom());
}
} // namespace VeltoEngine
