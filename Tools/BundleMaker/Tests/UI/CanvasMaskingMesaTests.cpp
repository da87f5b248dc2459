#include <cmath>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"
#include "ScriptingApi/UI/Masking.h"
#include "ScriptingApi/UI/RectMask2D.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"
#include "Tools/BundleMaker/Tests/CanvasMesaTestSupport.h"

// Masks made by the UI toolkit, rebuilt by its canvas update and drawn by the
// player's canvas hooks through the OpenGL ES device on Mesa's software
// driver with the made "UI/Default" shader: the stencil masks through the
// stencil buffer, the rect mask through the canvas's rectangle clipping.
// The managed runtime stays for the process, so these tests have an
// executable of their own.
namespace bmuimesa
{
constexpr const char* kTestAssembly = "BundleMakerUIMesaTests.dll";

// A maskable graphic drawing the default quad in its colour with the test's
// texture.
class MaskTestGraphic final : public VeltoEngine::UI::MaskableGraphic
{
    MANAGED_CLASS(MaskTestGraphic, VeltoEngine::UI::MaskableGraphic)

public:
    managed::Ref<VeltoEngine::Texture> get_mainTexture() override { return s_Texture; }

    static inline managed::Ref<VeltoEngine::Texture> s_Texture;
};

void MaskTestGraphic::Describe(managed::ClassBuilder<MaskTestGraphic>& d)
{
    d.Name("Game", "MaskTestGraphic", kTestAssembly);
}
MANAGED_CLASS_DEFINE(MaskTestGraphic)

namespace
{
void RegisterMaskTestAssembly(managed::Image& image)
{
    image.Register<MaskTestGraphic>();
}

// A rectangle in pixels from the bottom-left corner of the display.
struct PixelBox
{
    int x0, y0, x1, y1;
    int CentreX() const { return (x0 + x1) / 2; }
    int CentreY() const { return (y0 + y1) / 2; }
};

// Left: a shown mask with a larger graphic inside it. Middle: a hidden
// mask with a smaller graphic inside it. Right: a rect mask with a larger
// graphic inside it.
const PixelBox kShownMask = {4, 10, 20, 38};
const PixelBox kUnderShown = {1, 4, 23, 44};
const PixelBox kHiddenMask = {25, 10, 41, 38};
const PixelBox kUnderHidden = {29, 16, 37, 32};
const PixelBox kRectMask = {46, 10, 60, 38};
const PixelBox kUnderRectMask = {43, 4, 63, 44};

const Rgba kGrey = {120, 120, 120, 255};
const Rgba kRed = {220, 40, 30, 255};
const Rgba kGreen = {40, 200, 60, 255};
const Rgba kBlue = {40, 60, 230, 255};
const Rgba kWhite = {255, 255, 255, 255};

class CanvasMaskingMesaTest : public CanvasMesaTest
{
protected:
    // The engine's assemblies and the test's, named by the made script
    // manager; the runtime starts before the data is read, as in the player.
    void BeforeMaking() override
    {
        static const managed::AssemblyRegistration own[] = {{kTestAssembly, &RegisterMaskTestAssembly}};
        static const std::vector<managed::AssemblyRegistration> assemblies = VeltoEngine::EngineAssembliesWith(own);
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        std::string reason;
        ASSERT_TRUE(StartBundleMakerScripting(reason)) << reason;
    }
    // The script manager goes into its slot as the player installs it.
    void LoadStartUpFiles() override
    {
        ASSERT_FALSE(m_Manager->LoadFileCompletely("globalgamemanagers"));
        MonoManager* scripts = LoadAt<MonoManager>("globalgamemanagers", kMonoManagerSlot + 1);
        ASSERT_NE(scripts, nullptr);
        SetManagerInSlot(kMonoManagerSlot, scripts);
        for (const char* file : {"globalgamemanagers.assets", "velto default resources"})
            ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
        static const bool registered = (RegisterAllNativeCalls(), true);
        (void)registered;
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        MaskTestGraphic::s_Texture = nullptr;
        CanvasMesaTest::TearDown();
        SetIsWorldPlaying(false);
    }
    // The stencil copies, then the script manager, before what is loaded.
    void BeforeUnloading() override
    {
        VeltoEngine::UI::StencilMaterial::ClearAll();
        SetManagerInSlot(kMonoManagerSlot, nullptr);
    }

    // Placed by its box, `parent` being the parent's box (the canvas's is
    // the whole display).
    static void Place(GameObject& object, const PixelBox& box, const PixelBox& parent)
    {
        RectTransform& t = static_cast<RectTransform&>(object.GetTransform());
        t.SetAnchorMin(Vector2f(0.5f, 0.5f));
        t.SetAnchorMax(Vector2f(0.5f, 0.5f));
        t.SetPivot(Vector2f(0.5f, 0.5f));
        t.SetSizeDelta(Vector2f(static_cast<float>(box.x1 - box.x0), static_cast<float>(box.y1 - box.y0)));
        t.SetAnchoredPosition(Vector2f((box.x0 + box.x1 - parent.x0 - parent.x1) * 0.5f, (box.y0 + box.y1 - parent.y0 - parent.y1) * 0.5f));
    }
    // A script component of the class, with its instance.
    template <class T> managed::Ref<T> AddScript(GameObject& gameObject)
    {
        MonoBehaviour* behaviour = CreateObjectFromCode<MonoBehaviour>();
        ManagedMonoBehaviourRef& reference = behaviour->GetMonoBehaviourReference();
        reference.SetScriptCache(GetOrCreateScriptCache(T::StaticClass(), nullptr, 0));
        reference.SetInstance(*behaviour, NewScriptingObject(T::StaticClass()).Get());
        gameObject.AddComponentInternal(behaviour);
        return managed::As<T>(behaviour->GetInstance().Get());
    }
    // An active element under the parent with a test graphic in the colour.
    managed::Ref<MaskTestGraphic> MakeGraphic(const char* name, GameObject& parent, const PixelBox& box, const PixelBox& parentBox,
                                              const Rgba& color)
    {
        GameObject& object = MakeUIObject(name, &parent);
        Place(object, box, parentBox);
        Add<CanvasRenderer>(object, "CanvasRenderer");
        managed::Ref<MaskTestGraphic> graphic = AddScript<MaskTestGraphic>(object);
        graphic->set_color(VeltoEngine::Color(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f));
        object.Activate();
        return graphic;
    }
    static GameObject& ObjectOf(VeltoEngine::Component& component)
    {
        return *static_cast<GameObject*>(component.get_gameObject()->GetCachedPtr());
    }
};

TEST_F(CanvasMaskingMesaTest, MasksHideWhatLiesOutsideThemAndRectMasksClip)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    Texture2D& white = MakeTexture({kWhite, kWhite, kWhite, kWhite});
    MaskTestGraphic::s_Texture = managed::As<VeltoEngine::Texture>(GetOrCreateScriptingWrapper(&white).Get());

    const PixelBox display = {0, 0, kCanvasFrameWidth, kCanvasFrameHeight};
    GameObject& root = MakeUIObject("Canvas", nullptr);
    Add<Canvas>(root, "Canvas").SetRenderMode(Canvas::kScreenSpaceOverlay);
    root.Activate();

    managed::Ref<MaskTestGraphic> shownMaskGraphic = MakeGraphic("ShownMask", root, kShownMask, display, kGrey);
    AddScript<VeltoEngine::UI::Mask>(ObjectOf(*shownMaskGraphic));
    MakeGraphic("UnderShown", ObjectOf(*shownMaskGraphic), kUnderShown, kShownMask, kRed);

    managed::Ref<MaskTestGraphic> hiddenMaskGraphic = MakeGraphic("HiddenMask", root, kHiddenMask, display, kGrey);
    AddScript<VeltoEngine::UI::Mask>(ObjectOf(*hiddenMaskGraphic))->set_showMaskGraphic(false);
    MakeGraphic("UnderHidden", ObjectOf(*hiddenMaskGraphic), kUnderHidden, kHiddenMask, kGreen);

    GameObject& rectMaskObject = MakeUIObject("RectMask", &root);
    Place(rectMaskObject, kRectMask, display);
    AddScript<VeltoEngine::UI::RectMask2D>(rectMaskObject);
    rectMaskObject.Activate();
    managed::Ref<MaskTestGraphic> underRectMask = MakeGraphic("UnderRectMask", rectMaskObject, kUnderRectMask, kRectMask, kBlue);

    // The frame's canvas hooks as the player calls them: the canvas update
    // runs the toolkit's rebuild, whose masks then draw.
    BindFrameTarget();
    const std::vector<uint8_t> frame = DrawFrame();
    EXPECT_EQ(console.text, "");
    const Rgba clear = ClearPixel();
    struct Probe
    {
        const char* what;
        int x, y;
        Rgba expected;
    };
    const Probe probes[] = {
        {"inside the shown mask", kShownMask.CentreX(), kShownMask.CentreY(), kRed},
        {"inside the shown mask, by its left edge", kShownMask.x0, kShownMask.CentreY(), kRed},
        {"left of the shown mask", kUnderShown.x0 + 1, kShownMask.CentreY(), clear},
        {"below the shown mask", kShownMask.CentreX(), kUnderShown.y0 + 1, clear},
        {"above the shown mask", kShownMask.CentreX(), kUnderShown.y1 - 1, clear},
        {"right of the shown mask", kShownMask.x1, kShownMask.CentreY(), clear},
        {"inside the hidden mask's graphic", kUnderHidden.CentreX(), kUnderHidden.CentreY(), kGreen},
        {"the hidden mask's own pixels", kHiddenMask.x0 + 1, kHiddenMask.CentreY(), clear},
        {"the hidden mask's own pixels, above", kHiddenMask.CentreX(), kHiddenMask.y1 - 2, clear},
        {"inside the rect mask", kRectMask.CentreX(), kRectMask.CentreY(), kBlue},
        {"inside the rect mask, by its left edge", kRectMask.x0, kRectMask.CentreY(), kBlue},
        {"left of the rect mask", kUnderRectMask.x0 + 1, kRectMask.CentreY(), clear},
        {"right of the rect mask", kRectMask.x1, kRectMask.CentreY(), clear},
        {"below the rect mask", kRectMask.CentreX(), kUnderRectMask.y0 + 1, clear},
    };
    for (const Probe& probe : probes)
    {
        const Rgba p = Pixel(frame, probe.x, probe.y);
        EXPECT_TRUE(Near(p, probe.expected, 1))
            << probe.what << " at (" << probe.x << ", " << probe.y << ") is " << p.r << "," << p.g << "," << p.b << ", expected "
            << probe.expected.r << "," << probe.expected.g << "," << probe.expected.b;
    }
    // Every pixel of the larger graphics outside their masks keeps the clear colour.
    int leaked = 0;
    const auto countLeaks = [&](const PixelBox& graphic, const PixelBox& mask)
    {
        for (int y = graphic.y0; y < graphic.y1; ++y)
            for (int x = graphic.x0; x < graphic.x1; ++x)
            {
                if (x >= mask.x0 && x < mask.x1 && y >= mask.y0 && y < mask.y1)
                    continue;
                const Rgba p = Pixel(frame, x, y);
                leaked += !Near(p, clear, 1);
            }
    };
    countLeaks(kUnderShown, kShownMask);
    countLeaks(kHiddenMask, kUnderHidden);
    countLeaks(kUnderRectMask, kRectMask);
    EXPECT_EQ(leaked, 0);
    EXPECT_FALSE(static_cast<CanvasRenderer*>(underRectMask->get_canvasRenderer()->GetCachedPtr())->GetCull());

    ExpectMatchesReference(frame, "CanvasMaskingMesaTests");

    // The next frame draws the same, from the renderers' kept clip
    // rectangles and the stencil copies in use.
    EXPECT_TRUE(DrawFrame() == frame);
}
} // namespace
} // namespace bmuimesa
