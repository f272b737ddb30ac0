#pragma once
// World: the running engine. It owns the loaded scenes and its services and runs one frame in the
// fixed order: input, fixed steps, Start/Update, tweens, tasks, LateUpdate and animation, render,
// end-of-frame destroys and scene loads. It knows its services only as Service and System: they are
// added by whoever builds the World (Engine::AddWorldServices for the standard ones). Exactly one World
// is current at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/BehaviourList.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace Engine {

class Component;
class RenderDevice;

// A part of a World that lives as long as it (the input state, tweens, tasks, physics, ...). The World
// owns it once added with World::Add, finds it with Get/Find and frees it after the scenes, in reverse
// order of adding, so that a service may use the ones added before it until it goes.
class Service {
  public:
    virtual ~Service() = default;
};

// A service that runs at fixed points of the frame; each point runs the systems in the order added.
class System : public Service {
  public:
    virtual void BeginFrame() {}       // input takes its queued events; tasks mark a frame point ahead
    virtual void AfterInput() {}       // UI event system: pointer presses on buttons
    virtual void FixedStep() {}        // after FixedUpdate, once per fixed step
    virtual void AfterUpdate() {}      // tweens, then the tasks' frame point
    virtual void AfterLateUpdate() {}  // animators, clip players, particles
    virtual void EndOfFrame() {}
    // A component was just attached to an object of this World (the naming pass of Ref fields).
    virtual void ComponentAttached(Component&) {}
};

struct AsyncOperation {
    bool isDone = false;
    std::string error;  // set when the operation failed
};

enum class LoadSceneMode { Single, Additive };

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The World created last of those still alive. Worlds may end in any order: while one is torn
    // down it is current, and afterwards the newest one left is.
    // Asked all the time (time, input, cameras): kept as a pointer rather than looked up.
    static World& Current() {
        if (!current_) NoWorld();
        return *current_;
    }
    static bool HasCurrent() { return current_ != nullptr; }
    static World* CurrentOrNull() { return current_; }
    // Engine side: Current follows the live Worlds again (after each change of them).
    static void SyncCurrent();

    TimeState& time() { return time_; }
    std::mt19937_64& random() { return random_; }
    std::vector<LogLine>& logLines() { return log_; }
    bool logEcho = true;
    // Every line logged goes to the sink when there is one (and is not kept), else into logLines()
    // while it holds fewer than logLimit; logTotal() counts them all.
    std::function<void(const LogLine&)> logSink;
    std::size_t logLimit = kRecordLimit;
    void AddLogLine(LogLine line);
    std::uint64_t logTotal() const { return logTotal_; }
    RenderDevice* renderer = nullptr;  // null: nothing is drawn

    // Services, one of each type. Add constructs T from `args`, with this World first when T takes
    // it; adding a second T is a logic error.
    template <class T, class... Args>
    T& Add(Args&&... args) {
        static_assert(std::is_base_of_v<Service, T>, "a World service derives from Engine::Service");
        if (FindKey(ServiceKey<T>())) DuplicateService();  // before a second one is built at all
        std::unique_ptr<T> made;
        if constexpr (std::is_constructible_v<T, World&, Args...>)
            made = std::make_unique<T>(*this, std::forward<Args>(args)...);
        else
            made = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *made;
        System* system = nullptr;
        if constexpr (std::is_base_of_v<System, T>) system = &ref;
        Register(ServiceKey<T>(), &ref, std::move(made), system);
        return ref;
    }
    // The World's T, or null. T may be only declared here.
    template <class T>
    T* Find() const {
        return static_cast<T*>(FindKey(ServiceKey<T>()));
    }
    // The World's T; a logic error when it has none.
    template <class T>
    T& Get() const {
        void* p = FindKey(ServiceKey<T>());
        if (!p) MissingService();
        return *static_cast<T*>(p);
    }
    // The first service added that is an I (an interface a service implements), or null.
    template <class I>
    I* FindAs() const {
        // Remembered per interface until the services change (asked per particle system per frame).
        const void* key = ServiceKey<I>();
        for (const auto& c : foundAs_)
            if (c.key == key) return static_cast<I*>(c.found);
        I* found = nullptr;
        for (const auto& e : services_)
            if ((found = dynamic_cast<I*>(e.owned.get()))) break;
        foundAs_.push_back({key, found});
        return found;
    }
    // Calls f(I&) for every service that is an I, in the order added.
    template <class I, class F>
    void ForEachAs(F&& f) const {
        for (const auto& e : services_)
            if (auto* p = dynamic_cast<I*>(e.owned.get())) f(*p);
    }

    // Scenes.
    void SetBuildList(std::vector<std::string> scenePaths) { buildList_ = std::move(scenePaths); }
    const std::vector<std::string>& BuildList() const { return buildList_; }
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_; }
    Scene* GetSceneByBuildIndex(int index) const;
    // The scene new objects go to when no parent is given: the last loaded one.
    Scene* ActiveScene() const;
    // Loads the scene now (used at boot and by tests); throws SceneFault on a broken file.
    Scene& LoadSceneNow(int buildIndex);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(int buildIndex);
    using SceneLoader = std::function<void(Scene&, const std::string& path)>;
    void SetSceneLoader(SceneLoader loader) { loader_ = std::move(loader); }

    // Objects.
    GameObject* CreateObject(std::string_view name, Transform* parent = nullptr);
    void Destroy(Object* obj, float delaySeconds = 0);
    // Destroys at once (engine use: scene unload, tests).
    void DestroyImmediate(Object* obj);

    // One frame of `realDelta` seconds of real (or virtual) time. A scene fault thrown by a component
    // propagates; the frame's remaining steps are skipped.
    void Frame(double realDelta);
    // Pause: game components freeze (see UnpausedGroup) and scaled time stops; the menu runs on.
    void SetPaused(bool paused) { time_.paused = paused; }
    bool Paused() const { return time_.paused; }
    // Runs only the render step again (screenshots on demand).
    void Render();
    std::int64_t FrameIndex() const { return time_.frameCount; }
    // The World whose loaded scenes hold `scene`, or null.
    static World* Owning(const Scene* scene);
    // The kept list of per-frame behaviours equals a walk of the trees (for tests).
    bool BehavioursMatchTrees() { return behaviourList_.MatchesTrees(); }

  private:
    // The list of scenes changed: what was collected from it, or found by scene, is out of date.
    void ScenesChanged() {
        behaviourList_.Invalidate();
        GameObject::PlaceChanged();
    }
    void FixedSteps(int steps);
    void StartAndUpdate();
    void LateUpdates();
    void EndOfFrame();
    friend class GameObject;
    friend class BehaviourList;
    friend class Component;
    void ComponentAttached(Component& c);

    template <class T>
    static const void* ServiceKey() {
        static const char key = 0;  // one address per type, whether or not T is complete here
        return &key;
    }
    struct ServiceEntry {
        const void* key;
        void* typed;  // the service as its own type, for Find<T> with T only declared
        std::unique_ptr<Service> owned;
    };
    void Register(const void* key, void* typed, std::unique_ptr<Service> owned, System* system);
    void* FindKey(const void* key) const;
    [[noreturn]] static void MissingService();
    [[noreturn]] static void NoWorld();
    // The newest of the live Worlds, or null: follows the list of them (SyncCurrent after each change).
    static World* current_;
    [[noreturn]] static void DuplicateService();
    template <class F>
    void RunSystems(F&& f);

    struct PendingDestroy {
        std::weak_ptr<Life> life;
        double due;           // scaled time
        std::uint64_t order;  // of the request
    };
    // Whether `a` is due after `b` (the queue is a heap with the next due on top).
    static bool DueLater(const PendingDestroy& a, const PendingDestroy& b) {
        return a.due > b.due || (a.due == b.due && a.order > b.order);
    }
    struct PendingSceneOp {
        int buildIndex;
        bool load;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
    };

    TimeState time_;
    std::mt19937_64 random_;
    std::vector<LogLine> log_;
    std::uint64_t logTotal_ = 0;
    std::vector<ServiceEntry> services_;
    struct FoundAs {
        const void* key;
        void* found;
    };
    mutable std::vector<FoundAs> foundAs_;  // FindAs answers; emptied whenever services_ changes
    std::vector<System*> systems_;
    std::vector<std::string> buildList_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    BehaviourList behaviourList_{*this, scenes_};
    // A heap by due time: effects wait seconds, so the queue is long and a frame looks only at its top.
    std::vector<PendingDestroy> destroyQueue_;
    std::uint64_t destroyOrder_ = 0;
    std::vector<PendingDestroy> dueSpare_;  // EndOfFrame's list of the destroys due, kept for reuse
    std::vector<PendingSceneOp> sceneOps_;
    SceneLoader loader_;
};

// Convenience free functions in the style of the game code.
void Destroy(Object* obj, float delaySeconds = 0);
inline void Destroy(const RefBase& ref, float delaySeconds = 0) {
    Destroy(ref.RawObject(), delaySeconds);
}

}  // namespace Engine
