#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/CanvasRectCalculator.h"
#include "ScriptingApi/UI/CanvasScaler.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/DefaultControls.h"
#include "ScriptingApi/UI/DisplayPointerUtility.h"
#include "ScriptingApi/UI/Dropdown.h"
#include "ScriptingApi/UI/Events/BaseInputModule.h"
#include "ScriptingApi/UI/Events/BaseRaycaster.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UI/Events/EventData.h"
#include "ScriptingApi/UI/Events/EventInterfaces.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Events/EventTrigger.h"
#include "ScriptingApi/UI/Events/PhysicsQueryBindings.h"
#include "ScriptingApi/UI/Events/PhysicsRaycaster.h"
#include "ScriptingApi/UI/Events/PointerInputModule.h"
#include "ScriptingApi/UI/Events/StandaloneInputModule.h"
#include "ScriptingApi/UI/Events/TouchInputModule.h"
#include "ScriptingApi/UI/Events/ExecuteEvents.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/GraphicRaycaster.h"
#include "ScriptingApi/UI/GraphicRegistry.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/Layout.h"
#include "ScriptingApi/UI/LayoutFitters.h"
#include "ScriptingApi/UI/LayoutGroups.h"
#include "ScriptingApi/UI/Masking.h"
#include "ScriptingApi/UI/MeshEffects.h"
#include "ScriptingApi/UI/RawImage.h"
#include "ScriptingApi/UI/RectMask2D.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "ScriptingApi/UI/Scrollbar.h"
#include "ScriptingApi/UI/Selectable.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"
#include "ScriptingApi/UI/Slider.h"
#include "ScriptingApi/UI/Text.h"
#include "ScriptingApi/UI/Toggle.h"
#include "ScriptingApi/UI/Tweens.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UI/UIDestroyUtility.h"
#include "ScriptingApi/UI/VertexHelper.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterUIClasses(managed::Image& image)
{
    image.Register(UI::collections_detail::GetIndexedSetDefinition());
    image.Register(UI::collections_detail::GetObjectPoolDefinition());
    image.Register(UI::collections_detail::GetListPoolDefinition());
    image.Register(UI::collections_detail::GetListPoolStaticsDefinition());
    image.Register<UIEvents::UIBehaviour>();
    image.Register<UI::SetPropertyUtility>();
    image.Register<UI::VertexHelper>();
    image.Register<UI::CanvasUpdate>();
    image.Register<UI::ICanvasElement>();
    image.Register<UI::IClipper>();
    image.Register<UI::CanvasUpdateRegistry>();
    image.Register<UI::ClipperRegistry>();
    image.Register<UI::Clipping>();
    image.Register<UI::ITweenValue>();
    image.Register<UI::ColorTween>();
    image.Register<UI::ColorTweenMode>();
    image.Register<UI::ColorTweenCallback>();
    image.Register<UI::FloatTween>();
    image.Register<UI::FloatTweenCallback>();
    image.Register(UI::tweens_detail::GetTweenRunnerDefinition());
    image.Register<UI::ILayoutElement>();
    image.Register<UI::ILayoutController>();
    image.Register<UI::ILayoutGroup>();
    image.Register<UI::ILayoutSelfController>();
    image.Register<UI::ILayoutIgnorer>();
    image.Register<UI::LayoutRebuilder>();
    image.Register<UI::LayoutElement>();
    image.Register<UI::LayoutUtility>();
    image.Register<UI::CanvasRectCalculator>();
    image.Register<UI::CanvasScaler>();
    image.Register<UI::CanvasScaler::ScaleMode>();
    image.Register<UI::CanvasScaler::ScreenMatchMode>();
    image.Register<UI::CanvasScaler::PhysicalUnit>();
    image.Register<UI::UIDestroyUtility>();
    image.Register<UI::DisplayPointerUtility>();
    image.Register<UI::GraphicRegistry>();
    image.Register<UI::IMaterialModifier>();
    image.Register<UI::IMeshModifier>();
    image.Register<UI::Graphic>();
    image.Register<UIEvents::MoveDirection>();
    image.Register<UIEvents::RaycastResult>();
    image.Register<UIEvents::AbstractEventData>();
    image.Register<UIEvents::BaseEventData>();
    image.Register<UIEvents::AxisEventData>();
    image.Register<UIEvents::PointerEventData>();
    image.Register<UIEvents::PointerEventData::InputButton>();
    image.Register<UIEvents::PointerEventData::FramePressState>();
    image.Register<UIEvents::IEventSystemHandler>();
#define VELTO_REGISTER_HANDLER(Interface, MethodName, Record, Prop) image.Register<UIEvents::Interface>();
    VELTO_UI_EVENT_HANDLERS(VELTO_REGISTER_HANDLER)
#undef VELTO_REGISTER_HANDLER
    image.Register(UIEvents::execute_events_detail::GetEventFunctionDefinition());
    image.Register<UIEvents::ExecuteEvents>();
    image.Register<UIEvents::ExecuteEventsStatics>();
    image.Register<UIEvents::BaseRaycaster>();
    image.Register<UIEvents::RaycasterManager>();
    image.Register<UIEvents::RaycasterManagerStatics>();
    image.Register<UIEvents::EventSystem>();
    image.Register<UIEvents::EventSystemStatics>();
    image.Register<UIEvents::EventTriggerType>();
    image.Register<UIEvents::TriggerEvent>();
    image.Register<UIEvents::EventTriggerEntry>();
    image.Register<UIEvents::EventTrigger>();
    image.Register<UI::IStencilMaskable>();
    image.Register<UI::StencilMaterialEntry>();
    image.Register<UI::StencilMaterial>();
    image.Register<UI::MaskUtility>();
    image.Register<UI::Mask>();
    image.Register<UI::MaskableGraphic>();
    image.Register<UIEvents::BaseInput>();
    image.Register<UIEvents::BaseInputModule>();
    image.Register<UIEvents::PointerInputModule>();
    image.Register<UI::BaseMeshEffect>();
    image.Register<UI::Shadow>();
    image.Register<UI::Outline>();
    image.Register<UI::PositionAsUV1>();
    image.Register<UI::RawImage>();
    image.Register<UI::Image>();
    image.Register<UI::Image::ImageType>();
    image.Register<UI::Image::FillMethod>();
    image.Register<UI::Image::OriginHorizontal>();
    image.Register<UI::Image::OriginVertical>();
    image.Register<UI::Image::Origin90>();
    image.Register<UI::Image::Origin180>();
    image.Register<UI::Image::Origin360>();
    image.Register<UIEvents::PhysicsQueryBindings>();
    image.Register<UIEvents::PhysicsQueryBindingsStatics>();
    image.Register<UIEvents::PhysicsRaycaster>();
    image.Register<UIEvents::Physics2DRaycaster>();
    image.Register<UI::GraphicRaycaster>();
    image.Register<UI::GraphicRaycaster::BlockingObjects>();
    image.Register<UI::GraphicRaycasterStatics>();
    image.Register<UIEvents::MouseButtonEventData>();
    image.Register<UIEvents::ButtonState>();
    image.Register<UIEvents::MouseState>();
    image.Register<UIEvents::StandaloneInputModule>();
    image.Register<UIEvents::TouchInputModule>();
    image.Register<UI::IRectClippable>();
    image.Register<UI::CullChangedEvent>();
    image.Register<UI::RectMask2D>();
    image.Register<UI::FontData>();
    image.Register<UI::Text>();
    image.Register<UI::FontUpdateTracker>();
    image.Register<UI::LayoutGroup>();
    image.Register<UI::HorizontalOrVerticalLayoutGroup>();
    image.Register<UI::HorizontalLayoutGroup>();
    image.Register<UI::VerticalLayoutGroup>();
    image.Register<UI::GridLayoutGroup>();
    image.Register<UI::GridLayoutGroup::GridCorner>();
    image.Register<UI::GridLayoutGroup::GridAxis>();
    image.Register<UI::GridLayoutGroup::GridConstraint>();
    image.Register<UI::ContentSizeFitter>();
    image.Register<UI::ContentSizeFitter::FitMode>();
    image.Register<UI::AspectRatioFitter>();
    image.Register<UI::AspectRatioFitter::AspectMode>();
    image.Register<UI::Navigation>();
    image.Register<UI::Navigation::Mode>();
    image.Register<UI::ColorBlock>();
    image.Register<UI::SpriteState>();
    image.Register<UI::AnimationTriggers>();
    image.Register<UI::Selectable>();
    image.Register<UI::Selectable::Transition>();
    image.Register<UI::Selectable::SelectionState>();
    image.Register<UI::SelectableStatics>();
    image.Register<UI::ButtonClickedEvent>();
    image.Register<UI::Button>();
    image.Register<UI::ToggleTransition>();
    image.Register<UI::ToggleEvent>();
    image.Register<UI::Toggle>();
    image.Register<UI::ToggleGroup>();
    image.Register<UI::ActiveToggleWalk>();
    image.Register<UI::SliderEvent>();
    image.Register<UI::Slider>();
    image.Register<UI::Slider::Direction>();
    image.Register<UI::Slider::Axis>();
    image.Register<UI::ScrollEvent>();
    image.Register<UI::Scrollbar>();
    image.Register<UI::Scrollbar::Direction>();
    image.Register<UI::Scrollbar::Axis>();
    image.Register<UI::DefaultControls>();
    image.Register<UI::DefaultControls::Resources>();
    image.Register<UI::DefaultControlsStatics>();
    image.Register<UI::ScrollRect::ScrollRectEvent>();
    image.Register<UI::ScrollRect>();
    image.Register<UI::ScrollRect::MovementType>();
    image.Register<UI::ScrollRect::ScrollbarVisibility>();
    image.Register<UI::DropdownOptionData>();
    image.Register<UI::DropdownOptionDataList>();
    image.Register<UI::DropdownValueChangedEvent>();
    image.Register<UI::DropdownListItem>();
    image.Register<UI::DropdownStatics>();
    image.Register<UI::DropdownItemToggledCall>();
    image.Register<UI::Dropdown>();
    image.Register<UI::InputField>();
    image.Register<UI::InputField::ContentType>();
    image.Register<UI::InputField::InputType>();
    image.Register<UI::InputField::CharacterValidation>();
    image.Register<UI::InputField::LineType>();
    image.Register<UI::InputField::EditState>();
    image.Register<UI::InputFieldEndEditEvent>();
    image.Register<UI::InputFieldValueChangedEvent>();
    image.Register<UI::InputField::ValidateInputCallback>();
    UIEvents::GetMousePositionServices().mousePosition = &UI::DisplayPointerUtility::GetMousePositionOnMainDisplay;
}
} // namespace

const managed::AssemblyRegistration kUIRegistration = {kUIAssembly, &RegisterUIClasses};
} // namespace VeltoEngine
