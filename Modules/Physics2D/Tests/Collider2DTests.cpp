/*
 * Drives box colliders through a 2D physics scene and checks the shapes they build, the values
 * they clamp, the tiling they follow and the messages their contacts send. The contact tests work
 * in two phases: a world step makes the pair touch or part and changes the state of its collision
 * record, then a contacts update turns that state into messages and ages or removes the record.
 * The list of heard messages accumulates, so a test that cares about a later phase clears it
 * first. Hooks and effectors are locals of the test that installs them and are detached again
 * before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Modules/Physics2D/Physics2DHooks.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/WorldPlaying.h"

using namespace physics2dtests;

namespace
{
// Two boxes overlapping by half: A (the smaller instance id) on a
// dynamic rigid body, B on the ground body above it.
class Contacts2DTest : public Physics2DFixture
{
protected:
    // The base set-up comes first because the boxes and the body are made in the scene it
    // provides.
    void SetUp() override
    {
        Physics2DFixture::SetUp();
        // Objects made later have smaller instance ids: A is the record's
        // first collider.
        m_B = &MakeBox("B", Vector3f(0.0f, 0.5f, 0.0f));
        m_A = &MakeBox("A");
        m_Body = &Attach(m_A->GetGameObject());
        // B sits above A, so gravity would pull A away from it. Without gravity the pair keeps
        // touching from step to step until a test moves it.
        m_Body->GetBody()->m_GravityScale = 0.0f;
    }

    // Stepping and updating are separate calls so that a test can look at a record's state between
    // the two.
    void Step() { DefaultScene().StepWorld(8, 3, 0.02f); }
    // With send false the records still move on to their next state, but no message goes out.
    void Update(bool send = true) { DefaultScene().GetContacts()->Update(nullptr, send); }
    // Both boxes are about one unit wide, so 100 units along x clears any overlap. The record only
    // learns of it in the next Step, which is why the tests call Step right after.
    void Separate() { m_Body->GetBody()->SetTransform(r2Vec2(100.0f, 0.0f), 0.0f); }
    // Looked up anew on each call, because an update can remove the record. Null means that the
    // pair has none.
    const CollisionRecord2D* Record() const { return DefaultSceneConst().GetContacts()->FindRecord(*m_A, *m_B); }
    const PhysicsScene2D& DefaultSceneConst() const { return *m_Manager->GetScene(m_Manager->GetDefaultScene()); }

    BoxCollider2D* m_A = nullptr;
    BoxCollider2D* m_B = nullptr;
    Rigidbody2D* m_Body = nullptr;
};

using Collider2DTest = Physics2DFixture;

// Stored data with a width, radius and density below their lower limits. The height of 3 is in
// range and has to come through unchanged.
struct SizeFields
{
    static constexpr const char* kTypeName = "BoxCollider2D";
    Vector2f size{0.00005f, 3.0f};
    float radius = -2.0f;
    float density = -1.0f;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(radius, "m_EdgeRadius");
        transfer.Transfer(density, "m_Density");
    }
};

// Stored data that names the box's position m_Center; whether that reaches the offset depends on
// the version it is loaded with.
struct CenterField
{
    static constexpr const char* kTypeName = "BoxCollider2D";
    Vector2f center{2.0f, 3.0f};
    template <class T> void Transfer(T& transfer) { transfer.Transfer(center, "m_Center"); }
};
} // namespace

TEST_F(Collider2DTest, AColliderWithoutARigidBodySitsOnTheGroundWithDefaultMaterial)
{
    BoxCollider2D& box = MakeBox("Box", Vector3f(1.0f, 2.0f, 0.0f));
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    const r2Fixture& fixture = *box.GetFixtures()[0];
    // A collider needs some body to hold its fixtures, and without a rigid body that is the
    // scene's ground body.
    EXPECT_EQ(fixture.GetBody(), DefaultScene().GetGroundBody());
    EXPECT_EQ(fixture.GetDensity(), 1.0f);
    EXPECT_EQ(fixture.GetFriction(), 0.4f);
    EXPECT_EQ(fixture.GetRestitution(), 0.0f);
    // The user data leads from a fixture back to its collider; the effector test below uses it to
    // tell which side of a contact is A.
    EXPECT_EQ(fixture.GetUserData(), &box);
    EXPECT_EQ(box.GetBodyScale(), Vector3f(1.0f, 1.0f, 1.0f));
    // A unit box centred on (1, 2) spans 0.5 to 1.5 in x and 1.5 to 2.5 in y, so (1.4, 2.4) is
    // inside and x = 1.6 is outside by 0.1.
    EXPECT_TRUE(box.OverlapPoint(Vector2f(1.4f, 2.4f)));
    EXPECT_FALSE(box.OverlapPoint(Vector2f(1.6f, 2.0f)));
}

TEST_F(Collider2DTest, AThinBoxWeldsIntoNoShapes)
{
    BoxCollider2D& box = MakeBox("Thin");
    box.SetSize(Vector2f(0.00005f, 3.0f));
    // The setter raises the width from 0.00005 to the minimum of 0.0001. That is a valid size but
    // still too thin for a shape, so the collider ends up with no fixtures and leaves the scene
    // empty.
    EXPECT_EQ(box.GetSize(), Vector2f(0.0001f, 3.0f));
    EXPECT_TRUE(box.GetFixtures().empty());
    EXPECT_TRUE(box.HasNoShapes());
    EXPECT_TRUE(DefaultScene().IsEmpty());

    const Vector2f corners[4] = {{-0.00005f, -1.5f}, {0.00005f, -1.5f}, {0.00005f, 1.5f}, {-0.00005f, 1.5f}};
    // The same box as corners: the two in each pair lie 0.0001 apart, which is 1e-8 squared and
    // under the limit of 6.25e-6 (0.0025 squared). They weld into two points, and two points make
    // no polygon. The unit square's corners are far beyond that limit.
    EXPECT_FALSE(IsValidShapePolygon(corners, 4, 6.25e-6f));
    const Vector2f square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_TRUE(IsValidShapePolygon(square, 4, 6.25e-6f));
}

TEST_F(Collider2DTest, ConsistencyLimitsSizeRadiusDensityAndOffset)
{
    BoxCollider2D& box = MakeBox("Box");
    StoredObject<SizeFields> stored;
    stored.version = 2;
    SafeReadInto(stored, box);
    // After the load and this check the width is 0.0001 instead of 0.00005, the radius of -2 and
    // the density of -1 are both 0, and the height is still 3.
    box.CheckConsistency();
    EXPECT_EQ(box.GetSize(), Vector2f(0.0001f, 3.0f));
    EXPECT_EQ(box.GetEdgeRadius(), 0.0f);
    EXPECT_EQ(box.GetDensity(), 0.0f);
}

TEST_F(Collider2DTest, AnOldCenterLoadsAsTheOffset)
{
    BoxCollider2D& box = MakeBox("Box");
    StoredObject<CenterField> stored;
    // At version 1 the stored centre (2, 3) becomes the offset.
    stored.version = 1;
    SafeReadInto(stored, box);
    EXPECT_EQ(box.GetOffset(), Vector2f(2.0f, 3.0f));

    // A second box is needed because the first already holds the loaded offset. The same data at
    // version 2 is ignored, so this one keeps its zero offset.
    BoxCollider2D& current = MakeBox("Current");
    stored.version = 2;
    SafeReadInto(stored, current);
    EXPECT_EQ(current.GetOffset(), Vector2f(0.0f, 0.0f));
}

TEST_F(Collider2DTest, AnOffsetMovedByTheToleranceIsNeitherStoredNorRebuilt)
{
    BoxCollider2D& box = MakeBox("Box");
    // A move of 0.000005 is within the tolerance, so the old offset stays as it was; 0.5 is well
    // past it and is taken.
    box.SetOffset(Vector2f(0.000005f, 0.0f));
    EXPECT_EQ(box.GetOffset(), Vector2f(0.0f, 0.0f));
    box.SetOffset(Vector2f(0.5f, 0.0f));
    EXPECT_EQ(box.GetOffset(), Vector2f(0.5f, 0.0f));
    // This shows that the shapes moved too: the shifted box spans 0 to 1 in x, while the box at
    // its old place would end at 0.5.
    EXPECT_TRUE(box.OverlapPoint(Vector2f(0.9f, 0.0f)));
}

TEST_F(Collider2DTest, TheSameTilingTwiceRebuildsOnce)
{
    struct Tiling final : ColliderTilingExtension
    {
        // Called when a change of tiling asks for new shapes; counting the calls stands in for
        // rebuilding.
        void OnTilingChanged() override { ++rebuilds; }
        int rebuilds = 0;
    } tiling;
    ColliderTilingProperty property;
    property.drawMode = 2;
    property.adaptiveTilingThreshold = 0.5f;
    // The property is stored even while auto tiling is off, but it triggers no rebuild and does
    // not make tiling active.
    tiling.OnSpriteTilingPropertyChange(&property);
    EXPECT_EQ(tiling.rebuilds, 0);
    EXPECT_EQ(tiling.GetTilingProperty().drawMode, 2);
    EXPECT_FALSE(tiling.IsTilingActive());

    // Draw mode 2 is already stored, so switching auto tiling on is enough to make tiling active.
    // The switch itself does not count as a rebuild.
    tiling.SetAutoTiling(true);
    EXPECT_TRUE(tiling.IsTilingActive());
    property.drawMode = 1;
    // The first call changes the stored draw mode from 2 to 1 and rebuilds. The second brings an
    // equal property and is dropped, so the count stops at 1.
    tiling.OnSpriteTilingPropertyChange(&property);
    tiling.OnSpriteTilingPropertyChange(&property);
    EXPECT_EQ(tiling.rebuilds, 1);

    // Thresholds compare with a tolerance: a difference of 0.0000005 counts as equal, one of
    // 0.00001 does not.
    ColliderTilingProperty close = property;
    close.adaptiveTilingThreshold += 0.0000005f;
    EXPECT_TRUE(close.IsEqual(property));
    close.adaptiveTilingThreshold = property.adaptiveTilingThreshold + 0.00001f;
    EXPECT_FALSE(close.IsEqual(property));

    // Null stands for no tiling and resets the property. The draw mode goes from 1 to 0, which is
    // a change and so the second rebuild.
    tiling.OnSpriteTilingPropertyChange(nullptr);
    EXPECT_EQ(tiling.GetTilingProperty().drawMode, 0);
    EXPECT_EQ(tiling.rebuilds, 2);
}

TEST_F(Contacts2DTest, TouchingAndSeparatingBetweenUpdatesSendsEnterThenExit)
{
    Step();
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->state, CollisionRecord2D::kEnter);
    // Normals point from the larger instance id to the smaller.
    ASSERT_LT(m_A->GetInstanceID(), m_B->GetInstanceID());
    // B has the larger id and sits above A, so the normal from B to A points down and its y is
    // negative.
    EXPECT_LT(Record()->entries[0].normal.y, 0.0f);
    Separate();
    Step();
    // No update has run since the pair touched, so the enter is still unsent. The record has to
    // remember both events, or the short touch would go unnoticed.
    EXPECT_EQ(Record()->state, CollisionRecord2D::kEnteredAndExited);
    Update();
    const std::vector<std::string> expected = {"OnCollisionEnter2D A", "OnCollisionEnter2D B", "OnCollisionExit2D A",
                                               "OnCollisionExit2D B"};
    // One update sends both phases in order, enter before exit, and A hears each before B.
    EXPECT_EQ(Heard(), expected);
    ASSERT_EQ(HeardPoints().size(), 4u);
    // An enter carries contact points. By the time of the exit the pair no longer touches, so the
    // last message has none.
    EXPECT_GT(HeardPoints()[0], 0);
    EXPECT_EQ(HeardPoints()[3], 0);
    EXPECT_EQ(Record(), nullptr);
}

TEST_F(Contacts2DTest, ASleepingPairSendsNoStay)
{
    Step();
    Update();
    Heard().clear();
    // No step comes between these two updates: the first turns enter into stay, and the second
    // sends the stays. Stays thus follow updates, not steps.
    Update();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnCollisionStay2D A", "OnCollisionStay2D B"}));
    Heard().clear();
    // B is on the ground body, so A's body is the only one that has to sleep for the pair to fall
    // silent.
    m_Body->SetSleepState(true);
    Update();
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Contacts2DTest, RecordsMoveSilentlyWhileTheWorldIsNotPlaying)
{
    Step();
    // The silent update takes the record from enter to stay just as a sending one would, so
    // turning messages on later would not bring a late enter.
    Update(false);
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->state, CollisionRecord2D::kStay);
    Separate();
    Step();
    // The enter phase has already passed, so the state is a plain exit here and not the combined
    // one seen when no update comes between.
    EXPECT_EQ(Record()->state, CollisionRecord2D::kExit);
    // The exit is used up without being sent, and the record is removed all the same.
    Update(false);
    EXPECT_EQ(Record(), nullptr);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Contacts2DTest, ATriggerOnTheBodysOwnObjectHearsEachMessageOnce)
{
    m_A->SetIsTrigger(true);
    // The shapes are rebuilt after the flag changes, so the fixtures that go into the step are
    // made as triggers.
    m_A->RecreateShapes(nullptr);
    Step();
    Update();
    // A's collider and its rigid body share one game object. A message meant for the collider's
    // object and for the body's object must not reach it twice.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnTriggerEnter2D A", "OnTriggerEnter2D B"}));
}

TEST_F(Contacts2DTest, RebuildingShapesWhileTouchingKeepsThePairInStay)
{
    Step();
    Update();
    Heard().clear();
    // An offset of 0.01 is enough to replace A's fixtures, and with them the contact, while the
    // boxes still overlap. The end of the old contact and the start of the new one must cancel
    // out, so the listeners hear a stay and neither an exit nor a second enter.
    m_A->SetOffset(Vector2f(0.01f, 0.0f));
    Step();
    Update();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnCollisionStay2D A", "OnCollisionStay2D B"}));
}

TEST_F(Contacts2DTest, DisablingSendsTheExitsAtOnceOrAtTheNextUpdate)
{
    Step();
    Update();
    Heard().clear();
    // With callbacks on disable left on, the exits are sent inside this call, before any update.
    m_A->SetEnabled(false);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnCollisionExit2D A", "OnCollisionExit2D B"}));

    // Brings the pair back into stay, so that the second half starts from the same point as the
    // first.
    m_A->SetEnabled(true);
    Step();
    Update();
    Heard().clear();
    // With the setting off, disabling stays quiet and the exits wait in the record until the next
    // update sends them.
    m_Settings->SetCallbacksOnDisable(false);
    m_A->SetEnabled(false);
    EXPECT_TRUE(Heard().empty());
    Update();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnCollisionExit2D A", "OnCollisionExit2D B"}));
}

TEST_F(Contacts2DTest, DeactivatingDropsTheRecordsWithoutExits)
{
    Step();
    Update();
    Heard().clear();
    // Unlike disabling the collider, deactivating its game object removes the record within the
    // call. Nothing is left for the following update to send.
    m_B->GetGameObject().SetActive(false);
    EXPECT_EQ(Record(), nullptr);
    Update();
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Contacts2DTest, ASimulateFromAMessageIsRefusedWhileTheOuterStepCompletes)
{
    SetIsWorldPlaying(true);
    std::vector<bool> nested;
    // The hook runs for each message heard, so the two enters make two attempts to simulate the
    // scene that is still in its own Simulate.
    OnHeard() = [&nested]
    {
        PhysicsManager2D* manager = GetPhysicsManager2D();
        nested.push_back(manager->Simulate(manager->GetScene(manager->GetDefaultScene()), 0.02f));
    };
    LogCapture log;
    // Simulate steps the world and sends the messages itself, so no separate update is needed. The
    // outer call must still succeed after both inner ones are refused.
    EXPECT_TRUE(m_Manager->Simulate(&DefaultScene(), 0.02f));
    // The hook refers to the local vector, so it is cleared before that goes out of scope.
    OnHeard() = nullptr;
    SetIsWorldPlaying(false);
    EXPECT_FALSE(DefaultScene().IsSimulating());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnCollisionEnter2D A", "OnCollisionEnter2D B"}));
    // Each refused attempt returns false and logs one warning, which gives two of both.
    EXPECT_EQ(nested, (std::vector<bool>{false, false}));
    EXPECT_EQ(log.Count(kLogTypeWarning,
                        "2D Physics Simulate(...) was called from a physics callback.  This is not supported as it can cause "
                        "many side effects therefore the simulation was not run."),
              2u);
}

TEST_F(Contacts2DTest, AnUpdateDuringDispatchMovesRecordsWithoutSending)
{
    Step();
    bool disabled = false;
    OnHeard() = [this, &disabled]
    {
        // The flag lets only the first message disable the collider, so the message to B finds the
        // work already done.
        if (disabled)
            return;
        disabled = true;
        // Sends its exits through an update of its own, which must stay quiet.
        m_A->SetEnabled(false);
    };
    Update();
    OnHeard() = nullptr;
    // The outer update still delivers its second enter after the record was changed beneath it,
    // and the exits of the inner update are not heard.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnCollisionEnter2D A", "OnCollisionEnter2D B"}));
    EXPECT_EQ(Record(), nullptr);
    EXPECT_FALSE(DefaultScene().GetContacts()->IsDispatching());
}

namespace
{
// Accepts every contact offered and counts those recorded. Its mask is off by default, so it
// filters nothing unless a test turns it on.
class TestEffector final : public IEffector2D
{
public:
    bool GetEnabled() const override { return true; }
    bool ShouldRecordContact(int, Collider2D&, Collider2D&, r2Contact&) override { return true; }
    void OnContactRecorded(const EffectorContactRecord&) override { ++received; }
    bool IsExcluded(const Collider2D&) const override { return false; }
    bool GetUseColliderMask() const override { return useMask; }
    int32_t GetColliderMask() const override { return mask; }

    bool useMask = false;
    int32_t mask = -1;
    int received = 0;
};
} // namespace

TEST_F(Contacts2DTest, EachEffectorRecordsTheContactFromItsOwnSide)
{
    TestEffector effectorA, effectorB;
    m_A->SetUsedByEffector(true);
    m_A->SetEffector(&effectorA);
    m_B->SetUsedByEffector(true);
    m_B->SetEffector(&effectorB);
    Step();
    ASSERT_EQ(effectorA.GetContactRecords().size(), 1u);
    ASSERT_EQ(effectorB.GetContactRecords().size(), 1u);
    const EffectorContactRecord& a = effectorA.GetContactRecords()[0];
    const EffectorContactRecord& b = effectorB.GetContactRecords()[0];
    EXPECT_EQ(a.collider, m_A);
    EXPECT_EQ(a.otherCollider, m_B);
    // The world may put either collider first in the contact, so the test reads the order from the
    // contact. One contact serves both records, so exactly one of them may claim fixture A.
    const bool aIsFixtureA = a.contact->GetFixtureA()->GetUserData() == m_A;
    EXPECT_EQ(a.colliderIsFixtureA, aIsFixtureA);
    EXPECT_EQ(b.colliderIsFixtureA, !aIsFixtureA);
    EXPECT_EQ(effectorA.received, 1);
    // The records go away in the step that parts the pair; no contacts update is involved.
    Separate();
    Step();
    EXPECT_TRUE(effectorA.GetContactRecords().empty());
    EXPECT_TRUE(effectorB.GetContactRecords().empty());
    // The effectors live on this test's stack while the colliders last until tear-down, so the
    // pointers are cleared first.
    m_A->SetEffector(nullptr);
    m_B->SetEffector(nullptr);
}

TEST_F(Contacts2DTest, AnEffectorMaskWithoutALayerStopsCollisionsWithIt)
{
    TestEffector effector;
    effector.useMask = true;
    // All layers but 8, which is the layer B is moved to.
    effector.mask = ~(1 << 8);
    m_A->SetUsedByEffector(true);
    m_A->SetEffector(&effector);
    m_B->GetGameObject().SetLayer(8);
    Step();
    EXPECT_EQ(Record(), nullptr);
    // Layer 7 is in the mask. The pair was filtered out earlier, so A's filter has to be refreshed
    // before the pair is considered again.
    m_B->GetGameObject().SetLayer(7);
    m_A->RefreshFilterAndMaterial();
    // The pair is found again at the end of the next step and touches in
    // the one after.
    Step();
    Step();
    EXPECT_NE(Record(), nullptr);
    // Used by an effector that is not there: nothing collides.
    m_A->SetEffector(nullptr);
    EXPECT_FALSE(EffectorsAllowCollision(*m_A, *m_B));
}

TEST_F(Collider2DTest, TheThirtyThirdContactOfAPairIsNotTracked)
{
    GameObject& many = MakeGameObject("Many");
    AddTestComponent<TestPlainComponent>(many);
    TestManyBoxCollider2D& collider = AddTestComponent<TestManyBoxCollider2D>(many);
    // One more fixture than a record has entries. Each of the 33 overlaps the box and gives a
    // contact of its own.
    ASSERT_EQ(collider.GetFixtures().size(), 33u);
    BoxCollider2D& box = MakeBox("Box", Vector3f(0.0f, 0.5f, 0.0f));
    Rigidbody2D& rigidbody = Attach(many);
    rigidbody.GetBody()->m_GravityScale = 0.0f;
    DefaultScene().StepWorld(8, 3, 0.02f);
    PhysicsContacts2D& contacts = *DefaultScene().GetContacts();
    const CollisionRecord2D* record = contacts.FindRecord(collider, box);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->entryCount, 32);
    EXPECT_EQ(record->touchCount, 32);
    int untracked = 0;
    // The contact without an entry carries the index -2, which is how its later end is told from
    // the end of a tracked one.
    for (r2Contact* contact = DefaultScene().GetWorld()->GetContactList(); contact != nullptr; contact = contact->GetNext())
        untracked += contact->m_EngineRecordIndex == -2 ? 1 : 0;
    EXPECT_EQ(untracked, 1);
    // Its end changes nothing of the record.
    rigidbody.GetBody()->SetTransform(r2Vec2(100.0f, 0.0f), 0.0f);
    DefaultScene().StepWorld(8, 3, 0.02f);
    record = contacts.FindRecord(collider, box);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->touchCount, 0);
    EXPECT_EQ(record->state, CollisionRecord2D::kEnteredAndExited);
}

TEST_F(Collider2DTest, TheSpriteRenderersTilingMessageReachesTheBox)
{
    BoxCollider2D& box = MakeBox("Tiled");
    SpriteTilingProperty sent;
    sent.drawMode = 2;
    sent.size = Vector2f(3.0f, 1.0f);
    sent.spriteSize = Vector2f(1.0f, 1.0f);
    sent.adaptiveThreshold = 0.5f;
    // The message carries only a pointer to the local property, so the collider has to copy what
    // it needs while the message is sent.
    MessageData data = MessageData::Pointer(TypeOf<SpriteTilingProperty>(), &sent);
    box.GetGameObject().SendMessage(kOnSpriteTilingPropertyChange, data);
    EXPECT_EQ(box.GetTilingProperty().drawMode, 2);
    // The names differ between the two sides: the sent size arrives as newSize and the sprite's
    // size as oldSize.
    EXPECT_EQ(box.GetTilingProperty().newSize, Vector2f(3.0f, 1.0f));
    EXPECT_EQ(box.GetTilingProperty().oldSize, Vector2f(1.0f, 1.0f));
    EXPECT_FALSE(box.IsTilingActive());
    box.SetAutoTiling(true);
    EXPECT_TRUE(box.IsTilingActive());
    // A message with a null property means no tiling. The box drops the tiling although auto
    // tiling stays on, and is left with its single fixture.
    MessageData none = MessageData::Pointer(TypeOf<SpriteTilingProperty>(), nullptr);
    box.GetGameObject().SendMessage(kOnSpriteTilingPropertyChange, none);
    EXPECT_FALSE(box.IsTilingActive());
    EXPECT_EQ(box.GetFixtures().size(), 1u);
}

namespace
{
// Boxes beside a sprite renderer (without a sprite), with the tiling outline
// job and the renderer bounds played by doubles.
class SpriteBox2DTest : public Physics2DFixture
{
protected:
    void SetUp() override
    {
        Physics2DFixture::SetUp();
        // The statics outlive a single test, so the count starts again here.
        s_Outlines = 0;
        // The rectangle's left and right halves.
        m_Outline->generate = [](JobFence&, const ColliderTilingProperty&, const Vector2f& lowerLeft, const Vector2f& upperRight,
                                 float tolerance, dynamic_array<Vector2f>& points, dynamic_array<int32_t>& counts)
        {
            // The lambda captures nothing, so it leaves its count and arguments in statics for the
            // tests to read.
            ++s_Outlines;
            s_Tolerance = tolerance;
            s_LowerLeft = lowerLeft;
            s_UpperRight = upperRight;
            const float middle = 0.5f * (lowerLeft.x + upperRight.x);
            // Each pass adds one half as a quad: for a rectangle from -1 to 3 in x the middle is
            // 1, giving -1 to 1 and then 1 to 3.
            for (const float left : {lowerLeft.x, middle})
            {
                const float right = left == lowerLeft.x ? middle : upperRight.x;
                for (const Vector2f& point : {Vector2f(left, lowerLeft.y), Vector2f(right, lowerLeft.y), Vector2f(right, upperRight.y),
                                              Vector2f(left, upperRight.y)})
                    points.push_back(point);
                counts.push_back(4);
            }
            // A polygon too short to be a quad is left out.
            points.push_back(lowerLeft);
            points.push_back(upperRight);
            counts.push_back(2);
        };
    }

    SpriteRenderer& AddSpriteRenderer(GameObject& gameObject)
    {
        Component* component = AddComponentInternal(gameObject, TypeOf<SpriteRenderer>(), nullptr);
        EXPECT_NE(component, nullptr);
        return *static_cast<SpriteRenderer*>(component);
    }

    static inline int s_Outlines = 0;
    static inline float s_Tolerance = 0.0f;
    static inline Vector2f s_LowerLeft, s_UpperRight;
    // Holds the replaced outline job for as long as the fixture lives.
    Seam<SpriteTilingOutlineServices>::ScopedOverride m_Outline;
};

TEST_F(SpriteBox2DTest, TheBoxTakesItsSpriteRenderersTilingAndBuildsTheTiledOutline)
{
    BoxCollider2D& box = MakeBox("Tiled");
    box.SetAutoTiling(true);
    SpriteRenderer& renderer = AddSpriteRenderer(box.GetGameObject());
    renderer.SetSpriteTileMode(1);
    renderer.SetAdaptiveModeThreshold(0.3f);
    renderer.SetDrawMode(kSpriteDrawModeTiled);
    // Clears any tiling the renderer's setters may have passed on, so that only the direct request
    // below can make tiling active.
    box.OnSpriteTilingPropertyChange(nullptr);
    ASSERT_FALSE(box.IsTilingActive());
    const int outlines = s_Outlines;

    // Taken, not rebuilt.
    box.TakeTilingFromSpriteRenderer(box);
    EXPECT_EQ(box.GetTilingProperty().drawMode, kSpriteDrawModeTiled);
    EXPECT_TRUE(box.GetTilingProperty().adaptiveTiling);
    EXPECT_EQ(box.GetTilingProperty().adaptiveTilingThreshold, 0.3f);
    EXPECT_EQ(s_Outlines, outlines);
    ASSERT_TRUE(box.IsTilingActive());

    // The sprite renderer answers the bounds, zero without a sprite.
    AABB bounds(Vector3f(9.0f, 9.0f, 9.0f), Vector3f(9.0f, 9.0f, 9.0f));
    // The bounds start out at 9, so a result of zero shows that they were written and not just
    // left alone.
    EXPECT_TRUE(ColliderTilingExtension::GetRendererBounds(box, bounds));
    EXPECT_EQ(bounds.GetExtent(), Vector3f(0.0f, 0.0f, 0.0f));

    box.SetOffset(Vector2f(1.0f, 0.0f));
    box.SetSize(Vector2f(4.0f, 2.0f));
    EXPECT_GT(s_Outlines, outlines);
    EXPECT_EQ(s_Tolerance, 0.0025f);
    // With offset (1, 0) and size (4, 2) the rectangle runs from (1 - 2, 0 - 1) to (1 + 2, 0 + 1).
    EXPECT_EQ(s_LowerLeft, Vector2f(-1.0f, -1.0f));
    EXPECT_EQ(s_UpperRight, Vector2f(3.0f, 1.0f));
    // One fixture for each half; the path of two points adds none.
    EXPECT_EQ(box.GetFixtures().size(), 2u);

    // Tiling off: the one box again, without the job.
    box.SetAutoTiling(false);
    // Counted after the switch, so that the comparison covers just the rebuild below.
    const int before = s_Outlines;
    box.RecreateShapes(nullptr);
    EXPECT_EQ(s_Outlines, before);
    EXPECT_EQ(box.GetFixtures().size(), 1u);
}

TEST_F(SpriteBox2DTest, ASmartResetFitsTheBoxToTheRendererBounds)
{
    BoxCollider2D& plain = MakeBox("Plain");
    // A size of 5 is not the default, so a reset that changed anything would show.
    plain.SetSize(Vector2f(5.0f, 5.0f));
    // No renderer: nothing to fit.
    plain.SmartReset();
    EXPECT_EQ(plain.GetSize(), Vector2f(5.0f, 5.0f));

    // A mesh renderer (no sprite) whose one triangle spans the bounds centre
    // (1, 2, 0.5), extents (1.5, 0.5, 3).
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    // The first two vertices are the opposite corners of the bounds, and the third is their centre
    // and does not widen them.
    const Vector3f positions[3] = {Vector3f(-0.5f, 1.5f, -2.5f), Vector3f(2.5f, 2.5f, 3.5f), Vector3f(1.0f, 2.0f, 0.5f)};
    mesh->SetVertices(positions, 3);
    mesh->SetSubMeshCount(1, false);
    const uint32_t indices[3] = {0, 1, 2};
    EXPECT_TRUE(mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, true, 0));
    mesh->RecalculateBounds();
    MeshFilter& filter = AddTestComponent<MeshFilter>(plain.GetGameObject());
    AddTestComponent<MeshRenderer>(plain.GetGameObject());
    filter.SetMesh(mesh);
    plain.SmartReset();
    // The box is at the origin, so the centre of the bounds becomes the offset directly. The size
    // is twice the extents, 3 by 1, and the depth is dropped.
    EXPECT_EQ(plain.GetOffset(), Vector2f(1.0f, 2.0f));
    EXPECT_EQ(plain.GetSize(), Vector2f(3.0f, 1.0f));
    EXPECT_EQ(plain.GetFixtures().size(), 1u);
    // The object goes first because its mesh filter still refers to the mesh, which the test made
    // and must delete itself.
    DestroyObjectImmediate(&plain.GetGameObject());
    Object::DeleteInstance(mesh);
}
} // namespace
