#include "ScriptingApi/IMGUI/GUIContent.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

InternalCallSlot<void(Rect*)> s_GUIClipGetVisibleRect("VeltoEngine.GUIClip::get_visibleRect_Injected(VeltoEngine.Rect&)");
InternalCallSlot<void(Rect*, Vector2*, Vector2*, bool)> s_GUIClipInternalPush(
    "VeltoEngine.GUIClip::Internal_Push_Injected(VeltoEngine.Rect&,VeltoEngine.Vector2&,VeltoEngine.Vector2&,System.Boolean)");
InternalCallSlot<void()> s_GUIClipInternalPop("VeltoEngine.GUIClip::Internal_Pop()");

GUIContentStatics& ContentStatics()
{
    return *managed::GetStatics<GUIContentStatics>();
}

Ref<managed::String> EmptyText()
{
    return managed::String::Create("");
}
} // namespace

void GUIContent::Describe(managed::ClassBuilder<GUIContent>& d)
{
    using namespace managed;
    constexpr uint32_t kInternalStatic = kMethodAssembly | kMethodStatic;
    d.Name("VeltoEngine", "GUIContent", kIMGUIModuleAssembly).Serializable();
    d.Field("m_Text", &GUIContent::m_Text, kFieldPrivate).Attribute<SerializeFieldAttribute>();
    d.Field("m_Image", &GUIContent::m_Image, kFieldPrivate).Attribute<SerializeFieldAttribute>();
    d.Field("m_Tooltip", &GUIContent::m_Tooltip, kFieldPrivate).Attribute<SerializeFieldAttribute>();
    d.StaticField("s_Text", &GUIContentStatics::s_Text, kFieldPrivate);
    d.StaticField("s_TempImage", &GUIContentStatics::s_TempImage, kFieldPrivate);
    d.StaticField("s_TempTextAndImage", &GUIContentStatics::s_TempTextAndImage, kFieldPrivate);
    d.StaticField("none", &GUIContentStatics::none, kFieldPublic);
    d.Method<static_cast<void (GUIContent::*)()>(&GUIContent::Construct)>(".ctor", kMethodPublic);
    d.Method<static_cast<void (GUIContent::*)(managed::String*)>(&GUIContent::Construct)>(".ctor", kMethodPublic).Params({"text"});
    d.Method<static_cast<void (GUIContent::*)(managed::String*, Texture*, managed::String*)>(&GUIContent::Construct)>(".ctor",
                                                                                                                      kMethodPublic)
        .Params({"text", "image", "tooltip"});
    d.Method<static_cast<void (GUIContent::*)(GUIContent*)>(&GUIContent::Construct)>(".ctor", kMethodPublic).Params({"src"});
    d.Method<&GUIContent::get_text>("get_text");
    d.Method<&GUIContent::set_text>("set_text").Params({"value"});
    d.Method<&GUIContent::set_image>("set_image").Params({"value"});
    d.Method<&GUIContent::get_tooltip>("get_tooltip");
    d.Method<&GUIContent::set_tooltip>("set_tooltip").Params({"value"});
    d.Method<static_cast<Ref<GUIContent> (*)(managed::String*)>(&GUIContent::Temp)>("Temp", kInternalStatic).Params({"t"});
    d.Method<static_cast<Ref<GUIContent> (*)(Texture*)>(&GUIContent::Temp)>("Temp", kInternalStatic).Params({"i"});
    d.Method<static_cast<Ref<managed::Array<Ref<GUIContent>>> (*)(managed::Array<Ref<managed::String>>*)>(&GUIContent::Temp)>(
         "Temp", kInternalStatic)
        .Params({"texts"});
    d.Method<&GUIContent::ClearTempContents>("ClearTempContents", kInternalStatic);
}
MANAGED_CLASS_DEFINE(GUIContent)

void GUIContentStatics::Describe(managed::ClassBuilder<GUIContentStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GUIContent/Statics", kIMGUIModuleAssembly);
    d.Field("s_Text", &GUIContentStatics::s_Text, kFieldPrivate | kFieldStatic);
    d.Field("s_TempImage", &GUIContentStatics::s_TempImage, kFieldPrivate | kFieldStatic);
    d.Field("s_TempTextAndImage", &GUIContentStatics::s_TempTextAndImage, kFieldPrivate | kFieldStatic);
    d.Field("none", &GUIContentStatics::none, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(GUIContentStatics)

void GUIContentStatics::Initialize()
{
    s_Text = GUIContent::Create();
    s_TempImage = GUIContent::Create();
    s_TempTextAndImage = GUIContent::Create();
    none = GUIContent::Create(EmptyText().Get());
}

Ref<GUIContent> GUIContent::Create()
{
    Ref<GUIContent> content = managed::New<GUIContent>();
    content->Construct();
    return content;
}

Ref<GUIContent> GUIContent::Create(managed::String* text)
{
    Ref<GUIContent> content = managed::New<GUIContent>();
    content->Construct(text);
    return content;
}

Ref<GUIContent> GUIContent::Create(managed::String* text, Texture* image, managed::String* tooltip)
{
    Ref<GUIContent> content = managed::New<GUIContent>();
    content->Construct(text, image, tooltip);
    return content;
}

Ref<GUIContent> GUIContent::Create(GUIContent* source)
{
    Ref<GUIContent> content = managed::New<GUIContent>();
    content->Construct(source);
    return content;
}

void GUIContent::Construct()
{
    m_Text = EmptyText();
    m_Tooltip = EmptyText();
}

void GUIContent::Construct(managed::String* text)
{
    Construct();
    m_Text = text;
}

void GUIContent::Construct(managed::String* text, Texture* image, managed::String* tooltip)
{
    Construct();
    m_Text = text;
    m_Image = image;
    m_Tooltip = tooltip;
}

void GUIContent::Construct(GUIContent* source)
{
    Construct();
    if (source == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    m_Text = source->m_Text;
    m_Image = source->m_Image;
    m_Tooltip = source->m_Tooltip;
}

Ref<GUIContent> GUIContent::Temp(managed::String* text)
{
    Ref<GUIContent> temp = ContentStatics().s_Text;
    temp->m_Text = text;
    temp->m_Tooltip = EmptyText();
    return temp;
}

Ref<GUIContent> GUIContent::Temp(Texture* image)
{
    Ref<GUIContent> temp = ContentStatics().s_TempImage;
    temp->m_Image = image;
    temp->m_Tooltip = EmptyText();
    return temp;
}

Ref<managed::Array<Ref<GUIContent>>> GUIContent::Temp(managed::Array<Ref<managed::String>>* texts)
{
    if (texts == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    Ref<managed::Array<Ref<GUIContent>>> contents = managed::NewArray<Ref<GUIContent>>(texts->GetLength());
    for (int32_t i = 0; i < texts->GetLength(); ++i)
        contents->Data()[i] = Create((*texts)[i].Get());
    return contents;
}

void GUIContent::ClearTempContents()
{
    GUIContentStatics& statics = ContentStatics();
    statics.s_Text->m_Text = nullptr;
    statics.s_Text->m_Tooltip = EmptyText();
    statics.s_TempImage->m_Image = nullptr;
    statics.s_TempImage->m_Tooltip = EmptyText();
    statics.s_TempTextAndImage->m_Text = nullptr;
    statics.s_TempTextAndImage->m_Image = nullptr;
}

Ref<GUIContent> GUIContent::get_none()
{
    return ContentStatics().none;
}

Ref<GUIContent> GUIContent::get_s_Text()
{
    return ContentStatics().s_Text;
}

// ---- Clip ----

void GUIClip::Describe(managed::ClassBuilder<GUIClip>& d)
{
    using namespace managed;
    constexpr uint32_t kInternalStatic = kMethodAssembly | kMethodStatic;
    d.Name("VeltoEngine", "GUIClip", kIMGUIModuleAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&GUIClip::get_visibleRect>("get_visibleRect", kInternalStatic);
    d.Method<&GUIClip::Push>("Push", kInternalStatic).Params({"screenRect", "scrollOffset", "renderOffset", "resetOffset"});
    d.Method<&GUIClip::Internal_Push>("Internal_Push", kMethodPrivate | kMethodStatic)
        .Params({"screenRect", "scrollOffset", "renderOffset", "resetOffset"});
    d.Method<&GUIClip::Pop>("Pop", kInternalStatic);
    d.Method<&GUIClip::Internal_Pop>("Internal_Pop", kInternalStatic);
}
MANAGED_CLASS_DEFINE(GUIClip)

Rect GUIClip::get_visibleRect()
{
    Rect rect;
    s_GUIClipGetVisibleRect(&rect);
    return rect;
}

void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    Internal_Push(screenRect, scrollOffset, renderOffset, resetOffset);
}

void GUIClip::Internal_Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    s_GUIClipInternalPush(&screenRect, &scrollOffset, &renderOffset, resetOffset);
}

void GUIClip::Pop()
{
    Internal_Pop();
}

void GUIClip::Internal_Pop()
{
    s_GUIClipInternalPop();
}
} // namespace VeltoEngine
