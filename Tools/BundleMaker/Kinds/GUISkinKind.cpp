#include "Tools/BundleMaker/Kinds/GUISkinKind.h"

#include <rapidjson/document.h>

#include <cstring>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"

namespace
{
namespace ve = VeltoEngine;

enum StyleIndex
{
    kBox,
    kButton,
    kToggle,
    kLabel,
    kTextField,
    kTextArea,
    kWindow,
    kHorizontalSlider,
    kHorizontalSliderThumb,
    kVerticalSlider,
    kVerticalSliderThumb,
    kHorizontalScrollbar,
    kHorizontalScrollbarThumb,
    kHorizontalScrollbarLeftButton,
    kHorizontalScrollbarRightButton,
    kVerticalScrollbar,
    kVerticalScrollbarThumb,
    kVerticalScrollbarUpButton,
    kVerticalScrollbarDownButton,
    kScrollView,
};

// Anchors of the style's alignment.
constexpr int32_t kUpperLeft = 0;
constexpr int32_t kUpperCenter = 1;
constexpr int32_t kMiddleLeft = 3;
constexpr int32_t kMiddleCenter = 4;

RectOffset Offset(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    RectOffset offset;
    offset.left = left;
    offset.right = right;
    offset.top = top;
    offset.bottom = bottom;
    return offset;
}

void SetTextColors(GUIStyle& style, const ColorRGBAf& normal, const ColorRGBAf& highlighted)
{
    style.m_Normal.m_TextColor = normal;
    style.m_OnNormal.m_TextColor = normal;
    style.m_Hover.m_TextColor = highlighted;
    style.m_OnHover.m_TextColor = highlighted;
    style.m_Active.m_TextColor = highlighted;
    style.m_OnActive.m_TextColor = highlighted;
    style.m_Focused.m_TextColor = highlighted;
    style.m_OnFocused.m_TextColor = highlighted;
}

// The default look of each built-in style.
void SetDefaultLook(GUIStyle& style, int32_t index)
{
    const ColorRGBAf text(0.9f, 0.9f, 0.9f, 1.0f);
    const ColorRGBAf bright(1.0f, 1.0f, 1.0f, 1.0f);
    switch (index)
    {
        case kBox:
            style.m_Border = Offset(6, 6, 6, 6);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(4, 4, 4, 4);
            style.m_Alignment = kUpperCenter;
            SetTextColors(style, text, text);
            break;
        case kButton:
            style.m_Border = Offset(6, 6, 6, 4);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(6, 6, 3, 3);
            style.m_Alignment = kMiddleCenter;
            SetTextColors(style, text, bright);
            break;
        case kToggle:
            style.m_Border = Offset(14, 0, 14, 0);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(15, 0, 3, 0);
            style.m_Overflow = Offset(-1, 0, -4, 0);
            style.m_ContentOffset = Vector2f(0.0f, 0.0f);
            SetTextColors(style, text, bright);
            break;
        case kLabel:
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(3, 3, 3, 3);
            style.m_WordWrap = 1;
            style.m_Alignment = kUpperLeft;
            SetTextColors(style, text, text);
            break;
        case kTextField:
        case kTextArea:
            style.m_Border = Offset(3, 3, 3, 3);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(3, 3, 3, 3);
            style.m_TextClipping = 1;
            style.m_WordWrap = index == kTextArea ? 1 : 0;
            style.m_Alignment = kUpperLeft;
            SetTextColors(style, text, bright);
            break;
        case kWindow:
            style.m_Border = Offset(8, 8, 18, 8);
            style.m_Margin = Offset(0, 0, 0, 0);
            style.m_Padding = Offset(8, 8, 20, 8);
            style.m_Overflow = Offset(10, 10, 10, 10);
            style.m_Alignment = kUpperCenter;
            style.m_ContentOffset = Vector2f(0.0f, -18.0f);
            SetTextColors(style, text, bright);
            break;
        case kHorizontalSlider:
            style.m_Border = Offset(3, 3, 0, 0);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(-1, -1, 0, 0);
            style.m_Overflow = Offset(0, 0, -4, -3);
            style.m_FixedHeight = 12.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kHorizontalSliderThumb:
            style.m_Border = Offset(4, 4, 0, 0);
            style.m_Padding = Offset(7, 7, 0, 0);
            style.m_Overflow = Offset(-1, -1, 0, 0);
            style.m_FixedHeight = 12.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kVerticalSlider:
            style.m_Border = Offset(0, 0, 3, 3);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(0, 0, -1, -1);
            style.m_Overflow = Offset(-4, -3, 0, 0);
            style.m_FixedWidth = 12.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kVerticalSliderThumb:
            style.m_Border = Offset(0, 0, 4, 4);
            style.m_Padding = Offset(0, 0, 7, 7);
            style.m_Overflow = Offset(0, 0, -1, -1);
            style.m_FixedWidth = 12.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kHorizontalScrollbar:
            style.m_Border = Offset(9, 9, 0, 0);
            style.m_Margin = Offset(4, 4, 1, 4);
            style.m_FixedHeight = 15.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kHorizontalScrollbarThumb:
            style.m_Border = Offset(6, 6, 6, 6);
            style.m_Padding = Offset(6, 6, 0, 0);
            style.m_Overflow = Offset(0, 0, -1, 1);
            style.m_FixedHeight = 13.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kVerticalScrollbar:
            style.m_Border = Offset(0, 0, 9, 9);
            style.m_Margin = Offset(1, 4, 4, 4);
            style.m_Overflow = Offset(0, 0, 0, 0);
            style.m_FixedWidth = 15.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kVerticalScrollbarThumb:
            style.m_Border = Offset(6, 6, 6, 6);
            style.m_Padding = Offset(0, 0, 6, 6);
            style.m_Overflow = Offset(-1, -1, 0, 0);
            style.m_FixedWidth = 13.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kScrollView:
            style.m_Alignment = kMiddleLeft;
            break;
        default:
            // The scrollbars' end buttons take no room.
            style.m_ImagePosition = kGUIImageOnly;
            break;
    }
    const bool stretchesWide = index == kBox || index == kLabel || index == kTextField || index == kTextArea ||
                               index == kHorizontalSlider || index == kHorizontalScrollbar || index == kScrollView;
    style.m_StretchWidth = stretchesWide ? 1 : 0;
    style.m_StretchHeight = index == kTextArea || index == kVerticalSlider || index == kVerticalScrollbar ? 1 : 0;
}

bool BuildGUISkinAsset(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    int64_t skinID = 0;
    rapidjson::Document parameters;
    if (!ReadAssetEntry(entry, "MonoBehaviour", "skin", skinID, parameters, error))
        return false;
    if (parameters.MemberCount() != 0)
    {
        error = "the built-in skin takes no parameters";
        return false;
    }
    const int64_t scriptID = FindBuiltinResourceLocalID("GUISkin", "MonoScript");
    if (!StartBundleMakerScriptManager(error))
        return false;
    ScriptingClass klass = const_cast<managed::Class*>(ve::GUISkin::StaticClass());
    MonoScript* script = CreateMonoScriptForClass(klass);
    if (script == nullptr)
    {
        error = "the script asset of \"VeltoEngine.GUISkin\" could not be made";
        return false;
    }
    made.push_back({script, scriptID, nullptr, nullptr});
    MonoBehaviour* host = CreateObjectFromCode<MonoBehaviour>(kMemBaseObject);
    made.insert(made.begin(), BuiltAsset{host, skinID, nullptr, script});
    host->GetMonoBehaviourReference().SetScriptByInstanceID(*host, script->GetInstanceID(), nullptr);
    managed::Ref<ve::GUISkin> skin = managed::Cast<ve::GUISkin>(host->GetInstance().Get());
    if (skin == nullptr)
    {
        error = "no instance of \"VeltoEngine.GUISkin\" could be made";
        return false;
    }
    host->SetName("GameSkin");
    skin->set_customStyles(managed::NewArray<managed::Ref<ve::GUIStyle>>(0).Get());
    // Makes the twenty styles and gives them their names.
    skin->Apply();
    for (int32_t i = 0; i < ve::GUISkin::kBuiltinStyleCount; ++i)
        SetDefaultLook(*static_cast<GUIStyle*>(GetManagedNativePart(skin->GetBuiltinStyle(i).Get())), i);
    return true;
}
} // namespace

void RegisterGUISkinAssetKind()
{
    RegisterAssetKind({kBuiltinGUISkinAssetKind, AssetTarget::kBuiltinResources, &BuildGUISkinAsset});
}

void AddDefaultGUISkinAssets(DataFolderDescription& description)
{
    // The skin is written by the managed runtime with the GUI module's
    // assembly: a process without that assembly makes no skin.
    size_t count = 0;
    const managed::AssemblyRegistration* assemblies = GetScriptingAssemblyRegistrationList(count);
    bool hasGUIModule = false;
    for (size_t i = 0; i < count && assemblies != nullptr; ++i)
        hasGUIModule = hasGUIModule || (assemblies[i].fileName != nullptr && std::strcmp(assemblies[i].fileName, ve::kIMGUIModuleAssembly) == 0);
    if (!hasGUIModule)
        return;
    AssetDescription& skin = description.assets.emplace_back();
    skin.kind = kBuiltinGUISkinAssetKind;
    skin.name = kBuiltinGUISkinName;
    skin.parameters = "{}";
}
