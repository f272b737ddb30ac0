#include "platform/core/World.h"

#include <algorithm>

#include "platform/core/UnpausedGroup.h"
#include "platform/data/AssetDatabase.h"
#include "platform/input/Input.h"
#include "platform/render/RenderDevice.h"
#include "platform/task/TaskScheduler.h"
#include "platform/tween/TweenManager.h"

namespace Engine {

namespace {
World* g_current = nullptr;

// A scene fault stops the game; any other exception from one component is logged and the frame goes on.
template <class F>
void Guarded(Component* c, F&& f) {
    try {
        f();
    } catch (const SceneFault&) {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string(c->TypeName()) + " on '" + c->gameObject().name() + "': " + e.what());
    }
}
}  // namespace

World::World()
    : random_(0x5EEDull),
      input_(std::make_unique<Input>()),
      tasks_(std::make_unique<TaskScheduler>()),
      tweens_(std::make_unique<TweenManager>()),
      assets_(std::make_unique<AssetDatabase>()) {
    previous_ = g_current;
    g_current = this;
}

World::~World() {
    // Scenes first (their OnDestroy may still use the services), then the frames and tweens.
    for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it)
        (*it)->DestroyAll();
    scenes_.clear();
    tasks_.reset();
    tweens_.reset();
    g_current = previous_;
}

World& World::Current() {
    if (!g_current) throw std::logic_error("no engine World is running");
    return *g_current;
}

bool World::HasCurrent() {
    return g_current != nullptr;
}

void World::RemoveSystem(System* s) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

Scene* World::GetSceneByBuildIndex(int index) const {
    for (const auto& s : scenes_)
        if (s->buildIndex() == index) return s.get();
    return nullptr;
}

Scene* World::ActiveScene() const {
    if (scenes_.empty()) return nullptr;
    return scenes_.back().get();
}

Scene& World::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size()))
        throw SceneFault("no scene with build index " + std::to_string(buildIndex));
    const std::string& path = buildList_[static_cast<std::size_t>(buildIndex)];
    auto scene = std::make_unique<Scene>(path, buildIndex);
    Scene& ref = *scene;
    scenes_.push_back(std::move(scene));
    try {
        if (!loader_) throw SceneFault("no scene loader set");
        loader_(ref, path);
    } catch (...) {
        scenes_.pop_back();
        throw;
    }
    ref.SetLoaded(true);
    return ref;
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    sceneOps_.push_back({buildIndex, true, mode, op});
    return op;
}

std::shared_ptr<AsyncOperation> World::UnloadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    sceneOps_.push_back({buildIndex, false, LoadSceneMode::Additive, op});
    return op;
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
    Scene* scene = parent ? parent->gameObject().scene() : ActiveScene();
    if (!scene) throw SceneFault("cannot create '" + name + "': no scene is loaded");
    GameObject* go = scene->CreateObject(std::move(name));
    if (parent) go->transform().SetParent(parent, false);
    return go;
}

void World::Destroy(Object* obj, float delaySeconds) {
    if (!obj) return;
    if (delaySeconds <= 0) obj->LifeRecord()->destroyRequested = true;
    destroyQueue_.push_back({obj->LifeRecord(), time_.time + std::max(0.0f, delaySeconds)});
}

void World::DestroyImmediate(Object* obj) {
    if (!obj) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        if (Scene* s = go->scene()) s->Destroy(go);
        return;
    }
    if (auto* c = dynamic_cast<Component*>(obj)) {
        if (dynamic_cast<Transform*>(c)) {
            DestroyImmediate(&c->gameObject());
            return;
        }
        c->gameObject().RemoveComponent(c);
    }
}

void World::CollectFrom(GameObject& go, std::vector<Component*>& out, bool unpaused) const {
    if (!go.activeSelf()) return;
    unpaused = unpaused || go.GetComponent<UnpausedGroup>() != nullptr;
    // While paused only the trees under an UnpausedGroup take their per-frame steps.
    if (unpaused || !time_.paused)
        for (const auto& c : go.Components())
            if (c->Enabled() && c->awoken_ && c->wantsUpdate_ && c.get() != &go.transform())
                out.push_back(c.get());
    for (Transform* child : go.transform().Children())
        CollectFrom(child->gameObject(), out, unpaused);
}

std::vector<Component*> World::CollectBehaviours() const {
    std::vector<Component*> out;
    for (const auto& s : scenes_)
        for (GameObject* root : s->Roots())
            CollectFrom(*root, out, false);
    return out;
}

namespace {
struct Live {
    Component* c;
    std::shared_ptr<Life> life;
    bool Ok() const { return life->object && c->IsActiveAndEnabled(); }
};
std::vector<Live> Snapshot(const std::vector<Component*>& list) {
    std::vector<Live> out;
    out.reserve(list.size());
    for (Component* c : list)
        out.push_back({c, c->LifeRecord()});
    return out;
}
}  // namespace

void World::FixedSteps(int steps) {
    for (int i = 0; i < steps; ++i) {
        time_.inFixedStep = true;
        for (auto& l : Snapshot(CollectBehaviours()))
            if (l.Ok() && l.c->started_) Guarded(l.c, [&] { l.c->FixedUpdate(); });
        for (System* s : std::vector<System*>(systems_))
            s->FixedStep();
        time_.fixedTime += time_.fixedDeltaTime;
        time_.inFixedStep = false;
    }
}

void World::StartAndUpdate() {
    const auto list = Snapshot(CollectBehaviours());
    for (auto& l : list)
        if (l.Ok() && !l.c->started_) {
            l.c->started_ = true;
            Guarded(l.c, [&] { l.c->Start(); });
        }
    for (auto& l : list)
        if (l.Ok() && l.c->started_) Guarded(l.c, [&] { l.c->Update(); });
}

void World::LateUpdates() {
    for (auto& l : Snapshot(CollectBehaviours()))
        if (l.Ok() && l.c->started_) Guarded(l.c, [&] { l.c->LateUpdate(); });
    for (System* s : std::vector<System*>(systems_))
        s->AfterLateUpdate();
}

void World::Render() {
    if (renderer) renderer->DrawFrame(*this);
}

void World::EndOfFrame() {
    // Destroys that are due, in request order; a destroy requested by an OnDestroy waits its turn.
    std::vector<PendingDestroy> due;
    for (auto it = destroyQueue_.begin(); it != destroyQueue_.end();) {
        if (it->due <= time_.time + 1e-9) {
            due.push_back(*it);
            it = destroyQueue_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& d : due)
        if (auto life = d.life.lock(); life && life->object) DestroyImmediate(life->object);

    auto ops = std::move(sceneOps_);
    sceneOps_.clear();
    for (auto& op : ops) {
        if (op.load) {
            try {
                if (op.mode == LoadSceneMode::Single) {
                    for (auto& s : scenes_)
                        s->DestroyAll();
                    scenes_.clear();
                }
                LoadSceneNow(op.buildIndex);
            } catch (const SceneFault& e) {
                op.op->error = e.what();
                op.op->isDone = true;
                throw;
            }
        } else if (Scene* s = GetSceneByBuildIndex(op.buildIndex)) {
            s->DestroyAll();
            scenes_.erase(
                std::find_if(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == s; }));
        } else {
            op.op->error = "scene " + std::to_string(op.buildIndex) + " is not loaded";
        }
        op.op->isDone = true;
    }
    for (System* s : std::vector<System*>(systems_))
        s->EndOfFrame();
}

void World::Frame(double realDelta) {
    const int steps = time_.BeginFrame(realDelta);
    tasks_->BeginFrame();
    input_->BeginFrame();
    for (System* s : std::vector<System*>(systems_))
        s->AfterInput();
    FixedSteps(steps);
    StartAndUpdate();
    tweens_->Update(time_.deltaTime, time_.unscaledDeltaTime);
    tasks_->ResumeFramePoint();
    LateUpdates();
    Render();
    EndOfFrame();
    ++time_.frameCount;
}

void Destroy(Object* obj, float delaySeconds) {
    World::Current().Destroy(obj, delaySeconds);
}

}  // namespace Engine
