/*
 * Gives the data tests two components and a shared journal, so that a test can load or bind data,
 * fire events and compare what ran. RegisterComponents puts both types in the registry and comes
 * before a scene using them is loaded or a method is bound by its name. Reflect hands a type's
 * fields to a visitor under string names. The lifecycle overrides bump static counters, while the
 * target's event methods append text to one list, whose order is the order of the calls.
 */
#pragma once
// Small components for the data-layer tests: one with a field of every kind, one that event lists
// call. Registered once per process under names no game type uses.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Component.h"
#include "platform/data/Asset.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/EventList.h"
#include "platform/data/FieldVisitor.h"
#include "platform/data/Prefab.h"
#include "platform/data/SpriteAsset.h"

namespace DataTest {
enum class Mode { Idle, Run, Fly };
}
AR_ENUM_NAMES(DataTest::Mode, "Idle", "Run", "Fly");

namespace DataTest {

using namespace Engine;

// Lifecycle calls and event calls of every test component, in order.
struct Journal {
    static inline int awakes = 0;
    static inline int enables = 0;
    static inline std::vector<std::string> calls;
    // The members are static and outlive a single test, so counts from an earlier test or a scene
    // load stay until this runs.
    static void Reset() {
        awakes = 0;
        enables = 0;
        calls.clear();
    }
};

struct Slot {
    int Size = 0;
    Vector2 offset{};
    Ref<GameObject> marker;
    std::vector<float> weights;
    // A visitor reaches only what is passed here, so a new member needs its own line.
    void Reflect(FieldVisitor& v) {
        v.Field("Size", Size);
        v.Field("offset", offset);
        v.Field("marker", marker);
        v.Field("weights", weights);
    }
};

class DataTestTarget;

class DataTestComp : public Component {
    AR_COMPONENT(DataTestComp)
  public:
    float speed = 1;
    int count = 11;
    bool flag = false;
    std::string title = "untitled";
    Vector2 aim{};
    Vector3 spot{9, 9, 9};
    Color tint = Color::White();
    Color glow = Color::Black();
    Mode mode = Mode::Idle;
    std::vector<int> numbers;
    std::vector<Slot> slots;
    Ref<GameObject> other;
    Ref<DataTestTarget> target;
    Ref<Transform> anchor;
    Prefab<> prefab;
    Prefab<DataTestTarget> targetPrefab;
    Asset<SpriteAsset> sprite;
    AnimationCurve curve;
    EventList onFire;

    // What Awake saw: fields and references are bound before any lifecycle call.
    bool awakeSawTarget = false;
    // Still -1 if Awake never ran; 11, the default of count, if it ran before a different value
    // was bound.
    int awakeSawCount = -1;

    void Reflect(FieldVisitor& v) override {
        v.Field("speed", speed);
        v.Field("count", count);
        v.Field("flag", flag);
        v.Field("title", title);
        v.Field("aim", aim);
        v.Field("spot", spot);
        v.Field("tint", tint);
        v.Field("glow", glow);
        v.Field("mode", mode);
        v.Field("numbers", numbers);
        v.Field("slots", slots);
        v.Field("other", other);
        v.Field("target", target);
        v.Field("anchor", anchor);
        v.Field("prefab", prefab);
        v.Field("targetPrefab", targetPrefab);
        v.Field("sprite", sprite);
        v.Field("curve", curve);
        v.Field("onFire", onFire);
    }

  protected:
    // Defined below DataTestTarget, which is only forward-declared at this point.
    void Awake() override;
    void OnEnable() override { ++Journal::enables; }
};

class DataTestTarget : public Component {
    AR_COMPONENT(DataTestTarget)
  public:
    Ref<DataTestTarget> peer;
    Ref<GameObject> tip;

    void Reflect(FieldVisitor& v) override {
        v.Field("peer", peer);
        v.Field("tip", tip);
    }
    void Ping() { Journal::calls.push_back(gameObject().name() + ".Ping"); }
    // Called on an object named "Target" with "hi", this records "Target.Say:hi"; an empty
    // argument still leaves the colon.
    void Say(const std::string& s) { Journal::calls.push_back(gameObject().name() + ".Say:" + s); }
    void Shout(std::string s) { Journal::calls.push_back(gameObject().name() + ".Shout:" + s); }
    // The view is copied into a string before this returns, so the journal never refers to the
    // caller's buffer.
    void Murmur(std::string_view s) {
        Journal::calls.push_back(gameObject().name() + ".Murmur:" + std::string(s));
    }

  protected:
    void Awake() override { ++Journal::awakes; }
    void OnEnable() override { ++Journal::enables; }
};

inline void DataTestComp::Awake() {
    ++Journal::awakes;
    awakeSawTarget = target.Get() != nullptr;
    awakeSawCount = count;
}

inline void RegisterComponents() {
    // The initialiser of a local static runs once per process, so each fixture can call this
    // freely without registering a type twice.
    static const bool once = [] {
        auto& registry = ComponentRegistry::Instance();
        registry.Register<DataTestComp>();
        registry.Register<DataTestTarget>()
            .Method("Ping", &DataTestTarget::Ping)
            .Method("Say", &DataTestTarget::Say)
            .Method("Shout", &DataTestTarget::Shout)
            .Method("Murmur", &DataTestTarget::Murmur);
        return true;
    }();
    (void)once;
}

inline std::string FixtureAssets() {
    // The std::string wrapper makes + join text, which two plain literals could not do.
    return std::string(AR_TEST_FIXTURES) + "/data";
}

}  // namespace DataTest
