#include "App/Screens/RangeSelector.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/SceneScriptsTexts.h"
#include "App/Screens/ScreensKit.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Text.h"

namespace Screens
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::RectTransform;
using VeltoEngine::Vector2;
namespace Texts = SceneScriptsTexts;

namespace
{
Ref<managed::String> RangeText(const char* text)
{
    return managed::String::Create(text);
}

template <class T> T* RangeRequired(const Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return reference.Get();
}

Ref<GameObject> RangeNamed(const char* name)
{
    Ref<GameObject> found = GameObject::Find(RangeText(name).Get());
    RangeRequired(found);
    return found;
}

Ref<RectTransform> RangeRect(const Ref<GameObject>& holder)
{
    Ref<RectTransform> rect = managed::As<RectTransform>(RangeRequired(holder)->get_transform().Get());
    RangeRequired(rect);
    return rect;
}

float RangeCentre(const Ref<GameObject>& holder)
{
    Ref<RectTransform> rect = RangeRect(holder);
    return (rect->get_anchorMin().x + rect->get_anchorMax().x) / 2.0f;
}

// The anchors move left by s (both, the left edge or the right edge); the
// object then sits on its anchors.
enum class RangeEdge
{
    Both,
    Left,
    Right,
};

void RangeShift(const Ref<GameObject>& holder, float s, RangeEdge edge = RangeEdge::Both)
{
    Ref<RectTransform> rect = RangeRect(holder);
    if (edge != RangeEdge::Right)
    {
        Vector2 anchorMin = rect->get_anchorMin();
        anchorMin.x -= s;
        rect->set_anchorMin(anchorMin);
    }
    if (edge != RangeEdge::Left)
    {
        Vector2 anchorMax = rect->get_anchorMax();
        anchorMax.x -= s;
        rect->set_anchorMax(anchorMax);
    }
    rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
}

// The text as a whole 32-bit number (spaces round it and a sign allowed);
// empty when it is none.
std::optional<int32_t> RangeParse(managed::String* text)
{
    if (text == nullptr)
        return std::nullopt;
    const std::string utf8 = managed::String::ToUTF8(text).c_str();
    const size_t first = utf8.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    const size_t last = utf8.find_last_not_of(" \t\r\n");
    const std::string piece = utf8.substr(first, last - first + 1);
    const size_t digits = piece[0] == '-' || piece[0] == '+' ? 1 : 0;
    if (digits == piece.size() || piece.find_first_not_of("0123456789", digits) != std::string::npos)
        return std::nullopt;
    errno = 0;
    const long long value = std::strtoll(piece.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

Ref<managed::String> RangeNumber(int32_t value)
{
    return RangeText(std::to_string(value).c_str());
}

Ref<VeltoEngine::UI::Text> RangeLabelText(const Ref<GameObject>& label)
{
    Ref<VeltoEngine::UI::Text> text = RangeRequired(label)->GetComponent<VeltoEngine::UI::Text>();
    RangeRequired(text);
    return text;
}
} // namespace

// ---- RangeSelector ----

void RangeSelector::Describe(managed::ClassBuilder<RangeSelector>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "RangeSelector", kAppAssembly).Flags(kTypeSealed);
    d.Field("upperBound", &RangeSelector::upperBound, kFieldPublic);
    d.Field("lowerBound", &RangeSelector::lowerBound, kFieldPublic);
    d.Field("leftLimit", &RangeSelector::leftLimit, kFieldPrivate);
    d.Field("rightLimit", &RangeSelector::rightLimit, kFieldPrivate);
    d.Field("step", &RangeSelector::step, kFieldPrivate);
    d.Field("upperBoundInput", &RangeSelector::upperBoundInput, kFieldPrivate);
    d.Field("lowerBoundInput", &RangeSelector::lowerBoundInput, kFieldPrivate);
    d.Field("highCompanion", &RangeSelector::highCompanion, kFieldPrivate);
    d.Field("lowCompanion", &RangeSelector::lowCompanion, kFieldPrivate);
    d.Field("highLabel", &RangeSelector::highLabel, kFieldPrivate);
    d.Field("lowLabel", &RangeSelector::lowLabel, kFieldPrivate);
    d.Field("lowHandle", &RangeSelector::lowHandle, kFieldPrivate);
    d.Field("highHandle", &RangeSelector::highHandle, kFieldPrivate);
    d.Field("fillB", &RangeSelector::fillB, kFieldPrivate);
    d.Field("fillA", &RangeSelector::fillA, kFieldPrivate);
    d.Method<&RangeSelector::Start>("Start", kMethodPrivate);
    d.Method<&RangeSelector::MoveHandles>("MoveHandles").Params({"mode", "x"});
    d.Method<&RangeSelector::RecomputeSlope>("RecomputeSlope");
    d.Method<&RangeSelector::Refresh>("Refresh");
    d.Method<&RangeSelector::OnLowerInputChanged>("OnLowerInputChanged");
    d.Method<&RangeSelector::OnUpperInputChanged>("OnUpperInputChanged");
    d.Method<&RangeSelector::SetLowerBound>("SetLowerBound").Params({"value"});
    d.Method<&RangeSelector::SetUpperBound>("SetUpperBound").Params({"value"});
    d.Method<&RangeSelector::IncrementUpperBound>("IncrementUpperBound");
    d.Method<&RangeSelector::DecrementUpperBound>("DecrementUpperBound");
}
MANAGED_CLASS_DEFINE(RangeSelector)

void RangeSelector::Start()
{
    upperBound = 24;
    lowerBound = 1;
    highCompanion = RangeNamed(Texts::kRangeHighCompanionName);
    lowCompanion = RangeNamed(Texts::kRangeLowCompanionName);
    highLabel = RangeNamed(Texts::kRangeHighLabelName);
    lowLabel = RangeNamed(Texts::kRangeLowLabelName);
    lowHandle = RangeNamed(Texts::kRangeLowHandleName);
    highHandle = RangeNamed(Texts::kRangeHighHandleName);
    fillB = RangeNamed(Texts::kRangeFillBName);
    fillA = RangeNamed(Texts::kRangeFillAName);
    upperBoundInput = RangeNamed(Texts::kRangeUpperInputName)->GetComponent<VeltoEngine::UI::InputField>();
    lowerBoundInput = RangeNamed(Texts::kRangeLowerInputName)->GetComponent<VeltoEngine::UI::InputField>();
    RangeRequired(upperBoundInput)->SetText(RangeNumber(upperBound).Get());
    RangeRequired(lowerBoundInput)->SetText(RangeNumber(lowerBound).Get());
    SetLabelValue(lowLabel, lowerBound);
    SetLabelValue(highLabel, upperBound);
    leftLimit = RangeCentre(lowHandle);
    rightLimit = RangeCentre(highHandle);
    RecomputeSlope();
}

int32_t RangeSelector::LabelValue(const Ref<GameObject>& label)
{
    const std::optional<int32_t> value = RangeParse(RangeLabelText(label)->get_text().Get());
    if (!value)
        managed::RaiseFormatException("The label's text is not an integer.");
    return *value;
}

void RangeSelector::SetLabelValue(const Ref<GameObject>& label, int32_t value)
{
    RangeLabelText(label)->set_text(RangeNumber(value).Get());
}

void RangeSelector::RecomputeSlope()
{
    step = (rightLimit - leftLimit) / static_cast<float>(upperBound - lowerBound);
}

void RangeSelector::MoveHandles(int32_t mode, float x)
{
    const float d = x / static_cast<float>(VeltoEngine::Screen::get_width());
    const float lc = RangeCentre(lowHandle);
    const float rc = RangeCentre(highHandle);
    const float l = lc - d;
    const float r = rc - d;
    const float gap = (r - l) - step;
    if (mode == 0)
    {
        const float s = gap < 0.001f ? d - gap : d;
        if (!(l - leftLimit > 0.001f))
            return;
        RangeShift(lowCompanion, s);
        RangeShift(fillA, s, RangeEdge::Left);
        RangeShift(lowLabel, s);
        SetLabelValue(lowLabel, lowerBound + static_cast<int32_t>((l - leftLimit) / step));
        RangeShift(lowHandle, s);
        RangeShift(fillB, s, RangeEdge::Left);
        return;
    }
    if (mode == 1)
    {
        const float s = gap < 0.001f ? d + gap : d;
        if (!(rightLimit - r > 0.001f))
            return;
        RangeShift(highCompanion, s);
        RangeShift(fillA, s, RangeEdge::Right);
        RangeShift(highLabel, s);
        SetLabelValue(highLabel, upperBound - static_cast<int32_t>((rightLimit - r) / step));
        RangeShift(highHandle, s);
        RangeShift(fillB, s, RangeEdge::Right);
        return;
    }
    if (mode != 2)
        return;
    SnapLow();
    SnapHigh();
}

void RangeSelector::SnapLow()
{
    const int32_t v = LabelValue(lowLabel);
    const float s = (RangeCentre(lowHandle) - leftLimit) - step * static_cast<float>(v - lowerBound);
    RangeShift(lowCompanion, s);
    RangeShift(fillA, s, RangeEdge::Left);
    RangeShift(lowLabel, s);
    RangeShift(lowHandle, s);
    RangeShift(fillB, s, RangeEdge::Left);
}

void RangeSelector::SnapHigh()
{
    const int32_t u = LabelValue(highLabel);
    const float s = (RangeCentre(highHandle) - leftLimit) - step * static_cast<float>(u - lowerBound);
    RangeShift(highCompanion, s);
    RangeShift(fillA, s, RangeEdge::Right);
    RangeShift(highLabel, s);
    RangeShift(highHandle, s);
    RangeShift(fillB, s, RangeEdge::Right);
}

void RangeSelector::Refresh()
{
    RecomputeSlope();
    const int32_t a = LabelValue(lowLabel);
    const int32_t b = LabelValue(highLabel);
    if (a < lowerBound || a >= upperBound)
        RangeLabelText(lowLabel)->set_text(RangeRequired(lowerBoundInput)->get_text().Get());
    else
        VeltoEngine::Debug::Log(RangeText(Texts::kRangeValueInBounds).Get());
    if (b <= lowerBound || b > upperBound)
        RangeLabelText(highLabel)->set_text(RangeRequired(upperBoundInput)->get_text().Get());
    else
        VeltoEngine::Debug::Log(RangeText(Texts::kRangeValueInBounds).Get());
    MoveHandles(2, 0.0f);
}

// A typed text that is no integer is refused before anything changes: the
// input shows the bound it had.
void RangeSelector::OnLowerInputChanged()
{
    const std::optional<int32_t> typed = RangeParse(RangeRequired(lowerBoundInput)->get_text().Get());
    if (!typed)
    {
        lowerBoundInput->SetText(RangeNumber(lowerBound).Get());
        return;
    }
    lowerBound = *typed;
    if (lowerBound <= 0)
    {
        lowerBound = 1;
        lowerBoundInput->SetText(RangeNumber(lowerBound).Get());
    }
    if (upperBound - lowerBound <= 0)
    {
        lowerBound = upperBound - 1;
        lowerBoundInput->SetText(RangeNumber(lowerBound).Get());
    }
    Refresh();
}

void RangeSelector::OnUpperInputChanged()
{
    const std::optional<int32_t> typed = RangeParse(RangeRequired(upperBoundInput)->get_text().Get());
    if (!typed)
    {
        upperBoundInput->SetText(RangeNumber(upperBound).Get());
        return;
    }
    upperBound = *typed;
    if (upperBound - lowerBound <= 0)
    {
        upperBound = lowerBound + 1;
        upperBoundInput->SetText(RangeNumber(upperBound).Get());
    }
    Refresh();
}

void RangeSelector::SetLowerBound(int32_t value)
{
    RangeRequired(lowerBoundInput)->SetText(RangeNumber(value).Get());
    OnLowerInputChanged();
}

void RangeSelector::SetUpperBound(int32_t value)
{
    RangeRequired(upperBoundInput)->SetText(RangeNumber(value).Get());
    OnUpperInputChanged();
}

void RangeSelector::IncrementUpperBound()
{
    RangeRequired(upperBoundInput)->SetText(RangeNumber(upperBound + 1).Get());
    OnUpperInputChanged();
}

void RangeSelector::DecrementUpperBound()
{
    if (upperBound - lowerBound <= 1)
        return;
    upperBound -= 1;
    RangeRequired(upperBoundInput)->SetText(RangeNumber(upperBound).Get());
    const int32_t b = LabelValue(lowLabel);
    const int32_t d = LabelValue(highLabel);
    if (upperBound >= d || d - b > 1)
    {
        OnUpperInputChanged();
        return;
    }
    SetLabelValue(highLabel, d - 1);
    SetLabelValue(lowLabel, b - 1);
    RecomputeSlope();
    MoveHandles(2, 0.0f);
}

// ---- RangeHandleDrag ----

void RangeHandleDrag::Describe(managed::ClassBuilder<RangeHandleDrag>& d)
{
    using namespace managed;
    using namespace VeltoEngine::UIEvents;
    d.Name(kScreensNamespace, "RangeHandleDrag", kAppAssembly)
        .Flags(kTypeSealed)
        .Implements<IBeginDragHandler>()
        .Implements<IDragHandler>()
        .Implements<IEndDragHandler>();
    d.Field("startPosition", &RangeHandleDrag::startPosition, kFieldPrivate);
    d.Field("currentPosition", &RangeHandleDrag::currentPosition, kFieldPrivate);
    d.Field("selector", &RangeHandleDrag::selector, kFieldPrivate);
    d.Method<&RangeHandleDrag::Start>("Start", kMethodPrivate);
    d.Method<&RangeHandleDrag::BeginDrag>("BeginDrag").Params({"eventData"});
    d.Method<&RangeHandleDrag::Drag>("Drag").Params({"eventData"});
    d.Method<&RangeHandleDrag::EndDrag>("EndDrag").Params({"eventData"});
    d.Method<&RangeHandleDrag::OnBeginDrag>("OnBeginDrag", kMethodPublic | kMethodVirtual).Params({"eventData"});
    d.Method<&RangeHandleDrag::OnDrag>("OnDrag", kMethodPublic | kMethodVirtual).Params({"eventData"});
    d.Method<&RangeHandleDrag::OnEndDrag>("OnEndDrag", kMethodPublic | kMethodVirtual).Params({"eventData"});
}
MANAGED_CLASS_DEFINE(RangeHandleDrag)

void RangeHandleDrag::Start()
{
    selector = RangeNamed(Texts::kRangeSelectorObjectName)->GetComponent<RangeSelector>();
}

int32_t RangeHandleDrag::Mode()
{
    const std::string tag = managed::String::ToUTF8(get_gameObject()->get_tag().Get()).c_str();
    return tag == ContentNames::kRangeLowHandleTag ? 0 : 1;
}

void RangeHandleDrag::BeginDrag(VeltoEngine::UIEvents::PointerEventData* eventData)
{
    if (eventData == nullptr)
        managed::RaiseNullReferenceException();
    startPosition = currentPosition = eventData->position;
    RangeRequired(selector)->MoveHandles(Mode(), startPosition.x - currentPosition.x);
}

void RangeHandleDrag::Drag(VeltoEngine::UIEvents::PointerEventData* eventData)
{
    if (eventData == nullptr)
        managed::RaiseNullReferenceException();
    currentPosition = eventData->position;
    RangeRequired(selector)->MoveHandles(Mode(), startPosition.x - currentPosition.x);
    startPosition = currentPosition;
}

void RangeHandleDrag::EndDrag(VeltoEngine::UIEvents::PointerEventData*)
{
    startPosition = currentPosition = Vector2(0.0f, 0.0f);
    RangeRequired(selector)->MoveHandles(2, 0.0f);
}
} // namespace Screens
