// The particle system: bursts and rate, play/stop/is-playing, change over life, spawning from a
// template, and drawing among the world sprites with its blending.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "app/GameHost.h"
#include "data/TempAssets.h"
#include "physics/PhysicsTestWorld.h"
#include "platform/data/AssetDatabase.h"
#include "platform/data/Prefab.h"
#include "platform/fx/GravitySource.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/SpriteRenderer.h"

using Engine::ParticleSystem;
using PhysicsTest::TestWorld;

namespace {

// A minimal drawing, enough for the sprites and the particles of the spawn test to share one art
// file.
const char* kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><circle cx="5" cy="5" r="5"/></svg>)";

// The fields are set before SetActive(true), since activation is what acts on playOnAwake. With a
// rate of 0 and playOnAwake off, nothing is emitted until the test calls Play or Emit, so a test
// can still change any field after this returns.
ParticleSystem& Effect(TestWorld& w, bool playOnAwake = false) {
    auto& go = w.Object("Effect");
    auto* ps = go.AddComponent<ParticleSystem>();
    ps->playOnAwake = playOnAwake;
    // Both ends of the range are equal, so every particle lives exactly 2 s and the counts do not
    // depend on random draws.
    ps->startLifetime = {2, 2};
    ps->rateOverTime = 0;
    go.SetActive(true);
    return *ps;
}

}  // namespace

TEST(ParticleSystem, BurstsAndRateEmitOnScheduleAndAOneShotEndsWithItsParticles) {
    TestWorld w;
    ParticleSystem& ps = Effect(w);
    ps.looping = false;
    ps.duration = 1;
    // Each entry is a time in seconds and a count: 12 at the start, then 3 at 0.5 s, 15 in all.
    ps.bursts = {{0, 12}, {0.5f, 3}};
    EXPECT_FALSE(ps.IsPlaying());
    ps.Play();
    w.RunFrames(1);
    EXPECT_EQ(ps.ParticleCount(), 12);
    w.RunFrames(35);  // 0.6 s
    EXPECT_EQ(ps.ParticleCount(), 15);
    w.RunFrames(60);  // the cycle is over: no more bursts, the particles live on
    EXPECT_EQ(ps.ParticleCount(), 15);
    EXPECT_FALSE(ps.IsEmitting());
    EXPECT_TRUE(ps.IsPlaying());
    // 156 frames have now run, 2.6 s. The last burst came at 0.5 s and lives 2 s, so its particles
    // end at about 2.5 s.
    w.RunFrames(60);  // all have lived their 2 s
    EXPECT_EQ(ps.ParticleCount(), 0);
    EXPECT_FALSE(ps.IsPlaying());

    ParticleSystem& steady = Effect(w);
    steady.rateOverTime = 30;
    steady.Play();
    w.RunFrames(60);
    // 30 a second for 60 frames of 1/60 s gives 30, with none yet old enough to die. The tolerance
    // of 1 allows for rounding in the time added up each frame.
    EXPECT_NEAR(steady.ParticleCount(), 30, 1);
    steady.Play();  // playing already: nothing restarts
    EXPECT_TRUE(steady.IsPlaying());
    steady.Stop();
    // Stop ends IsPlaying at once even with particles left, unlike a one-shot running out, which
    // stays playing until its last particle is gone. IsAlive still reports those particles.
    EXPECT_FALSE(steady.IsPlaying());
    const int alive = steady.ParticleCount();
    w.RunFrames(30);
    EXPECT_EQ(steady.ParticleCount(), alive) << "stopped: no new ones, the old ones live out their time";
    EXPECT_TRUE(steady.IsAlive());
}

TEST(ParticleSystem, ColourSizeAndGravityOverLife) {
    TestWorld w;
    ParticleSystem& ps = Effect(w);
    ps.startLifetime = {1, 1};
    ps.startSpeed = {0, 0};
    ps.startSize = {0.4f, 0.4f};
    ps.gravityModifier = 1;
    ps.startColor = {1, 0.5f, 0.5f, 1};
    ps.colorOverLifetime = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    ps.sizeOverLifetime = Engine::AnimationCurve::Linear(0, 1, 1, 0.5f);
    ps.Emit(1);
    // 30 frames are 0.5 s, half of the 1 s life. The curves multiply the start values: alpha 1 *
    // 0.5 = 0.5, green 0.5 * 1 = 0.5, size 0.4 * 0.75 = 0.3.
    w.RunFrames(30);
    const auto& p = ps.Particles().at(0);
    EXPECT_NEAR(ps.ColorOf(p).a, 0.5f, 0.01f);
    EXPECT_NEAR(ps.ColorOf(p).g, 0.5f, 1e-5f);
    EXPECT_NEAR(ps.SizeOf(p), 0.3f, 0.005f);
    EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 0.01f);  // the physics gravity
}

TEST(ParticleSystem, SpawnsFromATemplateAndDrawsAmongTheSprites) {
    Game::RegisterGameComponents();  // the template's file names its components
    TestWorld w;
    w.world.Get<Engine::AssetDatabase>().SetRoot(DataTest::MakeTempAssets(
        "fx-spawn", {{"art/dot.svg", kSvg},
                     {"prefabs/Glow.json", R"({"name": "Glow", "components": [{"type": "ParticleSystem",
                        "bursts": [{"time": 0, "count": 5}], "rateOverTime": 0, "blend": "Additive",
                        "sprite": "art/dot.svg", "sortingOrder": 5}]})"}}));
    auto& cam = w.Object("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Engine::Camera>();
    cam.SetActive(true);
    // Orders 0 and 10 lie on either side of the effect's 5, so the particles must be sorted in
    // between.
    for (int order : {0, 10}) {
        auto& s = w.Object("Sprite " + std::to_string(order));
        auto* r = s.AddComponent<Engine::SpriteRenderer>();
        r->sprite.Load(w.world.Get<Engine::AssetDatabase>(), "art/dot.svg");
        r->sortingOrder = order;
        s.SetActive(true);
    }
    Engine::Prefab<ParticleSystem> glow;
    glow.Load(w.world.Get<Engine::AssetDatabase>(), "prefabs/Glow.json");
    ParticleSystem* ps = ParticleSystem::Spawn(glow, {3, 4, 0});
    EXPECT_TRUE(ps->IsPlaying());  // the template plays on awake
    w.RunFrames(1);
    ASSERT_EQ(ps->ParticleCount(), 5);
    EXPECT_NEAR(ps->WorldPosition(ps->Particles()[0]).x, 3, 0.5f);

    Engine::DrawList list;
    Engine::BuildDrawList(w.world, list);
    std::vector<int> orders;
    int additive = 0;
    for (const auto& item : list.items) {
        orders.push_back(item.sortingOrder);
        additive += item.additive;
    }
    // Each particle is an item of its own, and the list is compared in sequence, so this checks
    // the sorting as well as the count.
    EXPECT_EQ(orders, (std::vector<int>{0, 5, 5, 5, 5, 5, 10}));
    EXPECT_EQ(additive, 5);
}

// An effect that has nothing left to show is no longer advanced; playing or emitting brings it back,
// and so does switching it off and on.
TEST(ParticleSystem, AnIdleEffectComesBackOnPlayEmitAndReactivation) {
    TestWorld w;
    ParticleSystem& ps = Effect(w);
    ps.looping = false;
    ps.duration = 0.5f;
    ps.startLifetime = {0.25f, 0.25f};
    ps.startSpeed = {1, 1};
    ps.bursts = {{0, 4}};
    ps.Play();
    // 1 s covers the 0.5 s cycle and the 0.25 s life of the particles, so the effect is idle from
    // here.
    w.RunFrames(60);
    ASSERT_FALSE(ps.IsAlive());

    ps.Emit(2);
    ASSERT_EQ(ps.ParticleCount(), 2);
    // A copy, not a reference, so that it keeps the starting point while the particle moves.
    const Engine::Vector2 start = ps.Particles()[0].position;
    w.RunFrames(3);
    EXPECT_GT(ps.Particles()[0].age, 0.04f) << "emitted into an idle effect: the particles age";
    EXPECT_NE(ps.Particles()[0].position.x, start.x) << "and move";
    w.RunFrames(30);
    EXPECT_EQ(ps.ParticleCount(), 0) << "and run out";

    w.RunFrames(10);
    ps.Play();
    EXPECT_TRUE(ps.IsPlaying());
    w.RunFrames(1);
    EXPECT_EQ(ps.ParticleCount(), 4) << "played again: the burst comes";
    w.RunFrames(60);
    EXPECT_FALSE(ps.IsPlaying());

    // Must be set before the object is switched on again, because activation is when it counts.
    ps.playOnAwake = true;
    ps.gameObject().SetActive(false);
    ps.gameObject().SetActive(true);
    w.RunFrames(1);
    EXPECT_EQ(ps.ParticleCount(), 4) << "switched on again: it plays on awake";
    // Clear removes the particles but leaves the cycle running. The burst at time 0 has already
    // gone off, so nothing new appears and playing ends when the 0.5 s are over.
    ps.Clear();
    w.RunFrames(1);
    EXPECT_TRUE(ps.IsEmitting());
    w.RunFrames(60);
    EXPECT_FALSE(ps.IsPlaying()) << "cleared while emitting: it ends with its cycle";
}

// A step moves every particle by the plain per-field arithmetic (velocity pulled and dragged, then
// position moved by it), bit for bit, and keeps the survivors in their order.
TEST(ParticleSystem, AStepMovesEachParticleByThePlainArithmeticAndKeepsTheSurvivorsInOrder) {
    TestWorld w;
    ParticleSystem& ps = Effect(w);
    ps.startLifetime = {0.05f, 0.6f};
    ps.startSpeed = {-3, 7};
    ps.radius = 0.7f;
    ps.spread = 360;
    ps.gravityModifier = 0.35f;
    ps.drag = 1.7f;
    ps.transform().SetPosition({-2.5f, 1e-3f, 0});
    ps.Emit(37);
    const Engine::Vector2 gravity = Engine::World::Current().FindAs<Engine::GravitySource>()->gravity();
    // Comparing the bit patterns also tells 0 from -0, which a float comparison takes as equal.
    const auto bits = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    for (const float dt : {0.1f, 1.0f / 60, 0.25f}) {
        std::vector<ParticleSystem::Particle> expected;
        // The order of the operations matters here: another grouping could round differently and
        // fail the bitwise comparison.
        const Engine::Vector2 pull = gravity * ps.gravityModifier * dt;
        // Dividing keeps the factor between 0 and 1 for any positive drag and step: 1.7 * 0.1
        // gives 1 / 1.17, about 0.855.
        const float keep = 1.0f / (1.0f + ps.drag * dt);
        // Works on copies taken before Simulate, so the system's own particles stay untouched
        // until the real step. The next round starts from the state just checked.
        for (ParticleSystem::Particle q : ps.Particles()) {
            q.age += dt;
            q.velocity = (q.velocity + pull) * keep;
            q.position += q.velocity * dt;
            // A particle whose age exactly reaches its lifetime is already gone.
            if (!(q.age >= q.lifetime)) expected.push_back(q);
        }
        ps.Simulate(dt);
        ASSERT_EQ(ps.Particles().size(), expected.size()) << dt;
        // Holds from the first step only if some of the 37 random lifetimes, drawn from 0.05 to
        // 0.6 s, are at most 0.1 s.
        ASSERT_LT(expected.size(), 37u) << "some ran out on the way";
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& got = ps.Particles()[i];
            const auto& want = expected[i];
            // Only the first pair is spelled out; it fixes the element type of the list, and the
            // bare braces after it convert to that type.
            for (const auto& [a, b] : {std::pair{got.position.x, want.position.x},
                                       {got.position.y, want.position.y},
                                       {got.velocity.x, want.velocity.x},
                                       {got.velocity.y, want.velocity.y},
                                       {got.age, want.age},
                                       {got.lifetime, want.lifetime},
                                       {got.size, want.size}})
                ASSERT_EQ(bits(a), bits(b)) << "particle " << i << " after a step of " << dt;
        }
    }
}
