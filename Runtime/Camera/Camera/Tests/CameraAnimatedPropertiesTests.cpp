/*
 * Drives camera properties through the table that the camera registers with the animation module.
 * The fixture installs a recording module and then rebuilds the table, so the registered binding
 * is caught and can be called directly. Bind turns a property name into a bound curve, and Write
 * and Read both go through it, so a value passes the name lookup, the type check and the setter or
 * getter on its way.
 */
#include <cmath>
#include <vector>

#include "Runtime/Animation/Binding/AnimationBinding.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"

namespace
{
class RecordingAnimationInterface final : public IAnimationInterface
{
public:
    void RegisterBinding(const Type* type, int32_t kind, IAnimationBinding* binding) override
    {
        types.push_back(type);
        kinds.push_back(kind);
        bindings.push_back(binding);
    }
    std::vector<const Type*> types;
    std::vector<int32_t> kinds;
    std::vector<IAnimationBinding*> bindings;
};

// The camera's table made again with a recording animation module.
class CameraAnimatedPropertiesTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_AnimationSeam.Install(&m_Animation);
        // Initialising makes nothing while a table exists, so without this cleanup an earlier
        // table would leave the recorder empty and Table() null.
        Camera::CleanupAnimatedProperties();
        Camera::InitializeAnimatedProperties();
    }
    void TearDown() override
    {
        Camera::CleanupAnimatedProperties();
        CameraTest::TearDown();
    }
    const IAnimationBinding* Table() const { return m_Animation.bindings.empty() ? nullptr : m_Animation.bindings[0]; }
    bool Bind(Camera& camera, const char* attribute, BoundCurve& curve, bool isReference = false) const
    {
        GenericBinding generic;
        if (Table() == nullptr || !Table()->GenerateBinding(attribute, isReference, generic))
            return false;
        curve.targetObject = &camera;
        return !Table()->GetBindingValueType(&camera, generic, curve.boundIndex).IsNone();
    }
    void Write(Camera& camera, const char* attribute, float value) const
    {
        BoundCurve curve;
        // A fatal assertion leaves only this helper: the write is skipped and the calling test
        // goes on. Read returns a value, so it cannot use one and checks the table again instead.
        ASSERT_TRUE(Bind(camera, attribute, curve)) << attribute;
        Table()->SetFloatValue(curve, value);
    }
    float Read(Camera& camera, const char* attribute) const
    {
        BoundCurve curve;
        EXPECT_TRUE(Bind(camera, attribute, curve)) << attribute;
        return Table() != nullptr ? Table()->GetFloatValue(curve) : 0.0f;
    }

    // Members are destroyed in reverse order, so the override below goes while the recorder it was
    // given still exists.
    RecordingAnimationInterface m_Animation;
    Seam<IAnimationInterface>::ScopedOverride m_AnimationSeam;
};

TEST_F(CameraAnimatedPropertiesTest, TheClassRegistersOneTableForCameraOnlyWithTheAnimationModule)
{
    ASSERT_EQ(1u, m_Animation.bindings.size());
    EXPECT_EQ(TypeOf<Camera>(), m_Animation.types[0]);
    EXPECT_EQ(37, m_Animation.kinds[0]);
    Camera& camera = MakeCamera();
    BoundCurve curve;
    EXPECT_FALSE(Bind(camera, "m_Depth", curve)) << "not in the table";
    EXPECT_FALSE(Bind(camera, "field of view", curve, true)) << "an object-reference curve";

    Camera::InitializeAnimatedProperties();
    EXPECT_EQ(1u, m_Animation.bindings.size()) << "made once while it exists";

    Camera::CleanupAnimatedProperties();
    // Emptied so that a binding found below can only come from the call made without a module.
    m_Animation.bindings.clear();
    {
        Seam<IAnimationInterface>::ScopedOverride absent;
        absent.Install(nullptr);
        Camera::InitializeAnimatedProperties();
    }
    EXPECT_TRUE(m_Animation.bindings.empty()) << "nothing made without the animation module";
}

TEST_F(CameraAnimatedPropertiesTest, TheFieldOfViewCurveDrivesAnImplicitCameraAndTheLensDrivesAPhysicalOne)
{
    Camera& camera = MakeCamera();
    Write(camera, "field of view", 40.0f);
    EXPECT_EQ(40.0f, camera.GetFieldOfView());
    EXPECT_EQ(40.0f, Read(camera, "field of view"));
    Write(camera, "m_FocalLength", 35.0f);
    EXPECT_EQ(35.0f, camera.GetFocalLength());
    EXPECT_EQ(40.0f, camera.GetFieldOfView()) << "an implicit camera keeps its angle";

    camera.SetUsePhysicalProperties(true);
    Write(camera, "m_FocalLength", 24.0f);
    EXPECT_EQ(24.0f, Read(camera, "m_FocalLength"));
    // The angle is twice atan(0.5), about 53.13 degrees; the last factor turns radians into
    // degrees.
    const float lensAngle = 2.0f * std::atan(12.0f / 24.0f) * 57.29578f;
    EXPECT_NEAR(lensAngle, camera.GetFieldOfView(), 1e-3f) << "the focal length sets the angle";
    EXPECT_NEAR(lensAngle, Read(camera, "field of view"), 1e-3f);
    Write(camera, "field of view", 90.0f);
    EXPECT_NEAR(lensAngle, camera.GetFieldOfView(), 1e-3f) << "ignored in physical mode";
    EXPECT_EQ(24.0f, camera.GetFocalLength());
}
} // namespace
