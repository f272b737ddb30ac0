#pragma once
// World: the running engine. It owns the loaded scenes and the shared services and runs one frame in
// the fixed order: input, fixed steps, Start/Update, tweens, tasks, LateUpdate and animation, render,
// end-of-frame destroys and scene loads. Exactly one World is current at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace Engine {

class Input;
class TaskScheduler;
class TweenManager;
class AssetDatabase;
class RenderDevice;

// A subsystem that runs at fixed points of the frame (physics, animators, particles, ...).
class System {
  public:
    virtual ~System() = default;
    virtual void AfterInput() {}       // UI event system: pointer presses on buttons
    virtual void FixedStep() {}        // after FixedUpdate, once per fixed step
    virtual void AfterLateUpdate() {}  // animators, clip players, particles
    virtual void EndOfFrame() {}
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

    static World& Current();
    static bool HasCurrent();

    // Services.
    TimeState& time() { return time_; }
    Input& input() { return *input_; }
    TaskScheduler& tasks() { return *tasks_; }
    TweenManager& tweens() { return *tweens_; }
    AssetDatabase& assets() { return *assets_; }
    std::mt19937_64& random() { return random_; }
    std::vector<LogLine>& logLines() { return log_; }
    bool logEcho = true;
    RenderDevice* renderer = nullptr;  // null: nothing is drawn
    void AddSystem(System* s) { systems_.push_back(s); }
    void RemoveSystem(System* s);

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
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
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

  private:
    void FixedSteps(int steps);
    void StartAndUpdate();
    void LateUpdates();
    void EndOfFrame();
    std::vector<Component*> CollectBehaviours() const;
    void CollectFrom(GameObject& go, std::vector<Component*>& out, bool unpaused) const;

    struct PendingDestroy {
        std::weak_ptr<Life> life;
        double due;  // scaled time
    };
    struct PendingSceneOp {
        int buildIndex;
        bool load;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
    };

    TimeState time_;
    std::mt19937_64 random_;
    std::vector<LogLine> log_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<TaskScheduler> tasks_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<AssetDatabase> assets_;
    std::vector<System*> systems_;
    std::vector<std::string> buildList_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::vector<PendingDestroy> destroyQueue_;
    std::vector<PendingSceneOp> sceneOps_;
    SceneLoader loader_;
    World* previous_ = nullptr;
};

// Convenience free functions in the style of the game code.
void Destroy(Object* obj, float delaySeconds = 0);
inline void Destroy(const RefBase& ref, float delaySeconds = 0) {
    Destroy(ref.RawObject(), delaySeconds);
}

}  // namespace Engine
