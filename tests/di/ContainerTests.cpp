// The dependency-injection container and the scene scope: constructor injection, one instance per
// registration, entry points started once, registrations found in a scene even when hidden, and
// errors that name the types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/di/Container.h"
#include "platform/di/LifetimeScope.h"

namespace {

using Engine::ContainerBuilder;
using Engine::DiError;
using Engine::Lifetime;

// The container calls the constructors itself with injected arguments, so the types below log
// through this global. It is set while a Container fixture lives; building Clock, Board or Gate
// outside one would write through null.
std::vector<std::string>* g_events = nullptr;

struct Clock {
    Clock() { g_events->push_back("Clock built"); }
    int now = 7;
};

struct Board {
    using Inject = Engine::Inject<Clock>;
    explicit Board(Clock& c) : clock(c) { g_events->push_back("Board built"); }
    Clock& clock;
};

struct Gate : Engine::IStartable {
    using Inject = Engine::Inject<Board, Clock>;
    Gate(Board& b, Clock& c) : board(b), clock(c) { g_events->push_back("Gate built"); }
    void Start() override { g_events->push_back("Gate started at " + std::to_string(clock.now)); }
    Board& board;
    Clock& clock;
};

struct Needy {
    using Inject = Engine::Inject<Clock>;
    explicit Needy(Clock&) {}
};

// Tail and Ouroboros need each other, so neither can be built first. The forward declaration is
// enough because Tail just takes a reference.
struct Ouroboros;
struct Tail {
    using Inject = Engine::Inject<Ouroboros>;
    explicit Tail(Ouroboros&) {}
};
struct Ouroboros {
    using Inject = Engine::Inject<Tail>;
    explicit Ouroboros(Tail&) {}
};

struct Container : ::testing::Test {
    std::vector<std::string> events;
    Container() { g_events = &events; }
    ~Container() override { g_events = nullptr; }
};

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DiError& e) {
        return e.what();
    }
    // Differs from the expected texts, so a call that throws nothing fails with a readable
    // comparison. Exceptions of other types pass through to GoogleTest.
    return "(no error)";
}

TEST_F(Container, BuildsByConstructorOnceAndStartsEntryPointsOnce) {
    ContainerBuilder b;
    // Registered ahead of what it needs: dependencies are looked up when an instance is built, so
    // the order of registration does not matter.
    b.RegisterEntryPoint<Gate>(Lifetime::Singleton);
    b.Register<Board>(Lifetime::Singleton);
    b.Register<Clock>(Lifetime::Singleton);
    std::vector<std::string> order;
    for (const auto& r : b.Registrations())
        order.push_back(r.typeName);
    EXPECT_EQ(order, (std::vector<std::string>{"Gate", "Board", "Clock"}));
    auto c = b.Build();
    EXPECT_TRUE(events.empty());  // nothing is built before it is needed
    c->StartEntryPoints();
    c->StartEntryPoints();
    // Gate needs Board and Board needs Clock, so the deepest is built first. Gate's own Clock
    // parameter gets the same instance, so "Clock built" appears once, and one "Gate started"
    // after two calls shows the second call did nothing. The 7 is Clock::now.
    EXPECT_EQ(events,
              (std::vector<std::string>{"Clock built", "Board built", "Gate built", "Gate started at 7"}));
    Gate& gate = c->Resolve<Gate>();
    EXPECT_EQ(&gate.clock, &c->Resolve<Clock>());
    EXPECT_EQ(&gate.board.clock, &gate.clock);  // one Clock for everyone
}

TEST_F(Container, ErrorsNameTheTypes) {
    EXPECT_EQ(ErrorOf([] {
                  ContainerBuilder b;
                  b.Register<Needy>(Lifetime::Singleton);
                  b.Build()->Resolve<Needy>();
              }),
              "dependency scope: nothing is registered as Clock (needed by Needy)");
    EXPECT_EQ(ErrorOf([] { ContainerBuilder().Build()->Resolve<Clock>(); }),
              "dependency scope: nothing is registered as Clock");
    EXPECT_EQ(ErrorOf([] {
                  ContainerBuilder b;
                  b.Register<Tail>(Lifetime::Singleton).Register<Ouroboros>(Lifetime::Singleton);
                  // The chain in the message starts at the type asked for: resolving Tail leads to
                  // Ouroboros and back to Tail.
                  b.Build()->Resolve<Tail>();
              }),
              "dependency scope: Tail needs itself (Tail -> Ouroboros -> Tail)");
    EXPECT_EQ(ErrorOf([] {
                  ContainerBuilder b;
                  // Build is not called, so the error has to come from the second Register itself.
                  b.Register<Clock>(Lifetime::Singleton).Register<Clock>(Lifetime::Singleton);
              }),
              "dependency scope: Clock is registered twice");
}

// A scope in a scene: a hidden component is found and injected; the container goes with the scope.
struct Panel : Engine::Component {
    AR_COMPONENT(Panel)
};

struct PanelUser : Engine::IStartable {
    using Inject = Engine::Inject<Panel>;
    explicit PanelUser(Panel& p) : panel(&p) {}
    void Start() override { ++starts; }
    // The Panel belongs to the scene and can be destroyed while this object lives, so it is held
    // as a Ref and not as a plain reference.
    Engine::Ref<Panel> panel;
    static inline int starts = 0;
};

struct TestScope : Engine::LifetimeScope {
    AR_COMPONENT(TestScope)
  protected:
    void Configure(Engine::ScopeBuilder& b) override {
        b.RegisterComponentInHierarchy<Panel>();
        b.RegisterEntryPoint<PanelUser>(Lifetime::Singleton);
    }
};

struct LifetimeScope : ::testing::Test {
    Engine::World world;
    LifetimeScope() {
        world.logEcho = false;
        world.SetBuildList({"test"});
        world.SetSceneLoader([](Engine::Scene&, const std::string&) {});
        world.LoadSceneNow(0);
    }
};

TEST_F(LifetimeScope, FindsHiddenComponentsAndStartsOncePerScope) {
    Engine::GameObject* hidden = world.CreateObject("Hidden");
    hidden->SetActive(false);
    Engine::GameObject* inner = world.CreateObject("Inner");
    // Inner is active itself but hidden through its parent, so the search has to cover inactive
    // branches and not just roots.
    inner->transform().SetParent(&hidden->transform());
    Panel* panel = inner->AddComponent<Panel>();
    // The counter is static and sums over all scopes, so it has to be cleared before counting.
    PanelUser::starts = 0;

    Engine::GameObject* scopeObject = world.CreateObject("Scope");
    auto* scope = scopeObject->AddComponent<TestScope>();
    world.Frame(1.0 / 60);
    ASSERT_TRUE(scope->container());
    EXPECT_EQ(PanelUser::starts, 1);
    EXPECT_EQ(&scope->container()->Resolve<Panel>(), panel);
    scopeObject->SetActive(false);
    scopeObject->SetActive(true);
    world.Frame(1.0 / 60);
    EXPECT_EQ(PanelUser::starts, 1);

    // A second scope builds its own container and starts its own entry point.
    world.CreateObject("Scope 2")->AddComponent<TestScope>();
    // No frame runs in between, so the container is built and its entry point started within
    // AddComponent.
    EXPECT_EQ(PanelUser::starts, 2);

    // A registered component that is gone is named, not dereferenced.
    world.Destroy(inner);
    world.Frame(1.0 / 60);
    EXPECT_EQ(ErrorOf([&] { scope->container()->Resolve<Panel>(); }),
              "dependency scope: the registered Panel has been destroyed");
}

TEST_F(LifetimeScope, AMissingComponentIsNamed) {
    // The error comes out of AddComponent itself, where the container is built, and names the
    // object that holds the scope.
    EXPECT_EQ(ErrorOf([&] { world.CreateObject("Scope")->AddComponent<TestScope>(); }),
              "dependency scope: no Panel in the scene of Scope");
}

}  // namespace
