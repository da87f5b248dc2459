/*
 * Sizes and places a tree of layout entries in two stages per axis. CalcWidth and CalcHeight run
 * from the leaves up and gather minimum, maximum and stretch weight; SetHorizontal and SetVertical
 * run from the root down and hand out positions and sizes into rect. The width stages must come
 * first, since wrapped text takes its height from the width in rect. A size of zero means "not
 * given", so styles and options set sizes beforehand and the Calc methods fill the rest. Groups
 * share the two axis helpers, and ToString shares one process-wide indent.
 */
#include "ScriptingApi/IMGUI/GUILayoutEntries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/RectOffset.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"

namespace VeltoEngine
{
namespace
{
using managed::Ref;
using OptionType = GUILayoutOption::Type;

// Returned by reference so that the indent a group changes while printing is seen by the nested
// ToString calls.
GUILayoutEntryStatics& EntryStatics()
{
    return *managed::GetStatics<GUILayoutEntryStatics>();
}

// The empty style is one object for the process, kept by the style statics.
GUIStyle* NoneStyle()
{
    return GUIStyle::get_none().Get();
}

// The test is by identity: another style with the same settings does not count as empty, so its
// group keeps its margins outside and its padding inside.
bool IsNoneStyle(GUIStyle* style)
{
    return style == NoneStyle();
}

// Turns a missing style into a managed null reference exception at the point of use, so callers
// can work with a plain reference.
GUIStyle& StyleOf(GUILayoutEntry& entry)
{
    GUIStyle* style = entry.m_Style.Get();
    if (style == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    return *style;
}

RectOffset& Offset(const Ref<RectOffset>& offset)
{
    if (!offset)
        managed::RaiseNullReferenceException(nullptr);
    return *offset;
}

// For the options that fix or bound a width or height, whose value is a boxed float. The caller
// picks this or IntValue by the option's type, so type and boxed value have to agree.
float FloatValue(const GUILayoutOption& option)
{
    return managed::Unbox<float>(option.value.Get());
}

// For stretch weights and group spacing, which are boxed as int32_t and not as float.
int32_t IntValue(const GUILayoutOption& option)
{
    return managed::Unbox<int32_t>(option.value.Get());
}

// The %g format keeps six significant digits and drops trailing zeros: 100 prints as "100" and
// 12.5 as "12.5". The longest result is far below the 32 bytes of the buffer.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// The placement along a group's axis: sizes between the children's minimum
// and maximum by one fraction, extra room shared by stretch weight, margins
// collapsed between neighbours, each position and size rounded half to even.
// `along` reads an entry's axis values and `place` places the child.
struct AxisValues
{
    float min;
    float max;
    // The weight in sharing extra room. Zero keeps the child within its own range when placed
    // across the axis.
    int32_t stretch;
    // Left or top, depending on the axis read; marginAfter is right or bottom.
    int32_t marginBefore;
    int32_t marginAfter;
};

template <class Values, class Place>
void DistributeAlongAxis(GUILayoutGroup& group, float position, float size, float childMin, float childMax, int32_t stretchChildren,
                         int32_t paddingBefore, int32_t paddingAfter, Values values, Place place)
{
    // The group's child totals must come from a Calc pass over these same entries, because the
    // fraction and the extra share below are worked out from them.
    auto& entries = *group.entries;
    const int32_t count = entries.GetCount();
    // An empty-style group skips this step: its outer child margins lie outside its own rect, so
    // the first child starts right at the position given.
    if (!IsNoneStyle(group.m_Style.Get()))
    {
        int32_t before = paddingBefore;
        int32_t after = paddingAfter;
        // A group can be placed without children, and then there is no first or last entry to
        // read.
        if (count > 0)
        {
            // Padding and the outermost margin overlap instead of adding up: padding 4 and margin
            // 6 move the first child in by 6.
            before = std::max(paddingBefore, values(*entries.GetItem(0)).marginBefore);
            after = std::max(paddingAfter, values(*entries.GetItem(count - 1)).marginAfter);
        }
        position += static_cast<float>(before);
        size -= static_cast<float>(after + before);
    }
    // There is one gap fewer than there are children. With no children the factor is -1, which has
    // no effect because the loop below does not run.
    const float available = size - group.spacing * static_cast<float>(count - 1);
    // The fraction applies to the children alike. With totals of 100 to 200 and 150 available, t
    // is 0.5 and a child ranging from 40 to 80 gets 60. Equal totals would divide by zero, so t
    // stays 0 and children take their minimum.
    float t = 0.0f;
    if (childMin != childMax)
        t = std::clamp((available - childMin) / (childMax - childMin), 0.0f, 1.0f);
    // Room beyond the summed maximum is split per unit of weight: 260 available, a maximum of 200
    // and a weight of 3 give 20 per unit, so a child of weight 2 grows by 40. Without stretching
    // children the room stays empty at the end.
    float extra = 0.0f;
    if (available > childMax && stretchChildren > 0)
        extra = (available - childMax) / static_cast<float>(stretchChildren);
    int32_t lastMargin = 0;
    bool first = true;
    for (const Ref<GUILayoutEntry>& child : entries)
    {
        const AxisValues v = values(*child);
        float w = v.min + (v.max - v.min) * t;
        // The first participant adds no margin, since its margin was already merged with the
        // padding or handed outside. Later ones add the larger of the two facing margins: 4
        // against 6 gives 6. A child that does not participate leaves lastMargin alone, so the
        // margins on either side of it still collapse.
        if (child->marginParticipates)
        {
            position += static_cast<float>(first ? 0 : std::max(lastMargin, v.marginBefore));
            lastMargin = v.marginAfter;
            first = false;
        }
        w += extra * static_cast<float>(v.stretch);
        // Rounding touches just the values handed to the child, while position advances by the
        // exact width. Rounding errors therefore do not add up: three children of 33.33 start at
        // 0, 33 and 67.
        place(*child, GUILayoutRound(position), GUILayoutRound(w));
        position += w + group.spacing;
    }
}

// The placement across a group's axis: each child spans the group less its
// margins (an empty-style group lends its own margins back) or the larger
// of margin and padding; a child that does not stretch keeps its range.
template <class Values, class Place>
void PlaceAcrossAxis(GUILayoutGroup& group, float position, float size, int32_t ownBefore, int32_t ownAfter, int32_t paddingBefore,
                     int32_t paddingAfter, Values values, Place place)
{
    const bool none = IsNoneStyle(group.m_Style.Get());
    // The span including the margins the group took over from its children; the empty-style branch
    // measures from this wider span.
    const float full = size + static_cast<float>(ownBefore + ownAfter);
    for (const Ref<GUILayoutEntry>& child : *group.entries)
    {
        const AxisValues v = values(*child);
        float x;
        float w;
        if (none)
        {
            // With position 10, size 100, own margins of 2 on both sides and child margins 4 and
            // 6, x is 10 - 2 + 4 = 12 and w is 104 - 10 = 94.
            x = position - static_cast<float>(ownBefore) + static_cast<float>(v.marginBefore);
            w = full - static_cast<float>(v.marginBefore + v.marginAfter);
        }
        else
        {
            // Chosen per child and per side: padding 5 on both sides with child margins 8 and 3
            // gives 8 and 5, so a group of 100 leaves the child 87.
            const int32_t left = std::max(v.marginBefore, paddingBefore);
            const int32_t right = std::max(v.marginAfter, paddingAfter);
            x = position + static_cast<float>(left);
            w = size - static_cast<float>(right) - static_cast<float>(left);
        }
        // A child with a stretch weight takes the full span, even beyond its maximum. For the
        // others the inner max keeps the bounds in order, because std::clamp is undefined when the
        // upper bound is below the lower one.
        if (v.stretch == 0)
            w = std::clamp(w, v.min, std::max(v.min, v.max));
        // Unlike the placement along the axis, these values are passed on unrounded.
        place(*child, x, w);
    }
}

// WidthValues and HeightValues are the one place where an axis is mapped to entry members, which
// lets the same two helpers serve both directions.
AxisValues WidthValues(GUILayoutEntry& e)
{
    return {e.minWidth, e.maxWidth, e.stretchWidth, e.get_marginLeft(), e.get_marginRight()};
}

AxisValues HeightValues(GUILayoutEntry& e)
{
    return {e.minHeight, e.maxHeight, e.stretchHeight, e.get_marginTop(), e.get_marginBottom()};
}
} // namespace

// Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
// 4. This differs from std::round, which moves halves away from zero.
float GUILayoutRound(float value)
{
    return std::nearbyint(value);
}

// ---- Options ----

void GUILayoutOption::Describe(managed::ClassBuilder<GUILayoutOption>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GUILayoutOption", kIMGUIModuleAssembly).Flags(kTypeSealed);
    d.Field("type", &GUILayoutOption::type, kFieldAssembly);
    d.Field("value", &GUILayoutOption::value, kFieldAssembly);
    d.Method<&GUILayoutOption::Construct>(".ctor", kMethodAssembly).Params({"type", "value"});
}
MANAGED_CLASS_DEFINE(GUILayoutOption)

Ref<GUILayoutOption> GUILayoutOption::Create(Type type, managed::Object* value)
{
    Ref<GUILayoutOption> option = managed::New<GUILayoutOption>();
    option->Construct(type, value);
    return option;
}

// Stores the pair without checking that the box fits the type; a mismatch would surface when
// ApplyOptions unboxes the value.
void GUILayoutOption::Construct(Type kind, managed::Object* boxed)
{
    type = kind;
    value = boxed;
}

// ---- Entries ----

void GUILayoutEntry::Describe(managed::ClassBuilder<GUILayoutEntry>& d)
{
    using namespace managed;
    // Marks the methods that GUILayoutGroup replaces. A subclass registers its override again
    // under the same name and parameter names, so a rename here has to be repeated there.
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine", "GUILayoutEntry", kIMGUIModuleAssembly);
    d.Field("minWidth", &GUILayoutEntry::minWidth, kFieldPublic);
    d.Field("maxWidth", &GUILayoutEntry::maxWidth, kFieldPublic);
    d.Field("minHeight", &GUILayoutEntry::minHeight, kFieldPublic);
    d.Field("maxHeight", &GUILayoutEntry::maxHeight, kFieldPublic);
    d.Field("rect", &GUILayoutEntry::rect, kFieldPublic);
    d.Field("stretchWidth", &GUILayoutEntry::stretchWidth, kFieldPublic);
    d.Field("stretchHeight", &GUILayoutEntry::stretchHeight, kFieldPublic);
    d.Field("marginParticipates", &GUILayoutEntry::marginParticipates, kFieldPublic);
    d.Field("m_Style", &GUILayoutEntry::m_Style, kFieldPrivate);
    // The static fields live in GUILayoutEntryStatics, whose own Describe lists them again with
    // the static flag. Names and access have to match in both places.
    d.StaticField("placeholderRect", &GUILayoutEntryStatics::placeholderRect, kFieldAssembly | kFieldInitOnly);
    d.StaticField("indent", &GUILayoutEntryStatics::indent, kFieldFamily);
    // Construct is overloaded, so the cast is needed to pick which member pointer is registered
    // under this constructor.
    d.Method<static_cast<void (GUILayoutEntry::*)(float, float, float, float, GUIStyle*)>(&GUILayoutEntry::Construct)>(".ctor",
                                                                                                                       kMethodPublic)
        .Params({"_minWidth", "_maxWidth", "_minHeight", "_maxHeight", "_style"});
    d.Method<static_cast<void (GUILayoutEntry::*)(float, float, float, float, GUIStyle*, GUILayoutOptions*)>(&GUILayoutEntry::Construct)>(
         ".ctor", kMethodPublic)
        .Params({"_minWidth", "_maxWidth", "_minHeight", "_maxHeight", "_style", "options"});
    d.Method<&GUILayoutEntry::get_style>("get_style", kMethodPublic);
    d.Method<&GUILayoutEntry::set_style>("set_style", kMethodPublic).Params({"value"});
    d.Method<&GUILayoutEntry::get_marginLeft>("get_marginLeft", kVirtual);
    d.Method<&GUILayoutEntry::get_marginRight>("get_marginRight", kVirtual);
    d.Method<&GUILayoutEntry::get_marginTop>("get_marginTop", kVirtual);
    d.Method<&GUILayoutEntry::get_marginBottom>("get_marginBottom", kVirtual);
    d.Method<&GUILayoutEntry::get_marginHorizontal>("get_marginHorizontal", kMethodPublic);
    d.Method<&GUILayoutEntry::get_marginVertical>("get_marginVertical", kMethodPublic);
    d.Method<&GUILayoutEntry::CalcWidth>("CalcWidth", kVirtual);
    d.Method<&GUILayoutEntry::CalcHeight>("CalcHeight", kVirtual);
    d.Method<&GUILayoutEntry::SetHorizontal>("SetHorizontal", kVirtual).Params({"x", "width"});
    d.Method<&GUILayoutEntry::SetVertical>("SetVertical", kVirtual).Params({"y", "height"});
    d.Method<&GUILayoutEntry::ApplyStyleSettings>("ApplyStyleSettings", kVirtual).Params({"style"});
    d.Method<&GUILayoutEntry::ApplyOptions>("ApplyOptions", kVirtual).Params({"options"});
}
MANAGED_CLASS_DEFINE(GUILayoutEntry)

void GUILayoutEntryStatics::Describe(managed::ClassBuilder<GUILayoutEntryStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GUILayoutEntry/Statics", kIMGUIModuleAssembly);
    d.Field("placeholderRect", &GUILayoutEntryStatics::placeholderRect, kFieldAssembly | kFieldStatic);
    d.Field("indent", &GUILayoutEntryStatics::indent, kFieldFamily | kFieldStatic);
}
MANAGED_CLASS_DEFINE(GUILayoutEntryStatics)

Ref<GUILayoutEntry> GUILayoutEntry::Create(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style)
{
    // Allocation and construction are separate steps. Until Construct has set a style, the margin
    // getters raise a null reference exception.
    Ref<GUILayoutEntry> entry = managed::New<GUILayoutEntry>();
    entry->Construct(minWidth, maxWidth, minHeight, maxHeight, style);
    return entry;
}

Ref<GUILayoutEntry> GUILayoutEntry::Create(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                                           GUILayoutOptions* options)
{
    Ref<GUILayoutEntry> entry = managed::New<GUILayoutEntry>();
    entry->Construct(minWidth, maxWidth, minHeight, maxHeight, style, options);
    return entry;
}

// A null style is replaced by the empty style here. The overload with options has no such
// fallback, so there a null style raises from ApplyStyleSettings.
void GUILayoutEntry::Construct(float minW, float maxW, float minH, float maxH, GUIStyle* style)
{
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    set_style(style != nullptr ? style : NoneStyle());
}

void GUILayoutEntry::Construct(float minW, float maxW, float minH, float maxH, GUIStyle* style, GUILayoutOptions* options)
{
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    // The style goes first because it overwrites both stretch values; the options come after it
    // and have the last word. In the reverse order a fixed width option could not keep a
    // stretching style from stretching.
    set_style(style);
    ApplyOptions(options);
}

// ApplyStyleSettings stores the style as well, so it can be called by itself, as GUIGridSizer does
// to switch to the button style.
void GUILayoutEntry::set_style(GUIStyle* value)
{
    m_Style = value;
    ApplyStyleSettings(value);
}

// The four margin getters read the style on each call, so a changed margin in the style shows up
// in the next layout pass.
int32_t GUILayoutEntry::get_marginLeft()
{
    return Offset(StyleOf(*this).get_margin()).get_left();
}

int32_t GUILayoutEntry::get_marginRight()
{
    return Offset(StyleOf(*this).get_margin()).get_right();
}

int32_t GUILayoutEntry::get_marginTop()
{
    return Offset(StyleOf(*this).get_margin()).get_top();
}

int32_t GUILayoutEntry::get_marginBottom()
{
    return Offset(StyleOf(*this).get_margin()).get_bottom();
}

void GUILayoutEntry::SetHorizontal(float x, float width)
{
    rect.set_x(x);
    rect.set_width(width);
}

void GUILayoutEntry::SetVertical(float y, float height)
{
    rect.set_y(y);
    rect.set_height(height);
}

// An axis stretches if the style asks for it and gives no fixed size, zero being "not fixed". The
// result is plain 0 or 1, so a larger weight set earlier by an option is lost when a style is
// applied again.
void GUILayoutEntry::ApplyStyleSettings(GUIStyle* style)
{
    if (style == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    stretchWidth = (style->get_fixedWidth() == 0.0f && style->get_stretchWidth()) ? 1 : 0;
    stretchHeight = (style->get_fixedHeight() == 0.0f && style->get_stretchHeight()) ? 1 : 0;
    m_Style = style;
}

// Options work in array order and later ones win. From 0 to 0, minimum 100 followed by maximum 60
// ends at 60 to 60, while the reverse order ends at 100 to 100. A null array means no options, but
// a null element raises.
void GUILayoutEntry::ApplyOptions(GUILayoutOptions* options)
{
    if (options == nullptr)
        return;
    for (int32_t i = 0; i < options->GetLength(); ++i)
    {
        GUILayoutOption* option = options->operator[](i).Get();
        if (option == nullptr)
            managed::RaiseNullReferenceException(nullptr);
        switch (option->type)
        {
        // Both bounds get the same value and the weight is cleared, so extra room is not given to
        // the entry unless a later stretch option sets the weight again.
        case OptionType::fixedWidth:
            minWidth = maxWidth = FloatValue(*option);
            stretchWidth = 0;
            break;
        case OptionType::fixedHeight:
            minHeight = maxHeight = FloatValue(*option);
            stretchHeight = 0;
            break;
        // A minimum pulls the maximum up with it but leaves stretching as it was, whereas a
        // maximum pulls the minimum down and switches stretching off.
        case OptionType::minWidth:
            minWidth = FloatValue(*option);
            if (maxWidth < minWidth)
                maxWidth = minWidth;
            break;
        case OptionType::maxWidth:
            maxWidth = FloatValue(*option);
            if (minWidth > maxWidth)
                minWidth = maxWidth;
            stretchWidth = 0;
            break;
        case OptionType::minHeight:
            minHeight = FloatValue(*option);
            if (maxHeight < minHeight)
                maxHeight = minHeight;
            break;
        case OptionType::maxHeight:
            maxHeight = FloatValue(*option);
            if (minHeight > maxHeight)
                minHeight = maxHeight;
            stretchHeight = 0;
            break;
        // The number is taken over as a weight, so 2 gets twice the extra room of 1, and 0 turns
        // stretching off.
        case OptionType::stretchWidth:
            stretchWidth = IntValue(*option);
            break;
        case OptionType::stretchHeight:
            stretchHeight = IntValue(*option);
            break;
        // Types without a case have no effect on a single entry. Spacing is one of them:
        // GUILayoutGroup reads it in its own override.
        default:
            break;
        }
    }
    // Covers bounds that were out of order before the options came: 50 to 20 becomes 50 to 50. A
    // maximum of zero is left alone because it means "not given" and is measured later.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

Rect GUILayoutEntry::get_placeholderRect()
{
    return EntryStatics().placeholderRect;
}

// Gives one line such as "button GUILayoutEntry 5-25, 0-18   -   W: 20-40+, H: 18-18", with rect
// shown as start and end and a plus for a stretching axis. GetClass supplies the real class name,
// so subclasses need no version of their own.
Ref<managed::String> GUILayoutEntry::ToString()
{
    // A negative indent would turn into a huge size_t, so it is held at zero first.
    std::string text(static_cast<size_t>(std::max(0, EntryStatics().indent)), ' ');
    if (m_Style)
        text += managed::String::ToUTF8(m_Style->get_name().Get()).c_str();
    else
        text += kGUITextLayoutNoStyle;
    text += " ";
    text += GetClass()->GetName();
    text.append(" ").append(Number(rect.get_x())).append("-").append(Number(rect.get_x() + rect.get_width()));
    text.append(", ").append(Number(rect.get_y())).append("-").append(Number(rect.get_y() + rect.get_height()));
    text += "   -   W: " + Number(minWidth) + "-" + Number(maxWidth) + (stretchWidth != 0 ? "+" : "");
    text += ", H: " + Number(minHeight) + "-" + Number(maxHeight) + (stretchHeight != 0 ? "+" : "");
    return managed::String::Create(text);
}

// ---- Groups ----

void GUILayoutGroup::Describe(managed::ClassBuilder<GUILayoutGroup>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine", "GUILayoutGroup", kIMGUIModuleAssembly);
    d.Field("entries", &GUILayoutGroup::entries, kFieldPublic);
    d.Field("isVertical", &GUILayoutGroup::isVertical, kFieldPublic);
    d.Field("resetCoords", &GUILayoutGroup::resetCoords, kFieldPublic);
    d.Field("spacing", &GUILayoutGroup::spacing, kFieldPublic);
    d.Field("windowID", &GUILayoutGroup::windowID, kFieldPublic);
    d.Field("cursor", &GUILayoutGroup::cursor, kFieldAssembly);
    d.Field("stretchChildrenX", &GUILayoutGroup::stretchChildrenX, kFieldFamily);
    d.Field("stretchChildrenY", &GUILayoutGroup::stretchChildrenY, kFieldFamily);
    d.Field("heightOptionGiven", &GUILayoutGroup::heightOptionGiven, kFieldFamily);
    d.Field("widthOptionGiven", &GUILayoutGroup::widthOptionGiven, kFieldFamily);
    d.Field("childMinWidth", &GUILayoutGroup::childMinWidth, kFieldFamily);
    d.Field("childMaxWidth", &GUILayoutGroup::childMaxWidth, kFieldFamily);
    d.Field("childMinHeight", &GUILayoutGroup::childMinHeight, kFieldFamily);
    d.Field("childMaxHeight", &GUILayoutGroup::childMaxHeight, kFieldFamily);
    d.Field("ownMarginLeft", &GUILayoutGroup::ownMarginLeft, kFieldFamily);
    d.Field("ownMarginRight", &GUILayoutGroup::ownMarginRight, kFieldFamily);
    d.Field("ownMarginTop", &GUILayoutGroup::ownMarginTop, kFieldFamily);
    d.Field("ownMarginBottom", &GUILayoutGroup::ownMarginBottom, kFieldFamily);
    d.Method<&GUILayoutGroup::Construct>(".ctor", kMethodPublic);
    d.Method<&GUILayoutGroup::get_marginLeft>("get_marginLeft", kVirtual);
    d.Method<&GUILayoutGroup::get_marginRight>("get_marginRight", kVirtual);
    d.Method<&GUILayoutGroup::get_marginTop>("get_marginTop", kVirtual);
    d.Method<&GUILayoutGroup::get_marginBottom>("get_marginBottom", kVirtual);
    d.Method<&GUILayoutGroup::CalcWidth>("CalcWidth", kVirtual);
    d.Method<&GUILayoutGroup::CalcHeight>("CalcHeight", kVirtual);
    d.Method<&GUILayoutGroup::SetHorizontal>("SetHorizontal", kVirtual).Params({"x", "width"});
    d.Method<&GUILayoutGroup::SetVertical>("SetVertical", kVirtual).Params({"y", "height"});
    d.Method<&GUILayoutGroup::ApplyStyleSettings>("ApplyStyleSettings", kVirtual).Params({"style"});
    d.Method<&GUILayoutGroup::ApplyOptions>("ApplyOptions", kVirtual).Params({"options"});
    d.Method<&GUILayoutGroup::Add>("Add", kMethodPublic).Params({"e"});
    d.Method<&GUILayoutGroup::GetNext>("GetNext", kMethodPublic);
    d.Method<&GUILayoutGroup::ResetCursor>("ResetCursor", kMethodPublic);
}
MANAGED_CLASS_DEFINE(GUILayoutGroup)

Ref<GUILayoutGroup> GUILayoutGroup::Create()
{
    Ref<GUILayoutGroup> group = managed::New<GUILayoutGroup>();
    group->Construct();
    return group;
}

void GUILayoutGroup::Construct()
{
    // The list has to exist before other methods touch the group, since they dereference entries
    // without a check. The zero sizes below leave both axes to be measured from the children.
    entries = managed::New<managed::Collections::Generic::List<Ref<GUILayoutEntry>>>();
    GUILayoutEntry::Construct(0.0f, 0.0f, 0.0f, 0.0f, NoneStyle());
}

void GUILayoutGroup::ApplyStyleSettings(GUIStyle* style)
{
    // The base call comes first because it raises on a null style, which is dereferenced right
    // after. The margins are then copied into fields of the group, since CalcWidth and CalcHeight
    // may replace them with those of the children.
    GUILayoutEntry::ApplyStyleSettings(style);
    RectOffset& margin = Offset(style->get_margin());
    ownMarginLeft = margin.get_left();
    ownMarginRight = margin.get_right();
    ownMarginTop = margin.get_top();
    ownMarginBottom = margin.get_bottom();
}

void GUILayoutGroup::ApplyOptions(GUILayoutOptions* options)
{
    if (options == nullptr)
        return;
    // The base handles sizes and stretching and raises on a null element, which is why the second
    // walk below dereferences the elements unchecked.
    GUILayoutEntry::ApplyOptions(options);
    for (int32_t i = 0; i < options->GetLength(); ++i)
    {
        const GUILayoutOption& option = *options->operator[](i);
        switch (option.type)
        {
        case OptionType::fixedWidth:
        case OptionType::minWidth:
        case OptionType::maxWidth:
            widthOptionGiven = true;
            break;
        case OptionType::fixedHeight:
        case OptionType::minHeight:
        case OptionType::maxHeight:
            heightOptionGiven = true;
            break;
        case OptionType::spacing:
            // Spacing arrives as a boxed integer although the field is a float.
            spacing = static_cast<float>(IntValue(option));
            break;
        default:
            break;
        }
    }
}

// The order of the calls is the layout order, and also the order in which GetNext returns the
// entries.
void GUILayoutGroup::Add(GUILayoutEntry* entry)
{
    entries->Add(Ref<GUILayoutEntry>(entry));
}

// Hands out one entry per call and moves the cursor on success. Callers must therefore ask for
// entries in the order they were added, and no more often than there are entries.
Ref<GUILayoutEntry> GUILayoutGroup::GetNext()
{
    if (cursor < entries->GetCount())
        return entries->GetItem(cursor++);
    // From here on the text for the exception is built; the event type is included to show in
    // which phase the calls went out of step.
    Ref<Event> current = Event::get_current();
    const char* typeName = nullptr;
    std::string typeText;
    if (current)
    {
        const EventType raw = current->get_rawType();
        typeName = GetEventTypeName(raw);
        // An event type without a name is reported by its number.
        typeText = typeName != nullptr ? typeName : std::to_string(static_cast<int32_t>(raw));
    }
    else
    {
        typeText = kGUITextSkinNoEvent;
    }
    // With three entries, a fourth call reports cursor 3 and count 3, because the failed call does
    // not move the cursor.
    std::string message = kGUITextLayoutGetNext1 + std::to_string(cursor) + kGUITextLayoutGetNext2 + std::to_string(entries->GetCount()) +
                          kGUITextLayoutGetNext3 + typeText;
    managed::RaiseArgumentException(message.c_str());
}

// Fills the width bounds, the stretch weight and the child totals that SetHorizontal depends on. A
// child's own CalcWidth has to run before its widths are read, which makes the measuring go from
// the leaves up.
void GUILayoutGroup::CalcWidth()
{
    auto& children = *entries;
    GUIStyle& style = StyleOf(*this);
    RectOffset& padding = Offset(style.get_padding());
    // Without children the group is as wide as its padding: 4 on the left and 6 on the right give
    // 10 for both bounds.
    if (children.GetCount() == 0)
    {
        maxWidth = minWidth = static_cast<float>(padding.get_horizontal());
        return;
    }
    int32_t left = 0;
    int32_t right = 0;
    // The totals are rebuilt from zero, so measuring again after entries were added does not count
    // earlier children twice.
    childMinWidth = 0.0f;
    childMaxWidth = 0.0f;
    stretchChildrenX = 0;
    bool first = true;
    if (isVertical)
    {
        // Widths lie across a vertical group, so the widest child including its margins decides.
        // The smallest left and right margins are collected as the part shared by the
        // participating children.
        for (const Ref<GUILayoutEntry>& child : children)
        {
            child->CalcWidth();
            if (child->marginParticipates)
            {
                if (first)
                {
                    left = child->get_marginLeft();
                    right = child->get_marginRight();
                    first = false;
                }
                else
                {
                    left = std::min(child->get_marginLeft(), left);
                    right = std::min(child->get_marginRight(), right);
                }
                const float margins = static_cast<float>(child->get_marginLeft() + child->get_marginRight());
                childMinWidth = std::max(child->minWidth + margins, childMinWidth);
                childMaxWidth = std::max(child->maxWidth + margins, childMaxWidth);
            }
            stretchChildrenX += child->stretchWidth;
        }
        // The shared margins are taken out again because they are counted later as padding or as
        // the group's own margins. Widths 50 with margins 4 and 4, and 60 with margins 2 and 6,
        // give 68 less 2 and 4, which is 62.
        childMinWidth -= static_cast<float>(left + right);
        childMaxWidth -= static_cast<float>(left + right);
    }
    else
    {
        int32_t lastMargin = 0;
        for (const Ref<GUILayoutEntry>& child : children)
        {
            child->CalcWidth();
            if (child->marginParticipates)
            {
                // Uses the same collapsing rule as DistributeAlongAxis; the two must stay in step,
                // or the measured total would not match the placed children.
                const int32_t margin = first ? 0 : std::max(lastMargin, child->get_marginLeft());
                childMinWidth += child->minWidth + spacing + static_cast<float>(margin);
                childMaxWidth += child->maxWidth + spacing + static_cast<float>(margin);
                lastMargin = child->get_marginRight();
                first = false;
            }
            else
            {
                // A child outside the margin handling adds its bare width, without margin or
                // spacing.
                childMinWidth += child->minWidth;
                childMaxWidth += child->maxWidth;
            }
            // This sum is the divisor when extra room is shared, so non-participating children
            // count here too.
            stretchChildrenX += child->stretchWidth;
        }
        // The loop added a spacing after each participating child, one more than there are gaps:
        // three children of 20 with spacing 5 come to 75, less 5 is 70.
        childMinWidth -= spacing;
        childMaxWidth -= spacing;
        left = children.GetItem(0)->get_marginLeft();
        right = lastMargin;
    }
    float leftPadding;
    float rightPadding;
    if (IsNoneStyle(&style) && !heightOptionGiven)
    {
        // The children's outer margins become the group's own, so they can collapse with whatever
        // stands next to the group. Counting them as padding as well would apply them twice.
        ownMarginLeft = left;
        ownMarginRight = right;
        leftPadding = 0.0f;
        rightPadding = 0.0f;
    }
    else
    {
        // The larger of padding and child margin counts, matching what the placement helpers use.
        leftPadding = static_cast<float>(std::max(padding.get_left(), left));
        rightPadding = static_cast<float>(std::max(padding.get_right(), right));
    }
    // A minimum given by an option works as a floor: with 100 given and 90 needed the group stays
    // at 100, and with 120 needed it grows.
    minWidth = std::max(minWidth, childMinWidth + leftPadding + rightPadding);
    // A zero maximum means none was given, so the children decide both the maximum and the
    // stretching. With a maximum already in place the group does not stretch.
    if (maxWidth == 0.0f)
    {
        stretchWidth += stretchChildrenX + (style.get_stretchWidth() ? 1 : 0);
        maxWidth = childMaxWidth + leftPadding + rightPadding;
    }
    else
    {
        stretchWidth = 0;
    }
    maxWidth = std::max(maxWidth, minWidth);
    // Comes last because a fixed width in the style overrides the measured and the given bounds.
    if (style.get_fixedWidth() != 0.0f)
    {
        maxWidth = minWidth = style.get_fixedWidth();
        stretchWidth = 0;
    }
}

// Needs the totals from CalcWidth. Placing a child group calls its own SetHorizontal in turn,
// which carries the widths down the tree.
void GUILayoutGroup::SetHorizontal(float x, float width)
{
    GUILayoutEntry::SetHorizontal(x, width);
    // The rect above has kept the real x; with resetCoords just the children count from zero,
    // inside the group's own coordinate space.
    if (resetCoords)
        x = 0.0f;
    RectOffset& padding = Offset(StyleOf(*this).get_padding());
    const auto placeX = [](GUILayoutEntry& child, float at, float size) { child.SetHorizontal(at, size); };
    if (isVertical)
        PlaceAcrossAxis(*this, x, width, get_marginLeft(), get_marginRight(), padding.get_left(), padding.get_right(), WidthValues, placeX);
    else
        DistributeAlongAxis(*this, x, width, childMinWidth, childMaxWidth, stretchChildrenX, padding.get_left(), padding.get_right(),
                            WidthValues, placeX);
}

// Must follow SetHorizontal, as wrapped text reads its final width. The steps mirror CalcWidth
// with the axes exchanged, so here a vertical group sums up its children and a horizontal one
// takes the largest.
void GUILayoutGroup::CalcHeight()
{
    auto& children = *entries;
    GUIStyle& style = StyleOf(*this);
    RectOffset& padding = Offset(style.get_padding());
    if (children.GetCount() == 0)
    {
        maxHeight = minHeight = static_cast<float>(padding.get_vertical());
        return;
    }
    int32_t top = 0;
    int32_t bottom = 0;
    childMinHeight = 0.0f;
    childMaxHeight = 0.0f;
    stretchChildrenY = 0;
    bool first = true;
    if (isVertical)
    {
        // The margin below the previous participating child; it collapses with the top margin of
        // the next one.
        int32_t lastMargin = 0;
        for (const Ref<GUILayoutEntry>& child : children)
        {
            child->CalcHeight();
            if (child->marginParticipates)
            {
                const int32_t margin = first ? 0 : std::max(lastMargin, child->get_marginTop());
                childMinHeight += child->minHeight + spacing + static_cast<float>(margin);
                childMaxHeight += child->maxHeight + spacing + static_cast<float>(margin);
                lastMargin = child->get_marginBottom();
                first = false;
            }
            else
            {
                childMinHeight += child->minHeight;
                childMaxHeight += child->maxHeight;
            }
            stretchChildrenY += child->stretchHeight;
        }
        childMinHeight -= spacing;
        childMaxHeight -= spacing;
        top = children.GetItem(0)->get_marginTop();
        bottom = lastMargin;
    }
    else
    {
        for (const Ref<GUILayoutEntry>& child : children)
        {
            child->CalcHeight();
            if (child->marginParticipates)
            {
                if (first)
                {
                    top = child->get_marginTop();
                    bottom = child->get_marginBottom();
                    first = false;
                }
                else
                {
                    top = std::min(child->get_marginTop(), top);
                    bottom = std::min(child->get_marginBottom(), bottom);
                }
                // Unlike the across case in CalcWidth, heights are compared without margins: a
                // child of 20 with margins 4 and 4 counts as 20. The smallest margins are kept
                // separately in top and bottom.
                childMinHeight = std::max(child->minHeight, childMinHeight);
                childMaxHeight = std::max(child->maxHeight, childMaxHeight);
            }
            stretchChildrenY += child->stretchHeight;
        }
    }
    float topPadding;
    float bottomPadding;
    if (IsNoneStyle(&style) && !widthOptionGiven)
    {
        ownMarginTop = top;
        ownMarginBottom = bottom;
        topPadding = 0.0f;
        bottomPadding = 0.0f;
    }
    else
    {
        topPadding = static_cast<float>(std::max(padding.get_top(), top));
        bottomPadding = static_cast<float>(std::max(padding.get_bottom(), bottom));
    }
    // Same rules as for widths: a given minimum is a floor, a zero maximum is measured, and a
    // fixed height in the style wins over both.
    minHeight = std::max(minHeight, childMinHeight + topPadding + bottomPadding);
    if (maxHeight == 0.0f)
    {
        stretchHeight += stretchChildrenY + (style.get_stretchHeight() ? 1 : 0);
        maxHeight = childMaxHeight + topPadding + bottomPadding;
    }
    else
    {
        stretchHeight = 0;
    }
    maxHeight = std::max(maxHeight, minHeight);
    if (style.get_fixedHeight() != 0.0f)
    {
        maxHeight = minHeight = style.get_fixedHeight();
        stretchHeight = 0;
    }
}

void GUILayoutGroup::SetVertical(float y, float height)
{
    GUILayoutEntry::SetVertical(y, height);
    // An empty group stores its rect and has nothing further to place.
    if (entries->GetCount() == 0)
        return;
    if (resetCoords)
        y = 0.0f;
    RectOffset& padding = Offset(StyleOf(*this).get_padding());
    const auto placeY = [](GUILayoutEntry& child, float at, float size) { child.SetVertical(at, size); };
    if (isVertical)
        DistributeAlongAxis(*this, y, height, childMinHeight, childMaxHeight, stretchChildrenY, padding.get_top(), padding.get_bottom(),
                            HeightValues, placeY);
    else
        PlaceAcrossAxis(*this, y, height, get_marginTop(), get_marginBottom(), padding.get_top(), padding.get_bottom(), HeightValues,
                        placeY);
}

Ref<managed::String> GUILayoutGroup::ToString()
{
    GUILayoutEntryStatics& statics = EntryStatics();
    // Built before the indent grows, so the closing brace lines up with the group's own line while
    // the children sit four spaces further in.
    const std::string pad(static_cast<size_t>(std::max(0, statics.indent)), ' ');
    // Named with its class to get the single-line form; a plain ToString call would come back to
    // this method.
    std::string text = managed::String::ToUTF8(GUILayoutEntry::ToString().Get()).c_str();
    text += " children min height " + Number(childMinHeight) + " {\n";
    statics.indent += 4;
    for (const Ref<GUILayoutEntry>& child : *entries)
    {
        text += managed::String::ToUTF8(child->ToString().Get()).c_str();
        text += "\n";
    }
    text += pad + "}";
    // Takes back the step added above. The indent is shared, so leaving it raised would shift
    // later output.
    statics.indent -= 4;
    return managed::String::Create(text);
}

// ---- Scroll groups ----

void GUIScrollGroup::Describe(managed::ClassBuilder<GUIScrollGroup>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine", "GUIScrollGroup", kIMGUIModuleAssembly).Flags(kTypeSealed);
    d.Field("calcMinWidth", &GUIScrollGroup::calcMinWidth, kFieldPublic);
    d.Field("calcMaxWidth", &GUIScrollGroup::calcMaxWidth, kFieldPublic);
    d.Field("calcMinHeight", &GUIScrollGroup::calcMinHeight, kFieldPublic);
    d.Field("calcMaxHeight", &GUIScrollGroup::calcMaxHeight, kFieldPublic);
    d.Field("clientWidth", &GUIScrollGroup::clientWidth, kFieldPublic);
    d.Field("clientHeight", &GUIScrollGroup::clientHeight, kFieldPublic);
    d.Field("allowHorizontalScroll", &GUIScrollGroup::allowHorizontalScroll, kFieldPublic);
    d.Field("allowVerticalScroll", &GUIScrollGroup::allowVerticalScroll, kFieldPublic);
    d.Field("needsHorizontalScrollbar", &GUIScrollGroup::needsHorizontalScrollbar, kFieldPublic);
    d.Field("needsVerticalScrollbar", &GUIScrollGroup::needsVerticalScrollbar, kFieldPublic);
    d.Field("horizontalScrollbar", &GUIScrollGroup::horizontalScrollbar, kFieldPublic);
    d.Field("verticalScrollbar", &GUIScrollGroup::verticalScrollbar, kFieldPublic);
    d.Method<&GUIScrollGroup::Construct>(".ctor", kMethodPublic);
    d.Method<&GUIScrollGroup::CalcWidth>("CalcWidth", kVirtual);
    d.Method<&GUIScrollGroup::SetHorizontal>("SetHorizontal", kVirtual).Params({"x", "width"});
    d.Method<&GUIScrollGroup::CalcHeight>("CalcHeight", kVirtual);
    d.Method<&GUIScrollGroup::SetVertical>("SetVertical", kVirtual).Params({"y", "height"});
}
MANAGED_CLASS_DEFINE(GUIScrollGroup)

Ref<GUIScrollGroup> GUIScrollGroup::Create()
{
    Ref<GUIScrollGroup> group = managed::New<GUIScrollGroup>();
    group->Construct();
    return group;
}

void GUIScrollGroup::Construct()
{
    GUILayoutGroup::Construct();
}

namespace
{
// The most that a scrolling axis asks for when no minimum was given: content needing 300 reports
// 32, while content needing 20 still reports 20.
constexpr float kScrollViewMinimum = 32.0f;

// The bar styles have to be assigned before a layout that needs a bar; otherwise this raises.
GUIStyle& ScrollbarStyle(const Ref<GUIStyle>& style)
{
    if (!style)
        managed::RaiseNullReferenceException(nullptr);
    return *style;
}
} // namespace

// Separates the size of the content from that of the view. With a given minimum of 100 and content
// needing 400, calcMinWidth becomes 400 and minWidth goes back to 100.
void GUIScrollGroup::CalcWidth()
{
    const float rememberedMin = minWidth;
    const float rememberedMax = maxWidth;
    if (allowHorizontalScroll)
    {
        // Clearing the bounds makes the group measure its children alone, with given sizes set
        // aside until the content size is stored.
        minWidth = 0.0f;
        maxWidth = 0.0f;
    }
    GUILayoutGroup::CalcWidth();
    calcMinWidth = minWidth;
    calcMaxWidth = maxWidth;
    if (allowHorizontalScroll)
    {
        if (rememberedMin != 0.0f)
            minWidth = rememberedMin;
        else if (minWidth > kScrollViewMinimum)
            minWidth = kScrollViewMinimum;
        // A given maximum is put back and ends stretching, which the group's measuring may have
        // switched on while the maximum was zero.
        if (rememberedMax != 0.0f)
        {
            maxWidth = rememberedMax;
            stretchWidth = 0;
        }
    }
}

// Decides whether a horizontal bar is needed, and CalcHeight and SetVertical rely on that result.
// The vertical bar's flag is taken as it stands on entry.
void GUIScrollGroup::SetHorizontal(float x, float width)
{
    float client = width;
    if (needsVerticalScrollbar)
    {
        GUIStyle& bar = ScrollbarStyle(verticalScrollbar);
        // The bar and its left margin reduce the room for content: a width of 200 with a bar of 15
        // and margin 1 leaves 184.
        client -= bar.get_fixedWidth() + static_cast<float>(Offset(bar.get_margin()).get_left());
    }
    if (allowHorizontalScroll && client < calcMinWidth)
    {
        needsHorizontalScrollbar = true;
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
        // Content that does not fit is laid out at its own minimum and scrolled. The base call
        // writes that width into rect, so the next line restores the width of the view.
        GUILayoutGroup::SetHorizontal(x, calcMinWidth);
        rect.set_width(width);
        clientWidth = calcMinWidth;
    }
    else
    {
        needsHorizontalScrollbar = false;
        if (allowHorizontalScroll)
        {
            minWidth = calcMinWidth;
            maxWidth = calcMaxWidth;
        }
        GUILayoutGroup::SetHorizontal(x, client);
        rect.set_width(width);
        clientWidth = client;
    }
}

void GUIScrollGroup::CalcHeight()
{
    const float rememberedMin = minHeight;
    const float rememberedMax = maxHeight;
    if (allowVerticalScroll)
    {
        minHeight = 0.0f;
        maxHeight = 0.0f;
    }
    GUILayoutGroup::CalcHeight();
    // Stored before the bar is added, so calcMinHeight describes the content alone: content of 100
    // with a bar of 15 and margin 1 gives calcMinHeight 100 and minHeight 116.
    calcMinHeight = minHeight;
    calcMaxHeight = maxHeight;
    if (needsHorizontalScrollbar)
    {
        GUIStyle& bar = ScrollbarStyle(horizontalScrollbar);
        const float barHeight = bar.get_fixedHeight() + static_cast<float>(Offset(bar.get_margin()).get_top());
        minHeight += barHeight;
        maxHeight += barHeight;
    }
    if (allowVerticalScroll)
    {
        // The bar height added above is replaced when a minimum was given, and is otherwise
        // subject to the cap for scrolling axes.
        if (rememberedMin != 0.0f)
            minHeight = rememberedMin;
        else if (minHeight > kScrollViewMinimum)
            minHeight = kScrollViewMinimum;
        if (rememberedMax != 0.0f)
        {
            maxHeight = rememberedMax;
            stretchHeight = 0;
        }
    }
}

void GUIScrollGroup::SetVertical(float y, float height)
{
    float client = height;
    if (needsHorizontalScrollbar)
    {
        GUIStyle& bar = ScrollbarStyle(horizontalScrollbar);
        client -= bar.get_fixedHeight() + static_cast<float>(Offset(bar.get_margin()).get_top());
    }
    // The content is taller than the room left beside a horizontal bar, so it is laid out at full
    // height and scrolled.
    if (allowVerticalScroll && client < calcMinHeight)
    {
        if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
        {
            // The content is measured again beside a vertical bar: wrapped
            // content may grow taller when it gets narrower.
            GUIStyle& bar = ScrollbarStyle(verticalScrollbar);
            clientWidth = rect.get_width() - bar.get_fixedWidth() - static_cast<float>(Offset(bar.get_margin()).get_left());
            // Content is not squeezed below its measured minimum width.
            if (clientWidth < calcMinWidth)
                clientWidth = calcMinWidth;
            // SetHorizontal stores the narrower width in rect, and CalcHeight needs it there to
            // wrap the text. The outer width is put back after both calls. With 200 outside and a
            // bar taking 16, the content is measured at 184 and rect ends at 200 again.
            const float outerWidth = rect.get_width();
            SetHorizontal(rect.get_x(), clientWidth);
            CalcHeight();
            rect.set_width(outerWidth);
        }
        // The content's bounds stand in for the view's just while the children are placed; the
        // view's own bounds are restored afterwards. calcMinHeight is read at this point because
        // the repeated CalcHeight may have changed it.
        const float savedMin = minHeight;
        const float savedMax = maxHeight;
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
        GUILayoutGroup::SetVertical(y, calcMinHeight);
        minHeight = savedMin;
        maxHeight = savedMax;
        // The base call left the content height in rect; the view keeps the height it was given,
        // and clientHeight holds the content's.
        rect.set_height(height);
        clientHeight = calcMinHeight;
    }
    else
    {
        if (allowVerticalScroll)
        {
            minHeight = calcMinHeight;
            maxHeight = calcMaxHeight;
        }
        GUILayoutGroup::SetVertical(y, client);
        rect.set_height(height);
        clientHeight = client;
    }
}

// ---- Grids ----

void GUIGridSizer::Describe(managed::ClassBuilder<GUIGridSizer>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GUIGridSizer", kIMGUIModuleAssembly).Flags(kTypeSealed);
    d.Field("count", &GUIGridSizer::count, kFieldPrivate);
    d.Field("xCount", &GUIGridSizer::xCount, kFieldPrivate);
    d.Field("minButtonWidth", &GUIGridSizer::minButtonWidth, kFieldPrivate);
    d.Field("maxButtonWidth", &GUIGridSizer::maxButtonWidth, kFieldPrivate);
    d.Field("minButtonHeight", &GUIGridSizer::minButtonHeight, kFieldPrivate);
    d.Field("maxButtonHeight", &GUIGridSizer::maxButtonHeight, kFieldPrivate);
    // The constructor and get_rows are registered as private, and GetRect is the public way in.
    d.Method<&GUIGridSizer::Construct>(".ctor", kMethodPrivate).Params({"contents", "xCount", "buttonStyle", "options"});
    d.Method<&GUIGridSizer::GetRect>("GetRect", kMethodPublic | kMethodStatic).Params({"contents", "xCount", "style", "options"});
    d.Method<&GUIGridSizer::get_rows>("get_rows", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(GUIGridSizer)

Ref<GUIGridSizer> GUIGridSizer::Create(managed::Array<Ref<GUIContent>>* contents, int32_t columns, GUIStyle* buttonStyle,
                                       GUILayoutOptions* options)
{
    Ref<GUIGridSizer> sizer = managed::New<GUIGridSizer>();
    sizer->Construct(contents, columns, buttonStyle, options);
    return sizer;
}

// Rounds up so that a partly filled last row counts: 7 buttons in 3 columns make 3 rows, 6 make 2.
// The first check also prevents a division by zero.
int32_t GUIGridSizer::get_rows() const
{
    if (xCount < 1)
        return 0;
    return count / xCount + (count % xCount != 0 ? 1 : 0);
}

void GUIGridSizer::Construct(managed::Array<Ref<GUIContent>>* contents, int32_t columns, GUIStyle* buttonStyle, GUILayoutOptions* options)
{
    GUILayoutEntry::Construct(0.0f, 0.0f, 0.0f, 0.0f, NoneStyle());
    if (contents == nullptr || buttonStyle == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    count = contents->GetLength();
    xCount = columns;
    // Replaces the empty style and its stretch values by those of the button style. The options
    // follow, so that they can override them.
    ApplyStyleSettings(buttonStyle);
    ApplyOptions(options);
    // Fewer than one column makes no grid (the selection grid draws none):
    // the size is what the options fixed.
    if (xCount < 1 || count == 0)
        return;
    RectOffset& margin = Offset(buttonStyle->get_margin());
    const int32_t rows = get_rows();
    // Neighbouring buttons share the larger of the two margins: margins 4 and 6 with three columns
    // give two gaps of 6, so 12.
    const float horizontalSpacing = static_cast<float>(std::max(margin.get_left(), margin.get_right()) * (xCount - 1));
    const float verticalSpacing = static_cast<float>(std::max(margin.get_top(), margin.get_bottom()) * (rows - 1));
    // A button size of -1 means "not known yet". Sizes are settled in order of rank: a fixed size
    // in the style, then the options, then the measured contents. Later steps fill just what is
    // still -1.
    if (buttonStyle->get_fixedWidth() != 0.0f)
        minButtonWidth = maxButtonWidth = buttonStyle->get_fixedWidth();
    if (buttonStyle->get_fixedHeight() != 0.0f)
        minButtonHeight = maxButtonHeight = buttonStyle->get_fixedHeight();
    // Divides the given total among the columns after the gaps are removed: 312 with 12 of spacing
    // and three columns gives 100 per button.
    if (minButtonWidth == -1.0f && minWidth != 0.0f)
        minButtonWidth = (minWidth - horizontalSpacing) / static_cast<float>(xCount);
    if (maxButtonWidth == -1.0f && maxWidth != 0.0f)
        maxButtonWidth = (maxWidth - horizontalSpacing) / static_cast<float>(xCount);
    if (minButtonHeight == -1.0f && minHeight != 0.0f)
        minButtonHeight = (minHeight - verticalSpacing) / static_cast<float>(rows);
    if (maxButtonHeight == -1.0f && maxHeight != 0.0f)
        maxButtonHeight = (maxHeight - verticalSpacing) / static_cast<float>(rows);
    // Measuring the contents is skipped when style and options have settled the four values.
    if (minButtonHeight == -1.0f || maxButtonHeight == -1.0f || minButtonWidth == -1.0f || maxButtonWidth == -1.0f)
    {
        float largestWidth = 0.0f;
        float largestHeight = 0.0f;
        for (int32_t i = 0; i < contents->GetLength(); ++i)
        {
            const Vector2 size = buttonStyle->CalcSize(contents->operator[](i).Get());
            // The largest width and the largest height may come from different contents; together
            // they form the cell that fits them all.
            largestWidth = std::max(largestWidth, size.x);
            largestHeight = std::max(largestHeight, size.y);
        }
        // A minimum taken from the contents may not exceed a known maximum, and below, a maximum
        // taken from the contents may not fall under the minimum.
        if (minButtonWidth == -1.0f)
            minButtonWidth = maxButtonWidth != -1.0f ? std::min(largestWidth, maxButtonWidth) : largestWidth;
        if (maxButtonWidth == -1.0f)
            maxButtonWidth = minButtonWidth != -1.0f ? std::max(largestWidth, minButtonWidth) : largestWidth;
        if (minButtonHeight == -1.0f)
            minButtonHeight = maxButtonHeight != -1.0f ? std::min(largestHeight, maxButtonHeight) : largestHeight;
        if (maxButtonHeight == -1.0f)
            maxButtonHeight = minButtonHeight != -1.0f ? std::max(maxHeight, minButtonHeight) : maxHeight;
    }
    // Turns the button size back into a total for the grid, reversing the division above: three
    // buttons of 100 and 12 of spacing make 312.
    minWidth = minButtonWidth * static_cast<float>(xCount) + horizontalSpacing;
    maxWidth = maxButtonWidth * static_cast<float>(xCount) + horizontalSpacing;
    minHeight = minButtonHeight * static_cast<float>(rows) + verticalSpacing;
    maxHeight = maxButtonHeight * static_cast<float>(rows) + verticalSpacing;
}

// ---- Word-wrapped text ----

void GUIWordWrapSizer::Describe(managed::ClassBuilder<GUIWordWrapSizer>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine", "GUIWordWrapSizer", kIMGUIModuleAssembly).Flags(kTypeSealed);
    d.Field("content", &GUIWordWrapSizer::content, kFieldPrivate | kFieldInitOnly);
    d.Field("forcedMinHeight", &GUIWordWrapSizer::forcedMinHeight, kFieldPrivate | kFieldInitOnly);
    d.Field("forcedMaxHeight", &GUIWordWrapSizer::forcedMaxHeight, kFieldPrivate | kFieldInitOnly);
    d.Method<&GUIWordWrapSizer::Construct>(".ctor", kMethodPublic).Params({"style", "content", "options"});
    d.Method<&GUIWordWrapSizer::CalcWidth>("CalcWidth", kVirtual);
    d.Method<&GUIWordWrapSizer::CalcHeight>("CalcHeight", kVirtual);
}
MANAGED_CLASS_DEFINE(GUIWordWrapSizer)

Ref<GUIWordWrapSizer> GUIWordWrapSizer::Create(GUIStyle* style, GUIContent* source, GUILayoutOptions* options)
{
    Ref<GUIWordWrapSizer> sizer = managed::New<GUIWordWrapSizer>();
    sizer->Construct(style, source, options);
    return sizer;
}

void GUIWordWrapSizer::Construct(GUIStyle* style, GUIContent* source, GUILayoutOptions* options)
{
    GUILayoutEntry::Construct(0.0f, 0.0f, 0.0f, 0.0f, style);
    content = GUIContent::Create(source);
    ApplyOptions(options);
    // Saved after the options are applied because CalcHeight overwrites minHeight and maxHeight.
    // Without these copies a measured height would look like a given one the next time round.
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}

// Measures the text just for the bounds still at zero. Once both are set, by options or by an
// earlier call, it returns without measuring.
void GUIWordWrapSizer::CalcWidth()
{
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float measuredMin = 0.0f;
    float measuredMax = 0.0f;
    StyleOf(*this).CalcMinMaxWidth(content.Get(), measuredMin, measuredMax);
    // Rounded up so that the text does not lose a fraction of its width and wrap early: 80.2
    // becomes 81.
    measuredMin = std::ceil(measuredMin);
    measuredMax = std::ceil(measuredMax);
    if (minWidth == 0.0f)
        minWidth = measuredMin;
    if (maxWidth == 0.0f)
        maxWidth = measuredMax;
}

// Needs the width from SetHorizontal. It tests the saved heights and not the current ones, so it
// measures again on each call unless both were given; GUIScrollGroup relies on this when it
// narrows its content and repeats CalcHeight.
void GUIWordWrapSizer::CalcHeight()
{
    if (forcedMinHeight != 0.0f && forcedMaxHeight != 0.0f)
        return;
    const float measured = StyleOf(*this).CalcHeight(content.Get(), rect.get_width());
    minHeight = forcedMinHeight != 0.0f ? forcedMinHeight : measured;
    maxHeight = forcedMaxHeight != 0.0f ? forcedMaxHeight : measured;
}
} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::GUILayoutOption::Type>::Describe(ClassBuilder<VeltoEngine::GUILayoutOption::Type>& d)
{
    // Registered as a nested type of GUILayoutOption, which is how managed code sees the type of
    // its "type" field.
    d.Name("VeltoEngine", "Type", VeltoEngine::kIMGUIModuleAssembly).NestedIn<VeltoEngine::GUILayoutOption>().Defines(0, 13);
}
MANAGED_ENUM_DEFINE(VeltoEngine::GUILayoutOption::Type)
