// The physics service on real Box2D: contact dispatch, queries, and the sync between transforms and
// bodies.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "physics/PhysicsTestWorld.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PolygonCollider2D.h"
#include "platform/physics/Rigidbody2D.h"

using Engine::BoxCollider2D;
using Engine::CircleCollider2D;
using Engine::Collider2D;
using Engine::Rigidbody2D;
using Engine::Vector2;
using PhysicsTest::TestWorld;

namespace {

// Writes down every physics message its object receives.
class Recorder : public Engine::Component {
    AR_COMPONENT(Recorder)
  public:
    std::vector<std::string> events;
    std::vector<Engine::Collision2D> collisions;
    void OnTriggerEnter2D(Collider2D* c) override {
        events.push_back("trigger enter " + c->gameObject().name());
    }
    void OnTriggerExit2D(Collider2D* c) override {
        events.push_back("trigger exit " + c->gameObject().name());
    }
    void OnCollisionEnter2D(const Engine::Collision2D& c) override {
        events.push_back("collision enter " + c.gameObject().name());
        collisions.push_back(c);
    }
    void OnCollisionExit2D(const Engine::Collision2D& c) override {
        events.push_back("collision exit " + c.gameObject().name());
    }
};

Rigidbody2D& Body(Engine::GameObject& go, float gravityScale = 0) {
    auto* rb = go.AddComponent<Rigidbody2D>();
    rb->gravityScale = gravityScale;
    rb->sleepMode = Engine::RigidbodySleepMode2D::NeverSleep;
    rb->freezeRotation = true;
    return *rb;
}

BoxCollider2D& Box(Engine::GameObject& go, Vector2 size, bool trigger = false) {
    auto* b = go.AddComponent<BoxCollider2D>();
    b->size = size;
    b->isTrigger = trigger;
    return *b;
}

}  // namespace

TEST(Physics, TriggerEnterAndExitReachBothObjectsOnceEach) {
    enum class Disturb { None, RescaleTheAreaEveryFrame, DisableTheAreaInside };
    for (Disturb d : {Disturb::None, Disturb::RescaleTheAreaEveryFrame, Disturb::DisableTheAreaInside}) {
        TestWorld w;
        auto& area = w.Object("Area", {0, 0});
        Box(area, {1, 1}, true);
        auto* areaLog = area.AddComponent<Recorder>();
        area.SetActive(true);
        auto& runner = w.Object("Runner", {-3, 0});
        auto& rb = Body(runner);
        runner.AddComponent<CircleCollider2D>()->radius = 0.25f;
        auto* runnerLog = runner.AddComponent<Recorder>();
        runner.SetActive(true);
        rb.SetVelocity({5, 0});
        for (int f = 0; f < 120; ++f) {
            if (d == Disturb::RescaleTheAreaEveryFrame)
                area.transform().SetLocalScale({1.0f + 0.002f * static_cast<float>(f % 5), 1, 1});
            if (d == Disturb::DisableTheAreaInside && runner.transform().position().x > 0)
                area.GetComponent<BoxCollider2D>()->SetEnabled(false);
            w.RunFrames(1);
        }
        const std::vector<std::string> want{"trigger enter Area", "trigger exit Area"};
        EXPECT_EQ(runnerLog->events, want) << static_cast<int>(d);
        // A switched-off area hears nothing itself; its object does while the component is off.
        EXPECT_EQ(areaLog->events, (std::vector<std::string>{"trigger enter Runner", "trigger exit Runner"}))
            << static_cast<int>(d);
        EXPECT_EQ(w.physics.ContactPairCount(), 0u);
    }
}

TEST(Physics, CollisionEnterAndExitOnceEachWithContactsSeenFromEachSide) {
    TestWorld w;
    auto& ground = w.Object("Ground", {0, 0});
    Box(ground, {10, 1});
    auto* groundLog = ground.AddComponent<Recorder>();
    ground.SetActive(true);
    auto& ball = w.Object("Ball", {0, 2});
    auto& rb = Body(ball, 1);
    ball.AddComponent<CircleCollider2D>()->radius = 0.5f;
    auto* ballLog = ball.AddComponent<Recorder>();
    ball.SetActive(true);

    w.RunFrames(90);  // falls 1.5 units and rests
    ASSERT_EQ(ballLog->events, std::vector<std::string>{"collision enter Ground"});
    ASSERT_EQ(groundLog->events, std::vector<std::string>{"collision enter Ball"});
    const Engine::Collision2D& seen = ballLog->collisions.front();
    EXPECT_EQ(seen.otherCollider, ball.GetComponent<CircleCollider2D>());
    EXPECT_EQ(seen.rigidbody, nullptr);  // the ground has no body
    ASSERT_FALSE(seen.contacts.empty());
    EXPECT_NEAR(seen.contacts[0].normal.y, 1, 1e-3);  // from the ground towards the ball
    EXPECT_GT(seen.relativeVelocity.y, 1);            // the ground came at it from below, as it fell
    EXPECT_NEAR(groundLog->collisions.front().contacts[0].normal.y, -1, 1e-3);
    EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.02f);

    rb.SetVelocity({0, 8});
    w.RunFrames(20);
    EXPECT_EQ(ballLog->events, (std::vector<std::string>{"collision enter Ground", "collision exit Ground"}));
    EXPECT_EQ(groundLog->events.size(), 2u);
}

TEST(Physics, RayCastReturnsEveryHitInOneCallNearestFirst) {
    TestWorld w;
    struct Placed {
        const char* name;
        Vector2 at;
        bool trigger;
    };
    for (const Placed& p : {Placed{"Far", {6, 0}, false}, Placed{"Near", {2, 0}, false},
                            Placed{"Sensor", {4, 0}, true}, Placed{"Above", {4, 3}, false}}) {
        auto& go = w.Object(p.name, p.at);
        Box(go, {1, 1}, p.trigger);
        go.SetActive(true);
    }
    const auto hits = Engine::Physics2D::RaycastAll({0, 0}, {2, 0}, 10);  // direction need not be unit
    std::vector<std::string> names;
    for (const auto& h : hits)
        names.push_back(h.collider->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Near", "Sensor", "Far"}));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_NEAR(hits[0].distance, 1.5f, 1e-3);
    EXPECT_NEAR(hits[2].point.x, 5.5f, 1e-3);
    EXPECT_NEAR(hits[0].normal.x, -1, 1e-3);

    EXPECT_EQ(Engine::Physics2D::RaycastAll({0, 0}, {1, 0}, 1.4f).size(), 0u);  // too short
    EXPECT_EQ(Engine::Physics2D::RaycastAll({2, 0}, {1, 0}, 10).size(), 2u);    // starts inside "Near"
    EXPECT_EQ(Engine::Physics2D::RaycastAll({0, 0}, {0, 0}, 10).size(), 0u);
    EXPECT_EQ(Engine::Physics2D::RaycastAll({0, 0}, {1, 0}, 0).size(), 0u);
}

TEST(Physics, CircleOverlapFindsTouchingCollidersOfEveryKind) {
    TestWorld w;
    auto& box = w.Object("Box", {1.4f, 0});  // its edge at 0.9
    Box(box, {1, 1});
    box.SetActive(true);
    auto& sensor = w.Object("Sensor", {-1.2f, 0});
    Box(sensor, {1, 1}, true);
    sensor.SetActive(true);
    auto& clear = w.Object("Clear", {0, 2.2f});  // 0.2 away
    clear.AddComponent<CircleCollider2D>()->radius = 1;
    clear.SetActive(true);
    auto& corner = w.Object("Corner", {1.2f, 1.2f});  // its AABB overlaps, its shape does not
    corner.AddComponent<CircleCollider2D>()->radius = 0.5f;
    corner.SetActive(true);

    std::vector<std::string> names;
    for (Collider2D* c : Engine::Physics2D::OverlapCircleAll({0, 0}, 1))
        names.push_back(c->gameObject().name());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Box", "Sensor"}));
}

TEST(Physics, ClosestPointOnACollider) {
    TestWorld w;
    auto& box = w.Object("Box", {0, 0});
    Box(box, {2, 2});
    box.SetActive(true);
    auto& tilted = w.Object("Tilted", {10, 0});
    tilted.transform().SetLocalEulerZ(45);
    Box(tilted, {2, 2});
    tilted.SetActive(true);
    auto& circle = w.Object("Circle", {5, 0});
    circle.AddComponent<CircleCollider2D>()->radius = 1;
    circle.SetActive(true);
    struct Case {
        Engine::GameObject* on;
        Vector2 from, want;
    };
    const float diag = std::sqrt(2.0f);
    for (const Case& c : {Case{&box, {3, 0.5f}, {1, 0.5f}}, Case{&box, {0.2f, 0.1f}, {0.2f, 0.1f}},
                          Case{&circle, {5, 3}, {5, 1}}, Case{&tilted, {13, 0}, {10 + diag, 0}}}) {
        const Vector2 p = Engine::Physics2D::ClosestPoint(c.from, *c.on->GetComponent<Collider2D>());
        EXPECT_NEAR(p.x, c.want.x, 2e-3) << c.on->name();
        EXPECT_NEAR(p.y, c.want.y, 2e-3) << c.on->name();
    }
}

TEST(Physics, TransformsAndBodiesFollowEachOther) {
    TestWorld w;
    auto& mover = w.Object("Mover", {0, 0});
    auto& rb = Body(mover);
    rb.freezeRotation = false;
    rb.angularDrag = 0;
    Box(mover, {1, 1});
    mover.SetActive(true);
    auto& rider = w.Object("Rider", {1, 0}, &mover.transform());
    rider.SetActive(true);
    EXPECT_NEAR(rider.transform().position().x, 1, 1e-5);  // read (and remembered) before the steps
    rb.SetVelocity({2, 0});
    rb.SetAngularVelocity(90);                             // degrees per second
    w.RunSteps(50);                                        // one second
    EXPECT_NEAR(mover.transform().position().x, 2, 1e-3);  // body -> transform
    EXPECT_NEAR(mover.transform().eulerZ(), 90, 0.05);
    // What the body wrote back moved the objects below it too: turned a quarter, the rider is above.
    EXPECT_NEAR(rider.transform().position().x, 2, 1e-2);
    EXPECT_NEAR(rider.transform().position().y, 1, 1e-2);

    mover.transform().SetPosition({10, 5, 0});  // the game moves it: transform -> body, speed kept
    w.RunSteps(1);
    EXPECT_NEAR(rb.position().x, 10 + 2 * 0.02f, 1e-3);
    EXPECT_NEAR(rb.position().y, 5, 1e-4);
    EXPECT_NEAR(rb.velocity().x, 2, 1e-4);

    // A collider without a body is static and follows its transform for queries at once.
    auto& wall = w.Object("Wall", {20, 0});
    Box(wall, {1, 1});
    wall.SetActive(true);
    wall.transform().SetPosition({30, 0, 0});
    const auto hits = Engine::Physics2D::RaycastAll({25, 0}, {1, 0}, 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].point.x, 29.5f, 1e-3);
    // A larger scale makes a larger shape.
    wall.transform().SetLocalScale({4, 1, 1});
    EXPECT_NEAR(Engine::Physics2D::RaycastAll({25, 0}, {1, 0}, 10).at(0).point.x, 28, 1e-3);
}

// A body at rest under a parent, then one change from either side; after one step, and later, the
// transform stands where the body is.
TEST(Physics, ATransformAtRestFollowsEveryChangeOfItsBody) {
    using Go = Engine::GameObject;
    struct Case {
        const char* what;
        std::function<void(TestWorld&, Go& holder, Rigidbody2D&)> change;
    };
    const std::vector<Case> cases{
        {"nothing", [](TestWorld&, Go&, Rigidbody2D&) {}},
        {"its parent moved and turned",
         [](TestWorld&, Go& h, Rigidbody2D&) {
             h.transform().SetLocalPosition({-3, 2, 0});
             h.transform().SetLocalEulerZ(40);
         }},
        {"pushed by Box2D",
         [](TestWorld&, Go&, Rigidbody2D& rb) {
             rb.SetVelocity({3, -1});
         }},
        {"turned by Box2D while its rotation was frozen, then freed",
         [](TestWorld& w, Go&, Rigidbody2D& rb) {
             rb.SetAngularVelocity(90);
             w.RunSteps(10);
             rb.SetAngularVelocity(0);
             w.RunSteps(3);
             rb.freezeRotation = false;
         }},
        {"given a pose that is not a number (Box2D keeps its own)",
         [](TestWorld&, Go&, Rigidbody2D& rb) {
             rb.transform().SetLocalPosition({std::nanf(""), 0, 0});
         }},
        {"moved while switched off",
         [](TestWorld&, Go&, Rigidbody2D& rb) {
             rb.SetEnabled(false);
             rb.transform().SetLocalPosition({4, 0, 0});
             rb.SetEnabled(true);
         }},
    };
    for (const Case& c : cases) {
        TestWorld w;
        auto& holder = w.Object("Holder", {1, 1});
        holder.SetActive(true);
        auto& mover = w.Object("Mover", {2, 0}, &holder.transform());
        auto& rb = Body(mover);
        Box(mover, {1, 1});
        mover.SetActive(true);
        w.RunSteps(3);
        c.change(w, holder, rb);
        w.RunSteps(1);
        const Engine::Transform& t = mover.transform();
        EXPECT_NEAR(t.position().x, rb.position().x, 1e-4) << c.what;
        EXPECT_NEAR(t.position().y, rb.position().y, 1e-4) << c.what;
        EXPECT_NEAR(t.eulerZ(), rb.rotation(), 1e-3) << c.what;
        w.RunSteps(2);
        EXPECT_NEAR(t.position().x, rb.position().x, 1e-4) << c.what << ", later";
        EXPECT_NEAR(t.eulerZ(), rb.rotation(), 1e-3) << c.what << ", later";
    }
}

TEST(Physics, ChangesMadeBetweenStepsReachBox2D) {
    // A wall (static, under a plain parent) and a box fixture on a child of a body, both steady for a
    // few steps first; then one change each, seen by a ray along y = 0 from x = -10.
    struct Case {
        const char* what;
        std::function<void(Engine::GameObject& holder, Engine::GameObject& wall, Engine::GameObject& part)>
            change;
        float hitX;
    };
    using Go = Engine::GameObject;
    const auto wallBox = [](Go& wall) { return wall.GetComponent<BoxCollider2D>(); };
    const std::vector<Case> cases{
        {"nothing", [](Go&, Go&, Go&) {}, -0.5f},
        {"the wall's parent moved",
         [](Go& h, Go&, Go&) {
             h.transform().SetLocalPosition({-2, 0, 0});
         },
         -2.5f},
        {"the wall's box grew",
         [&](Go&, Go& w, Go&) {
             wallBox(w)->size = {3, 1};
         },
         -1.5f},
        {"the wall's offset moved",
         [&](Go&, Go& w, Go&) {
             wallBox(w)->offset = {-1, 0};
         },
         -1.5f},
        {"the body's part moved down to the ray",
         [](Go&, Go& w, Go& p) {
             w.SetActive(false);
             p.transform().SetLocalPosition({0, -5, 0});
         },
         3.5f},
        {"the body moved down to the ray",
         [](Go&, Go& w, Go& p) {
             w.SetActive(false);
             p.transform().parent()->SetPosition({6, 0, 0});
         },
         5.5f},
    };
    for (const Case& c : cases) {
        TestWorld w;
        auto& holder = w.Object("Holder", {0, 0});
        holder.SetActive(true);
        auto& wall = w.Object("Wall", {0, 0}, &holder.transform());
        Box(wall, {1, 1});
        wall.SetActive(true);
        auto& body = w.Object("Body", {4, 5});
        Body(body);
        body.SetActive(true);
        auto& part = w.Object("Part", {0, 0}, &body.transform());
        Box(part, {1, 1});
        part.SetActive(true);
        w.RunSteps(3);
        c.change(holder, wall, part);
        w.RunSteps(1);
        const auto hits = Engine::Physics2D::RaycastAll({-10, 0}, {1, 0}, 30);
        ASSERT_FALSE(hits.empty()) << c.what;
        EXPECT_NEAR(hits[0].point.x, c.hitX, 1e-3) << c.what;
    }
}

// A collider's shape is kept in the frame of its body (its own static one when it has no Rigidbody2D).
// Turned, moved without turning, turned back: after each step the long box lies where the transforms
// put it, found by a probe at one end and missed by one across.
TEST(Physics, CollidersFollowTheirBodysTurnsAndMoves) {
    struct Pose {
        float degrees;
        Vector2 at;
    };
    const std::vector<Pose> poses{{90, {0, 0}}, {90, {5, 0}}, {90, {5, 3}}, {0, {5, 3}}, {-90, {-2, 1}}};
    for (const bool onABody : {true, false}) {
        TestWorld w;
        auto& holder = w.Object("Holder", {0, 0});
        if (onABody) Body(holder).bodyType = Engine::RigidbodyType2D::Kinematic;
        holder.SetActive(true);
        // The box: 2 long on x, its centre 2 along the holder's x (the child's place, or its offset).
        auto& part = onABody ? w.Object("Part", {2, 0}, &holder.transform()) : holder;
        auto& box = Box(part, {2, 0.5f});
        if (!onABody) box.offset = {2, 0};
        part.SetActive(true);
        w.RunSteps(2);
        for (const Pose& pose : poses) {
            holder.transform().SetLocalEulerZ(pose.degrees);
            holder.transform().SetLocalPosition(pose.at);
            w.RunSteps(1);
            const float r = pose.degrees * Engine::Mathf::Deg2Rad;
            const Vector2 along{std::cos(r), std::sin(r)}, across{-along.y, along.x};
            const Vector2 centre = pose.at + along * 2;
            const std::string what = std::string(onABody ? "body" : "static") + " at " +
                                     std::to_string(pose.degrees) + " degrees, " + std::to_string(pose.at.x) +
                                     ", " + std::to_string(pose.at.y);
            const auto found = [&](Vector2 p) {
                const auto hits = Engine::Physics2D::OverlapCircleAll(p, 0.05f);
                return std::find(hits.begin(), hits.end(), &box) != hits.end();
            };
            EXPECT_TRUE(found(centre + along * 0.9f)) << what;
            EXPECT_FALSE(found(centre + across * 0.9f)) << what;
            EXPECT_EQ(box.attachedRigidbody() != nullptr, onABody) << what;
        }
    }
}

TEST(Physics, StaticCollidersFollowEveryChangeWithoutAStepBetween) {
    // A wall of each kind around x = 0, steady for a few steps and read by a ray; then one change, seen
    // by the next ray along y = 0 from x = -10 (a query brings Box2D up to date as a step does) and
    // still there after a step. The triangle's bottom edge lies on the ray: it is met on its slope.
    using Go = Engine::GameObject;
    enum { kBox, kCircle, kTriangle };
    struct Case {
        const char* what;
        std::function<void(Go& wall, Go& holder)> change;
        std::array<float, 3> hitX;  // box, circle, triangle
    };
    const std::vector<Case> cases{
        {"nothing", [](Go&, Go&) {}, {-0.5f, -0.5f, -0.25f}},
        {"grown",
         [](Go& w, Go&) {
             if (auto* b = w.GetComponent<BoxCollider2D>()) b->size = {2, 1};
             if (auto* c = w.GetComponent<CircleCollider2D>()) c->radius = 1;
             if (auto* p = w.GetComponent<Engine::PolygonCollider2D>())
                 p->points = {{-1, -0.5f}, {1, -0.5f}, {0, 0.5f}};
         },
         {-1, -1, -0.5f}},
        {"offset",
         [](Go& w, Go&) {
             w.GetComponent<Collider2D>()->offset = {-2, 0};
         },
         {-2.5f, -2.5f, -2.25f}},
        {"moved by its parent",
         [](Go&, Go& h) {
             h.transform().SetLocalPosition({3, 0, 0});
         },
         {2.5f, 2.5f, 2.75f}},
        {"scaled by its parent",
         [](Go&, Go& h) {
             h.transform().SetLocalScale({4, 1, 1});
         },
         {-2, -2, -1}},
        {"moved while switched off",
         [](Go& w, Go&) {
             w.SetActive(false);
             w.transform().SetLocalPosition({-4, 0, 0});
             w.SetActive(true);
         },
         {-4.5f, -4.5f, -4.25f}},
    };
    for (const int kind : {kBox, kCircle, kTriangle})
        for (const Case& c : cases) {
            const std::string what = std::to_string(kind) + ": " + c.what;
            TestWorld w;
            auto& holder = w.Object("Holder", {0, 0});
            holder.SetActive(true);
            auto& wall = w.Object("Wall", {0, 0}, &holder.transform());
            if (kind == kBox) Box(wall, {1, 1});
            if (kind == kCircle) wall.AddComponent<CircleCollider2D>()->radius = 0.5f;
            if (kind == kTriangle)
                wall.AddComponent<Engine::PolygonCollider2D>()->points = {
                    {-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}};
            wall.SetActive(true);
            w.RunSteps(3);
            ASSERT_FALSE(Engine::Physics2D::RaycastAll({-10, 0}, {1, 0}, 30).empty()) << what;
            c.change(wall, holder);
            const auto hits = Engine::Physics2D::RaycastAll({-10, 0}, {1, 0}, 30);
            ASSERT_FALSE(hits.empty()) << what;
            EXPECT_NEAR(hits[0].point.x, c.hitX[kind], 1e-3) << what;
            w.RunSteps(1);
            EXPECT_NEAR(Engine::Physics2D::RaycastAll({-10, 0}, {1, 0}, 30).at(0).point.x, c.hitX[kind], 1e-3)
                << what << ", after a step";
        }
}

TEST(Physics, ForceModesAndMass) {
    TestWorld w;
    auto& go = w.Object("Mass", {0, 0});
    auto& rb = Body(go);
    rb.mass = 2;
    Box(go, {1, 1});
    go.SetActive(true);
    rb.AddForce({4, 0}, Engine::ForceMode2D::Impulse);
    EXPECT_NEAR(rb.velocity().x, 2, 1e-4);  // impulse / mass, at once
    rb.SetVelocity({0, 0});
    rb.AddForce({10, 0});  // continuous: spent over the next step, then gone
    w.RunSteps(1);
    EXPECT_NEAR(rb.velocity().x, 10 / 2.0f * 0.02f, 1e-4);
    w.RunSteps(3);
    EXPECT_NEAR(rb.velocity().x, 0.1f, 1e-4);
}

TEST(Physics, ChildCollidersBecomeFixturesOfTheBodyAbove) {
    TestWorld w;
    auto& root = w.Object("Root", {0, 3});
    Body(root, 1);
    root.SetActive(true);
    auto& foot = w.Object("Foot", {0.5f, -1}, &root.transform());
    Box(foot, {1, 0.2f});
    foot.SetActive(true);
    auto& ground = w.Object("Ground", {0, 0});
    Box(ground, {10, 1});
    ground.SetActive(true);
    EXPECT_EQ(foot.GetComponent<Collider2D>()->attachedRigidbody(), root.GetComponent<Rigidbody2D>());
    w.RunFrames(120);
    // The body rests on its child's box: root at 0.5 (ground top) + 0.1 + 1.
    EXPECT_NEAR(root.transform().position().y, 1.6f, 0.02f);
}

// A body that comes after its colliders takes over those on its object and below, down to the next
// body, and only those; when it goes, they return to the body above or become static.
TEST(Physics, ABodyEnabledLaterTakesOnlyTheCollidersBelowIt) {
    TestWorld w;
    auto& top = w.Object("Top", {0, 0});
    Body(top);
    top.SetActive(true);
    auto& mid = w.Object("Mid", {1, 0}, &top.transform());
    auto& own = Box(mid, {1, 1});
    auto& low = w.Object("Low", {1, 0}, &mid.transform());
    auto& lowBox = Box(low, {1, 1});
    auto& deep = w.Object("Deep", {1, 0}, &low.transform());
    Body(deep);
    auto& deepBox = Box(deep, {1, 1});
    auto& side = w.Object("Side", {0, 5});
    auto& sideBox = Box(side, {1, 1});
    auto& loose = w.Object("Loose", {5, 5});
    auto& looseBox = Box(loose, {1, 1});
    for (Engine::GameObject* go : {&mid, &low, &deep, &side, &loose})
        go->SetActive(true);
    auto* topBody = top.GetComponent<Rigidbody2D>();
    auto* deepBody = deep.GetComponent<Rigidbody2D>();
    ASSERT_EQ(own.attachedRigidbody(), topBody);
    ASSERT_EQ(lowBox.attachedRigidbody(), topBody);
    ASSERT_EQ(looseBox.attachedRigidbody(), nullptr);

    auto* midBody = &Body(mid);  // added to an active object
    w.RunSteps(1);
    EXPECT_EQ(own.attachedRigidbody(), midBody);
    EXPECT_EQ(lowBox.attachedRigidbody(), midBody);
    EXPECT_EQ(deepBox.attachedRigidbody(), deepBody);
    EXPECT_EQ(sideBox.attachedRigidbody(), nullptr);
    EXPECT_EQ(looseBox.attachedRigidbody(), nullptr);
    EXPECT_TRUE(own.IsSimulated() && lowBox.IsSimulated());

    // A static collider under an object that gains a body becomes its fixture.
    auto* looseBody = &Body(loose);
    w.RunSteps(1);
    EXPECT_EQ(looseBox.attachedRigidbody(), looseBody);
    EXPECT_EQ(sideBox.attachedRigidbody(), nullptr);

    midBody->SetEnabled(false);
    w.RunSteps(1);
    EXPECT_EQ(own.attachedRigidbody(), topBody);
    EXPECT_EQ(lowBox.attachedRigidbody(), topBody);
    EXPECT_EQ(deepBox.attachedRigidbody(), deepBody);
    looseBody->SetEnabled(false);
    w.RunSteps(1);
    EXPECT_EQ(looseBox.attachedRigidbody(), nullptr);
    EXPECT_TRUE(looseBox.IsSimulated());
    EXPECT_TRUE(w.Errors().empty());
}

TEST(Physics, DegenerateShapesAreRefusedAtLoadOrReported) {
    TestWorld w;
    auto& flat = w.Object("Flat", {0, 0});
    flat.transform().SetLocalScale({0, 1, 1});
    Box(flat, {1, 1});
    flat.SetActive(true);  // Box2D would abort on a polygon with no area
    EXPECT_FALSE(flat.GetComponent<Collider2D>()->IsSimulated());
    ASSERT_EQ(w.Errors().size(), 1u);
    EXPECT_NE(w.Errors()[0].find("'Flat'"), std::string::npos);
    flat.transform().SetLocalScale({1, 1, 1});
    EXPECT_EQ(Engine::Physics2D::RaycastAll({-3, 0}, {1, 0}, 5).size(), 1u);  // it takes part again
}
