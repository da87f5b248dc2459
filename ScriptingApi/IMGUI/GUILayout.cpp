#include "ScriptingApi/IMGUI/GUILayout.h"

#include <algorithm>
#include <string>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"

namespace VeltoEngine
{
namespace
{
using managed::Ref;
using LayoutTreeCache = GUILayoutUtility::LayoutTreeCache;
using OptionType = GUILayoutOption::Type;

GUILayoutUtilityStatics& UtilityStatics()
{
    return *managed::GetStatics<GUILayoutUtilityStatics>();
}

LayoutTreeCache& Current()
{
    Ref<LayoutTreeCache>& current = UtilityStatics().current;
    if (!current)
        managed::RaiseNullReferenceException(nullptr);
    return *current;
}

GUILayoutGroup& TopLevel()
{
    GUILayoutGroup* group = Current().topLevel.Get();
    if (group == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    return *group;
}

EventType CurrentEventType()
{
    Ref<Event> current = Event::get_current();
    if (!current)
        managed::RaiseNullReferenceException(nullptr);
    return current->get_type();
}

std::string EventTypeText(EventType type)
{
    const char* name = GetEventTypeName(type);
    return name != nullptr ? std::string(name) : std::to_string(static_cast<int32_t>(type));
}

Ref<managed::Type> TypeOfGroup()
{
    return managed::Type::Of(managed::ClassOf<GUILayoutGroup>::Get());
}

Ref<managed::Type> TypeOfScrollGroup()
{
    return managed::Type::Of(managed::ClassOf<GUIScrollGroup>::Get());
}

GUISkin& CurrentSkin()
{
    Ref<GUISkin> skin = GUI::get_skin();
    if (!skin)
        managed::RaiseNullReferenceException(nullptr);
    // The skin statics keep the current skin alive.
    return *skin;
}

float ScreenWidthInPoints()
{
    return static_cast<float>(Screen::get_width()) / GUIUtility::get_pixelsPerPoint();
}

float ScreenHeightInPoints()
{
    return static_cast<float>(Screen::get_height()) / GUIUtility::get_pixelsPerPoint();
}

void FrameBegin(int32_t instanceID)
{
    GUILayoutUtility::Begin(instanceID);
}

void FrameSelect(int32_t id, bool isWindow)
{
    GUILayoutUtility::UseLayoutCacheOf(id, isWindow);
}

void WindowBegin(int32_t windowID, GUIStyle* style, bool fixedSize, float width, float height)
{
    Ref<GUILayoutOptions> options;
    if (fixedSize)
        options = MakeGUILayoutOptions({GUILayout::Width(width), GUILayout::Height(height)});
    GUILayoutUtility::BeginWindow(windowID, style, options.Get());
}
} // namespace

// The layout calls of the frame driver and of a window's run: the seams'
// defaults.
GUIFrameLayoutServices SeamDefault(const GUIFrameLayoutServices*)
{
    return {&FrameBegin, &GUILayoutUtility::Layout, &GUILayoutUtility::LayoutToScreen, &FrameSelect};
}
GUIWindowLayoutServices SeamDefault(const GUIWindowLayoutServices*)
{
    return {&FrameSelect, &WindowBegin, &GUILayoutUtility::Layout};
}

Ref<GUILayoutOptions> MakeGUILayoutOptions(std::initializer_list<Ref<GUILayoutOption>> options)
{
    Ref<GUILayoutOptions> array = managed::NewArray<Ref<GUILayoutOption>>(static_cast<int32_t>(options.size()));
    int32_t index = 0;
    for (const Ref<GUILayoutOption>& option : options)
        (*array)[index++] = option;
    return array;
}

// ---- Caches ----

void GUILayoutUtility::LayoutTreeCache::Describe(managed::ClassBuilder<LayoutTreeCache>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "LayoutTreeCache", kIMGUIModuleAssembly).NestedIn<GUILayoutUtility>().Flags(kTypeSealed);
    d.Field("topLevel", &LayoutTreeCache::topLevel, kFieldAssembly);
    d.Field("layoutGroups", &LayoutTreeCache::layoutGroups, kFieldAssembly);
    d.Field("windows", &LayoutTreeCache::windows, kFieldAssembly);
    d.Method<&LayoutTreeCache::Construct>(".ctor", kMethodAssembly);
}
MANAGED_CLASS_DEFINE(GUILayoutUtility::LayoutTreeCache)

Ref<LayoutTreeCache> GUILayoutUtility::LayoutTreeCache::Create()
{
    Ref<LayoutTreeCache> cache = managed::New<LayoutTreeCache>();
    cache->Construct();
    return cache;
}

void GUILayoutUtility::LayoutTreeCache::Construct()
{
    topLevel = GUILayoutGroup::Create();
    layoutGroups = managed::New<managed::Collections::Generic::Stack<Ref<GUILayoutGroup>>>();
    layoutGroups->Push(topLevel);
    windows = GUILayoutGroup::Create();
}

void GUILayoutUtilityStatics::Describe(managed::ClassBuilder<GUILayoutUtilityStatics>& d)
{
    using namespace managed;
    constexpr uint32_t kFlags = kFieldPrivate | kFieldStatic;
    d.Name("VeltoEngine", "GUILayoutUtility/Statics", kIMGUIModuleAssembly);
    d.Field("storedLayouts", &GUILayoutUtilityStatics::storedLayouts, kFlags | kFieldInitOnly);
    d.Field("storedWindows", &GUILayoutUtilityStatics::storedWindows, kFlags | kFieldInitOnly);
    d.Field("current", &GUILayoutUtilityStatics::current, kFieldAssembly | kFieldStatic);
    d.Field("placeholderRect", &GUILayoutUtilityStatics::placeholderRect, kFlags | kFieldInitOnly);
    d.Field("spaceStyle", &GUILayoutUtilityStatics::spaceStyle, kFlags);
}
MANAGED_CLASS_DEFINE(GUILayoutUtilityStatics)

void GUILayoutUtilityStatics::Initialize()
{
    using Map = managed::Collections::Generic::Dictionary<int32_t, Ref<GUILayoutUtility::LayoutTreeCache>>;
    storedLayouts = managed::New<Map>();
    storedWindows = managed::New<Map>();
    current = GUILayoutUtility::LayoutTreeCache::Create();
}

void GUILayoutUtility::Describe(managed::ClassBuilder<GUILayoutUtility>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kInternalStatic = kMethodAssembly | kMethodStatic;
    d.Name("VeltoEngine", "GUILayoutUtility", kIMGUIModuleAssembly).Flags(kTypeSealed);
    d.StaticField("storedLayouts", &GUILayoutUtilityStatics::storedLayouts, kFieldPrivate | kFieldInitOnly);
    d.StaticField("storedWindows", &GUILayoutUtilityStatics::storedWindows, kFieldPrivate | kFieldInitOnly);
    d.StaticField("current", &GUILayoutUtilityStatics::current, kFieldAssembly);
    d.StaticField("placeholderRect", &GUILayoutUtilityStatics::placeholderRect, kFieldPrivate | kFieldInitOnly);
    d.StaticField("spaceStyle", &GUILayoutUtilityStatics::spaceStyle, kFieldPrivate);
    d.Method<&GUILayoutUtility::UseLayoutCacheOf>("UseLayoutCacheOf", kInternalStatic).Params({"instanceID", "isWindow"});
    d.Method<&GUILayoutUtility::Begin>("Begin", kInternalStatic).Params({"instanceID"});
    d.Method<&GUILayoutUtility::BeginWindow>("BeginWindow", kInternalStatic).Params({"windowID", "style", "options"});
    d.Method<&GUILayoutUtility::Layout>("Layout", kInternalStatic);
    d.Method<&GUILayoutUtility::LayoutToScreen>("LayoutToScreen", kInternalStatic);
    d.Method<&GUILayoutUtility::LayoutAreaGroups>("LayoutAreaGroups", kInternalStatic).Params({"windows"});
    d.Method<&GUILayoutUtility::LayoutStandaloneGroup>("LayoutStandaloneGroup", kMethodPrivate | kMethodStatic).Params({"group"});
    d.Method<&GUILayoutUtility::BeginLayoutGroup>("BeginLayoutGroup", kInternalStatic).Params({"style", "options", "layoutType"});
    d.Method<&GUILayoutUtility::EndLayoutGroup>("EndLayoutGroup", kInternalStatic);
    d.Method<&GUILayoutUtility::BeginLayoutArea>("BeginLayoutArea", kInternalStatic).Params({"style", "layoutType"});
    d.Method<&GUILayoutUtility::CreateGroupOfType>("CreateGroupOfType", kMethodPrivate | kMethodStatic)
        .Params({"layoutType"});
    d.Method<static_cast<Rect (*)(GUIContent*, GUIStyle*, GUILayoutOptions*)>(&GUILayoutUtility::GetRect)>("GetRect", kStatic)
        .Params({"content", "style", "options"});
    d.Method<static_cast<Rect (*)(float, float, GUIStyle*, GUILayoutOptions*)>(&GUILayoutUtility::GetRect)>("GetRect", kStatic)
        .Params({"width", "height", "style", "options"});
    d.Method<&GUILayoutUtility::GetRectForContent>("GetRectForContent", kMethodPrivate | kMethodStatic).Params({"content", "style", "options"});
    d.Method<&GUILayoutUtility::GetRectForRange>("GetRectForRange", kMethodPrivate | kMethodStatic)
        .Params({"minWidth", "maxWidth", "minHeight", "maxHeight", "style", "options"});
    d.Method<&GUILayoutUtility::get_spaceStyle>("get_spaceStyle", kInternalStatic);
}
MANAGED_CLASS_DEFINE(GUILayoutUtility)

Ref<LayoutTreeCache> GUILayoutUtility::get_current()
{
    return UtilityStatics().current;
}

Ref<LayoutTreeCache> GUILayoutUtility::UseLayoutCacheOf(int32_t id, bool isWindow)
{
    GUILayoutUtilityStatics& statics = UtilityStatics();
    auto& stored = isWindow ? *statics.storedWindows : *statics.storedLayouts;
    Ref<LayoutTreeCache> cache;
    if (!stored.TryGetValue(id, cache) || !cache)
    {
        cache = LayoutTreeCache::Create();
        stored.SetItem(id, cache);
    }
    LayoutTreeCache& current = Current();
    current.topLevel = cache->topLevel;
    current.layoutGroups = cache->layoutGroups;
    current.windows = cache->windows;
    return cache;
}

void GUILayoutUtility::Begin(int32_t instanceID)
{
    Ref<LayoutTreeCache> cache = UseLayoutCacheOf(instanceID, false);
    if (CurrentEventType() != EventType::Layout)
        return;
    LayoutTreeCache& current = Current();
    current.topLevel = cache->topLevel = GUILayoutGroup::Create();
    current.layoutGroups->Clear();
    current.layoutGroups->Push(current.topLevel);
    current.windows = cache->windows = GUILayoutGroup::Create();
}

void GUILayoutUtility::BeginWindow(int32_t windowID, GUIStyle* style, GUILayoutOptions* options)
{
    Ref<LayoutTreeCache> cache = UseLayoutCacheOf(windowID, true);
    if (CurrentEventType() != EventType::Layout)
        return;
    LayoutTreeCache& current = Current();
    current.topLevel = cache->topLevel = GUILayoutGroup::Create();
    current.topLevel->set_style(style);
    current.topLevel->windowID = windowID;
    if (options != nullptr)
        current.topLevel->ApplyOptions(options);
    current.layoutGroups->Clear();
    current.layoutGroups->Push(current.topLevel);
    current.windows = cache->windows = GUILayoutGroup::Create();
}

void GUILayoutUtility::Layout()
{
    LayoutTreeCache& current = Current();
    GUILayoutGroup& top = TopLevel();
    if (top.windowID == -1)
    {
        top.CalcWidth();
        top.SetHorizontal(0.0f, std::min(ScreenWidthInPoints(), top.maxWidth));
        top.CalcHeight();
        top.SetVertical(0.0f, std::min(ScreenHeightInPoints(), top.maxHeight));
    }
    else
    {
        LayoutStandaloneGroup(&top);
    }
    LayoutAreaGroups(current.windows.Get());
}

void GUILayoutUtility::LayoutToScreen()
{
    LayoutTreeCache& current = Current();
    if (!current.topLevel)
    {
        LogFromApi(ApiLogKind::Error, kGUITextLayoutNoTopLevel, nullptr);
        return;
    }
    GUILayoutGroup& top = *current.topLevel;
    top.CalcWidth();
    top.SetHorizontal(0.0f, ScreenWidthInPoints());
    top.CalcHeight();
    top.SetVertical(0.0f, ScreenHeightInPoints());
    LayoutAreaGroups(current.windows.Get());
}

void GUILayoutUtility::LayoutAreaGroups(GUILayoutGroup* windows)
{
    if (windows == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    for (const Ref<GUILayoutEntry>& entry : *windows->entries)
    {
        Ref<GUILayoutGroup> group = managed::Cast<GUILayoutGroup>(entry.Get());
        LayoutStandaloneGroup(group.Get());
    }
    windows->ResetCursor();
}

void GUILayoutUtility::LayoutStandaloneGroup(GUILayoutGroup* group)
{
    if (group == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    const float rememberedMinWidth = group->minWidth;
    const float rememberedMaxWidth = group->maxWidth;
    group->CalcWidth();
    group->SetHorizontal(group->rect.get_x(), std::clamp(group->maxWidth, rememberedMinWidth, std::max(rememberedMinWidth, rememberedMaxWidth)));
    const float rememberedMinHeight = group->minHeight;
    const float rememberedMaxHeight = group->maxHeight;
    group->CalcHeight();
    group->SetVertical(group->rect.get_y(),
                       std::clamp(group->maxHeight, rememberedMinHeight, std::max(rememberedMinHeight, rememberedMaxHeight)));
}

Ref<GUILayoutGroup> GUILayoutUtility::CreateGroupOfType(managed::Type* layoutType)
{
    const managed::Class* groupClass = managed::ClassOf<GUILayoutGroup>::Get();
    const managed::Class* klass = layoutType != nullptr ? layoutType->GetTypeClass() : nullptr;
    if (klass == nullptr || (klass != groupClass && !klass->IsSubclassOf(groupClass)))
        managed::RaiseArgumentException(kGUITextLayoutWrongGroupType);
    Ref<managed::Object> created = klass->CreateInstance();
    if (!created)
        managed::RaiseMissingMethodException("No parameterless constructor defined for this object.");
    if (const managed::Method* constructor = klass->FindMethod(".ctor", 0))
        constructor->GetThunk()(created.Get(), nullptr);
    return managed::Cast<GUILayoutGroup>(created.Get());
}

Ref<GUILayoutGroup> GUILayoutUtility::BeginLayoutGroup(GUIStyle* style, GUILayoutOptions* options, managed::Type* layoutType)
{
    LayoutTreeCache& current = Current();
    Ref<GUILayoutGroup> group;
    const EventType type = CurrentEventType();
    if (type == EventType::Layout || type == EventType::Used)
    {
        group = CreateGroupOfType(layoutType);
        group->set_style(style);
        if (options != nullptr)
            group->ApplyOptions(options);
        TopLevel().Add(group.Get());
    }
    else
    {
        group = managed::As<GUILayoutGroup>(TopLevel().GetNext().Get());
        if (!group)
        {
            const std::string message = kGUITextLayoutMismatch + EventTypeText(type);
            managed::RaiseArgumentException(message.c_str());
        }
        group->ResetCursor();
    }
    current.layoutGroups->Push(group);
    current.topLevel = group;
    return group;
}

void GUILayoutUtility::EndLayoutGroup()
{
    LayoutTreeCache& current = Current();
    if (current.layoutGroups->GetCount() == 0)
    {
        LogFromApi(ApiLogKind::Error, kGUITextLayoutEndWithoutGroup, nullptr);
        return;
    }
    current.layoutGroups->Pop();
    if (current.layoutGroups->GetCount() > 0)
        current.topLevel = current.layoutGroups->Peek();
    else
        current.topLevel = GUILayoutGroup::Create();
}

Ref<GUILayoutGroup> GUILayoutUtility::BeginLayoutArea(GUIStyle* style, managed::Type* layoutType)
{
    LayoutTreeCache& current = Current();
    if (!current.windows)
        managed::RaiseNullReferenceException(nullptr);
    Ref<GUILayoutGroup> group;
    const EventType type = CurrentEventType();
    if (type == EventType::Layout || type == EventType::Used)
    {
        group = CreateGroupOfType(layoutType);
        group->set_style(style);
        current.windows->Add(group.Get());
    }
    else
    {
        group = managed::As<GUILayoutGroup>(current.windows->GetNext().Get());
        if (!group)
        {
            const std::string message = kGUITextLayoutMismatch + EventTypeText(type);
            managed::RaiseArgumentException(message.c_str());
        }
        group->ResetCursor();
    }
    current.layoutGroups->Push(group);
    current.topLevel = group;
    return group;
}

Rect GUILayoutUtility::GetRect(GUIContent* content, GUIStyle* style, GUILayoutOptions* options)
{
    return GetRectForContent(content, style, options);
}

Rect GUILayoutUtility::GetRect(float width, float height, GUIStyle* style, GUILayoutOptions* options)
{
    return GetRectForRange(width, width, height, height, style, options);
}

Rect GUILayoutUtility::GetRectForContent(GUIContent* content, GUIStyle* style, GUILayoutOptions* options)
{
    GUIUtility::RequireGUIPass();
    const EventType type = CurrentEventType();
    if (type == EventType::Used)
        return UtilityStatics().placeholderRect;
    if (type == EventType::Layout)
    {
        if (style == nullptr)
            managed::RaiseNullReferenceException(nullptr);
        if (style->get_isHeightDependentOnWidth())
        {
            TopLevel().Add(GUIWordWrapSizer::Create(style, content, options).Get());
        }
        else
        {
            Vector2 constraints(0.0f, 0.0f);
            if (options != nullptr)
            {
                for (int32_t i = 0; i < options->GetLength(); ++i)
                {
                    const GUILayoutOption* option = options->operator[](i).Get();
                    if (option == nullptr)
                        managed::RaiseNullReferenceException(nullptr);
                    if (option->type == OptionType::maxWidth)
                        constraints.x = managed::Unbox<float>(option->value.Get());
                    else if (option->type == OptionType::maxHeight)
                        constraints.y = managed::Unbox<float>(option->value.Get());
                }
            }
            const Vector2 size = style->CalcSizeWithConstraints(content, constraints);
            TopLevel().Add(GUILayoutEntry::Create(size.x, size.x, size.y, size.y, style, options).Get());
        }
        return UtilityStatics().placeholderRect;
    }
    return TopLevel().GetNext()->rect;
}

Rect GUILayoutUtility::GetRectForRange(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                                       GUILayoutOptions* options)
{
    const EventType type = CurrentEventType();
    if (type == EventType::Used)
        return UtilityStatics().placeholderRect;
    if (type == EventType::Layout)
    {
        TopLevel().Add(GUILayoutEntry::Create(minWidth, maxWidth, minHeight, maxHeight, style, options).Get());
        return UtilityStatics().placeholderRect;
    }
    return TopLevel().GetNext()->rect;
}

Ref<GUIStyle> GUILayoutUtility::get_spaceStyle()
{
    GUILayoutUtilityStatics& statics = UtilityStatics();
    if (!statics.spaceStyle)
        statics.spaceStyle = GUIStyle::Create();
    statics.spaceStyle->set_stretchWidth(false);
    return statics.spaceStyle;
}

Rect GUIGridSizer::GetRect(managed::Array<Ref<GUIContent>>* contents, int32_t columns, GUIStyle* style, GUILayoutOptions* options)
{
    const EventType type = CurrentEventType();
    if (type == EventType::Used)
        return GUILayoutEntry::get_placeholderRect();
    if (type == EventType::Layout)
    {
        TopLevel().Add(GUIGridSizer::Create(contents, columns, style, options).Get());
        return Rect(0.0f, 0.0f, 0.0f, 0.0f);
    }
    return TopLevel().GetNext()->rect;
}

// ---- The layout API ----

void GUILayout::Describe(managed::ClassBuilder<GUILayout>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    using Options = GUILayoutOptions*;
    using Strings = managed::Array<Ref<managed::String>>*;
    using Contents = managed::Array<Ref<GUIContent>>*;
    d.Name("VeltoEngine", "GUILayout", kIMGUIModuleAssembly).Flags(kTypeSealed);
    d.Method<&GUILayout::Label>("Label", kStatic).Params({"text", "options"});
    d.Method<static_cast<bool (*)(managed::String*, Options)>(&GUILayout::Button)>("Button", kStatic).Params({"text", "options"});
    d.Method<static_cast<bool (*)(managed::String*, GUIStyle*, Options)>(&GUILayout::Button)>("Button", kStatic)
        .Params({"text", "style", "options"});
    d.Method<&GUILayout::Toggle>("Toggle", kStatic).Params({"value", "text", "options"});
    d.Method<&GUILayout::TextField>("TextField", kStatic).Params({"text", "options"});
    d.Method<&GUILayout::TextArea>("TextArea", kStatic).Params({"text", "options"});
    d.Method<static_cast<int32_t (*)(int32_t, Strings, int32_t, Options)>(&GUILayout::SelectionGrid)>("SelectionGrid", kStatic)
        .Params({"selected", "texts", "xCount", "options"});
    d.Method<&GUILayout::HorizontalSlider>("HorizontalSlider", kStatic).Params({"value", "leftValue", "rightValue", "options"});
    d.Method<&GUILayout::Space>("Space", kStatic).Params({"pixels"});
    d.Method<static_cast<void (*)(Options)>(&GUILayout::BeginHorizontal)>("BeginHorizontal", kStatic).Params({"options"});
    d.Method<static_cast<void (*)(GUIContent*, GUIStyle*, Options)>(&GUILayout::BeginHorizontal)>("BeginHorizontal", kStatic)
        .Params({"content", "style", "options"});
    d.Method<&GUILayout::EndHorizontal>("EndHorizontal", kStatic);
    d.Method<static_cast<void (*)(Rect)>(&GUILayout::BeginArea)>("BeginArea", kStatic).Params({"screenRect"});
    d.Method<static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&GUILayout::BeginArea)>("BeginArea", kStatic)
        .Params({"screenRect", "content", "style"});
    d.Method<&GUILayout::EndArea>("EndArea", kStatic);
    d.Method<static_cast<Vector2 (*)(Vector2, Options)>(&GUILayout::BeginScrollView)>("BeginScrollView", kStatic)
        .Params({"scrollPosition", "options"});
    d.Method<static_cast<Vector2 (*)(Vector2, bool, bool, Options)>(&GUILayout::BeginScrollView)>("BeginScrollView", kStatic)
        .Params({"scrollPosition", "alwaysShowHorizontal", "alwaysShowVertical", "options"});
    d.Method<static_cast<Vector2 (*)(Vector2, bool, bool, GUIStyle*, GUIStyle*, GUIStyle*, Options)>(&GUILayout::BeginScrollView)>(
         "BeginScrollView", kStatic)
        .Params({"scrollPosition", "alwaysShowHorizontal", "alwaysShowVertical", "horizontalScrollbar", "verticalScrollbar", "background",
                 "options"});
    d.Method<static_cast<void (*)()>(&GUILayout::EndScrollView)>("EndScrollView", kStatic);
    d.Method<static_cast<void (*)(bool)>(&GUILayout::EndScrollView)>("EndScrollView", kMethodAssembly | kMethodStatic)
        .Params({"handleScrollWheel"});
    d.Method<&GUILayout::Width>("Width", kStatic).Params({"width"});
    d.Method<&GUILayout::Height>("Height", kStatic).Params({"height"});
    d.Method<&GUILayout::MinHeight>("MinHeight", kStatic).Params({"minHeight"});
    d.Method<&GUILayout::ExpandHeight>("ExpandHeight", kStatic).Params({"expand"});
    d.Method<&GUILayout::LabelControl>("LabelControl", kPrivateStatic).Params({"content", "style", "options"});
    d.Method<&GUILayout::ButtonControl>("ButtonControl", kPrivateStatic).Params({"content", "style", "options"});
    d.Method<&GUILayout::ToggleControl>("ToggleControl", kPrivateStatic).Params({"value", "content", "style", "options"});
    d.Method<&GUILayout::TextFieldControl>("TextFieldControl", kPrivateStatic)
        .Params({"text", "maxLength", "multiline", "style", "options"});
    d.Method<static_cast<int32_t (*)(int32_t, Contents, int32_t, GUIStyle*, Options)>(&GUILayout::SelectionGridControl)>("SelectionGridControl",
                                                                                                                         kPrivateStatic)
        .Params({"selected", "contents", "xCount", "style", "options"});
    d.Method<&GUILayout::HorizontalSliderControl>("HorizontalSliderControl", kPrivateStatic)
        .Params({"value", "leftValue", "rightValue", "slider", "thumb", "options"});
}
MANAGED_CLASS_DEFINE(GUILayout)

void GUILayout::Label(managed::String* text, GUILayoutOptions* options)
{
    LabelControl(GUIContent::Temp(text).Get(), CurrentSkin().get_label().Get(), options);
}

bool GUILayout::Button(managed::String* text, GUILayoutOptions* options)
{
    return ButtonControl(GUIContent::Temp(text).Get(), CurrentSkin().get_button().Get(), options);
}

bool GUILayout::Button(managed::String* text, GUIStyle* style, GUILayoutOptions* options)
{
    return ButtonControl(GUIContent::Temp(text).Get(), style, options);
}

bool GUILayout::Toggle(bool value, managed::String* text, GUILayoutOptions* options)
{
    return ToggleControl(value, GUIContent::Temp(text).Get(), CurrentSkin().get_toggle().Get(), options);
}

Ref<managed::String> GUILayout::TextField(managed::String* text, GUILayoutOptions* options)
{
    return TextFieldControl(text, -1, false, CurrentSkin().get_textField().Get(), options);
}

Ref<managed::String> GUILayout::TextArea(managed::String* text, GUILayoutOptions* options)
{
    return TextFieldControl(text, -1, true, CurrentSkin().get_textArea().Get(), options);
}

int32_t GUILayout::SelectionGrid(int32_t selected, managed::Array<Ref<managed::String>>* texts, int32_t xCount, GUILayoutOptions* options)
{
    Ref<managed::Array<Ref<GUIContent>>> contents = GUIContent::Temp(texts);
    return SelectionGridControl(selected, contents.Get(), xCount, CurrentSkin().get_button().Get(), options);
}

float GUILayout::HorizontalSlider(float value, float leftValue, float rightValue, GUILayoutOptions* options)
{
    GUISkin& skin = CurrentSkin();
    return HorizontalSliderControl(value, leftValue, rightValue, skin.get_horizontalSlider().Get(), skin.get_horizontalSliderThumb().Get(),
                                   options);
}

void GUILayout::LabelControl(GUIContent* content, GUIStyle* style, GUILayoutOptions* options)
{
    const Rect rect = GUILayoutUtility::GetRect(content, style, options);
    GUI::Label(rect, content, style);
}

bool GUILayout::ButtonControl(GUIContent* content, GUIStyle* style, GUILayoutOptions* options)
{
    const Rect rect = GUILayoutUtility::GetRect(content, style, options);
    return GUI::Button(rect, content, style);
}

bool GUILayout::ToggleControl(bool value, GUIContent* content, GUIStyle* style, GUILayoutOptions* options)
{
    const Rect rect = GUILayoutUtility::GetRect(content, style, options);
    return GUI::Toggle(rect, value, content, style);
}

Ref<managed::String> GUILayout::TextFieldControl(managed::String* text, int32_t maxLength, bool multiline, GUIStyle* style,
                                                 GUILayoutOptions* options)
{
    const int32_t id = GUIUtility::GetControlID(0, FocusType::Keyboard, Rect(0, 0, 0, 0));
    const bool focused = GUIUtility::get_keyboardControl() == id;
    Ref<GUIContent> content;
    if (focused)
    {
        std::u16string measured(managed::Strings::View(text));
        measured.append(managed::Strings::View(Input::get_compositionString().Get()));
        content = GUIContent::Temp(managed::Strings::FromUnits(measured).Get());
    }
    else
        content = GUIContent::Temp(text);
    const Rect rect = GUILayoutUtility::GetRect(content.Get(), style, options);
    if (focused)
        content = GUIContent::Temp(text);
    GUI::TextFieldControl(rect, id, content.Get(), multiline, maxLength, style);
    return content->get_text();
}

int32_t GUILayout::SelectionGridControl(int32_t selected, managed::Array<Ref<GUIContent>>* contents, int32_t xCount, GUIStyle* style,
                                        GUILayoutOptions* options)
{
    const Rect rect = GUIGridSizer::GetRect(contents, xCount, style, options);
    return GUI::SelectionGrid(rect, selected, contents, xCount, style);
}

float GUILayout::HorizontalSliderControl(float value, float leftValue, float rightValue, GUIStyle* slider, GUIStyle* thumb,
                                         GUILayoutOptions* options)
{
    Ref<managed::String> sample = managed::String::Create(kGUITextLayoutSliderSample);
    const Rect rect = GUILayoutUtility::GetRect(GUIContent::Temp(sample.Get()).Get(), slider, options);
    return GUI::HorizontalSlider(rect, value, leftValue, rightValue, slider, thumb);
}

void GUILayout::Space(float pixels)
{
    GUIUtility::RequireGUIPass();
    Ref<GUIStyle> style = GUILayoutUtility::get_spaceStyle();
    if (TopLevel().isVertical)
        GUILayoutUtility::GetRect(0.0f, pixels, style.Get(), MakeGUILayoutOptions({Height(pixels)}).Get());
    else
        GUILayoutUtility::GetRect(pixels, 0.0f, style.Get(), MakeGUILayoutOptions({Width(pixels)}).Get());
    if (CurrentEventType() == EventType::Layout)
    {
        auto& entries = *TopLevel().entries;
        entries.GetItem(entries.GetCount() - 1)->marginParticipates = false;
    }
}

void GUILayout::BeginHorizontal(GUILayoutOptions* options)
{
    BeginHorizontal(GUIContent::get_none().Get(), GUIStyle::get_none().Get(), options);
}

void GUILayout::BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutOptions* options)
{
    Ref<GUILayoutGroup> group = GUILayoutUtility::BeginLayoutGroup(style, options, TypeOfGroup().Get());
    group->isVertical = false;
    if (style != GUIStyle::get_none().Get() || content != GUIContent::get_none().Get())
        GUI::Box(group->rect, content, style);
}

void GUILayout::EndHorizontal()
{
    GUILayoutUtility::EndLayoutGroup();
}

void GUILayout::BeginArea(Rect screenRect)
{
    BeginArea(screenRect, GUIContent::get_none().Get(), GUIStyle::get_none().Get());
}

void GUILayout::BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    Ref<GUILayoutGroup> group = GUILayoutUtility::BeginLayoutArea(style, TypeOfGroup().Get());
    if (CurrentEventType() == EventType::Layout)
    {
        group->resetCoords = true;
        group->minWidth = group->maxWidth = screenRect.get_width();
        group->minHeight = group->maxHeight = screenRect.get_height();
        group->rect = Rect(screenRect.get_x(), screenRect.get_y(), group->rect.get_width(), group->rect.get_height());
    }
    GUI::BeginGroup(group->rect, content, style);
}

void GUILayout::EndArea()
{
    GUIUtility::RequireGUIPass();
    if (CurrentEventType() == EventType::Used)
        return;
    LayoutTreeCache& current = Current();
    current.layoutGroups->Pop();
    current.topLevel = current.layoutGroups->Peek();
    GUI::EndGroup();
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, GUILayoutOptions* options)
{
    return BeginScrollView(scrollPosition, false, false, options);
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical, GUILayoutOptions* options)
{
    GUISkin& skin = CurrentSkin();
    return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, skin.get_horizontalScrollbar().Get(),
                           skin.get_verticalScrollbar().Get(), skin.get_scrollView().Get(), options);
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical, GUIStyle* horizontalScrollbar,
                                   GUIStyle* verticalScrollbar, GUIStyle* background, GUILayoutOptions* options)
{
    GUIUtility::RequireGUIPass();
    Ref<GUILayoutGroup> plain = GUILayoutUtility::BeginLayoutGroup(background, nullptr, TypeOfScrollGroup().Get());
    Ref<GUIScrollGroup> group = managed::Cast<GUIScrollGroup>(plain.Get());
    if (CurrentEventType() == EventType::Layout)
    {
        group->resetCoords = true;
        group->isVertical = true;
        group->stretchWidth = 1;
        group->stretchHeight = 1;
        group->horizontalScrollbar = horizontalScrollbar;
        group->verticalScrollbar = verticalScrollbar;
        group->needsVerticalScrollbar = alwaysShowVertical;
        group->needsHorizontalScrollbar = alwaysShowHorizontal;
        group->ApplyOptions(options);
    }
    return GUI::BeginScrollView(group->rect, scrollPosition, Rect(0.0f, 0.0f, group->clientWidth, group->clientHeight), alwaysShowHorizontal,
                                alwaysShowVertical, horizontalScrollbar, verticalScrollbar, background);
}

void GUILayout::EndScrollView()
{
    EndScrollView(true);
}

void GUILayout::EndScrollView(bool handleScrollWheel)
{
    GUILayoutUtility::EndLayoutGroup();
    GUI::EndScrollView(handleScrollWheel);
}

Ref<GUILayoutOption> GUILayout::Width(float width)
{
    return GUILayoutOption::Create(OptionType::fixedWidth, managed::Box(width).Get());
}

Ref<GUILayoutOption> GUILayout::Height(float height)
{
    return GUILayoutOption::Create(OptionType::fixedHeight, managed::Box(height).Get());
}

Ref<GUILayoutOption> GUILayout::MinHeight(float minHeight)
{
    return GUILayoutOption::Create(OptionType::minHeight, managed::Box(minHeight).Get());
}

Ref<GUILayoutOption> GUILayout::ExpandHeight(bool expand)
{
    return GUILayoutOption::Create(OptionType::stretchHeight, managed::Box<int32_t>(expand ? 1 : 0).Get());
}
} // namespace VeltoEngine
