#include "platform/core/World.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <stdexcept>

#include "platform/core/RenderDevice.h"
#include "platform/core/StaticReset.h"

namespace Engine {

namespace {
// A scene unloaded (or replaced) has freed its objects: the allocator gives the pages it holds free in
// the middle of its heap back. glibc only gives back the top of the heap by itself, so a
// long run of plays kept the holes that caches churning beside the objects leave, and its memory wandered.
void ReturnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Every live World in order of creation; the current one is the last.
std::vector<World*>& LiveWorlds() {
    static std::vector<World*> worlds;
    return worlds;
}

void MakeCurrent(World* w) {
    auto& live = LiveWorlds();
    live.erase(std::remove(live.begin(), live.end(), w), live.end());
    live.push_back(w);
}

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

World::World() : random_(0x5EEDull) {
    LiveWorlds().push_back(this);
    SyncCurrent();
}

void World::AddLogLine(LogLine line) {
    ++logTotal_;
    if (logSink)
        logSink(line);
    else if (log_.size() < logLimit)
        log_.push_back(std::move(line));
}

World::~World() {
    // A World torn down while a newer one runs is current for its own teardown, so that what its
    // objects and services look up is theirs; afterwards the newest World left is current again.
    MakeCurrent(this);
    SyncCurrent();
    // Scenes first (their OnDestroy may still use the services), then the services, newest first. A
    // service is no longer found while it goes.
    for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it)
        (*it)->DestroyAll();
    scenes_.clear();
    while (!services_.empty()) {
        ServiceEntry last = std::move(services_.back());
        services_.pop_back();
        foundAs_.clear();
        systems_.erase(
            std::remove_if(systems_.begin(), systems_.end(),
                           [&](System* s) { return static_cast<Service*>(s) == last.owned.get(); }),
            systems_.end());
        last.owned.reset();
    }
    auto& live = LiveWorlds();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    SyncCurrent();
}

World* World::current_ = nullptr;
// Nothing of its own to put back: it follows the live Worlds.
static StaticReset resetCurrent{ResetScope::Process, [] { World::SyncCurrent(); }};

void World::SyncCurrent() {
    const auto& live = LiveWorlds();
    current_ = live.empty() ? nullptr : live.back();
    GameObject::PlaceChanged();
}

void World::NoWorld() {
    throw std::logic_error("no engine World is running");
}

World* World::Owning(const Scene* scene) {
    if (!scene) return nullptr;
    for (World* w : LiveWorlds())
        for (const auto& s : w->scenes_)
            if (s.get() == scene) return w;
    return nullptr;
}

void World::Register(const void* key, void* typed, std::unique_ptr<Service> owned, System* system) {
    if (FindKey(key)) DuplicateService();
    services_.push_back({key, typed, std::move(owned)});
    foundAs_.clear();
    if (system) systems_.push_back(system);
}

void* World::FindKey(const void* key) const {
    for (const auto& e : services_)
        if (e.key == key) return e.typed;
    return nullptr;
}

void World::DuplicateService() {
    throw std::logic_error("this World already has a service of that type");
}

void World::MissingService() {
    throw std::logic_error("this engine World has no such service (the host adds it with World::Add)");
}

template <class F>
void World::RunSystems(F&& f) {
    // By index, without a copy of the list: services are added between frames, never during one.
    for (std::size_t i = 0; i < systems_.size(); ++i)
        f(*systems_[i]);
}

void World::ComponentAttached(Component& c) {
    RunSystems([&](System& s) { s.ComponentAttached(c); });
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
    GameObject::StructureChanged();
    ScenesChanged();
    try {
        if (!loader_) throw SceneFault("no scene loader set");
        loader_(ref, path);
    } catch (...) {
        scenes_.pop_back();
        GameObject::StructureChanged();
        ScenesChanged();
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

GameObject* World::CreateObject(std::string_view name, Transform* parent) {
    Scene* scene = parent ? parent->gameObject().scene() : ActiveScene();
    if (!scene) throw SceneFault("cannot create '" + std::string(name) + "': no scene is loaded");
    GameObject* go = scene->CreateObject(name);
    if (parent) go->transform().SetParent(parent, false);
    return go;
}

void World::Destroy(Object* obj, float delaySeconds) {
    if (!obj) return;
    if (delaySeconds <= 0) obj->LifeRecord()->destroyRequested = true;
    destroyQueue_.push_back({obj->LifeRecord(), time_.time + std::max(0.0f, delaySeconds), destroyOrder_++});
    std::push_heap(destroyQueue_.begin(), destroyQueue_.end(), DueLater);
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

void World::FixedSteps(int steps) {
    for (int i = 0; i < steps; ++i) {
        time_.inFixedStep = true;
        {
            BehaviourList::PassScope pass(behaviourList_);
            for (Component* c : behaviourList_.Take(BehaviourList::kFixedPass, time_.paused))
                if (behaviourList_.Ok(c) && c->started_) Guarded(c, [&] { c->FixedUpdate(); });
        }
        RunSystems([](System& s) { s.FixedStep(); });
        time_.fixedTime += time_.fixedDeltaTime;
        time_.inFixedStep = false;
    }
}

void World::StartAndUpdate() {
    BehaviourList::PassScope pass(behaviourList_);
    // Both lists are taken before any Start: what a Start adds waits for the next frame.
    static const std::vector<Component*> none;
    // Once every behaviour of the list has started, the start pass has nothing to do.
    const auto& starting =
        behaviourList_.Unstarted() > 0 ? behaviourList_.Take(BehaviourList::kStartPass, time_.paused) : none;
    const auto& updating = behaviourList_.Take(BehaviourList::kUpdatePass, time_.paused);
    for (Component* c : starting)
        if (behaviourList_.Ok(c) && !c->started_) {
            behaviourList_.Started(*c);
            Guarded(c, [&] { c->Start(); });
        }
    for (Component* c : updating)
        if (behaviourList_.Ok(c) && c->started_) Guarded(c, [&] { c->Update(); });
}

void World::LateUpdates() {
    {
        BehaviourList::PassScope pass(behaviourList_);
        for (Component* c : behaviourList_.Take(BehaviourList::kLatePass, time_.paused))
            if (behaviourList_.Ok(c) && c->started_) Guarded(c, [&] { c->LateUpdate(); });
    }
    RunSystems([](System& s) { s.AfterLateUpdate(); });
}

void World::Render() {
    if (renderer) renderer->DrawFrame(*this);
}

void World::EndOfFrame() {
    // Destroys that are due, in request order; a destroy requested by an OnDestroy waits its turn.
    std::vector<PendingDestroy> due = std::move(dueSpare_);
    due.clear();
    while (!destroyQueue_.empty() && destroyQueue_.front().due <= time_.time + 1e-9) {
        std::pop_heap(destroyQueue_.begin(), destroyQueue_.end(), DueLater);
        due.push_back(std::move(destroyQueue_.back()));
        destroyQueue_.pop_back();
    }
    std::sort(due.begin(), due.end(),
              [](const PendingDestroy& a, const PendingDestroy& b) { return a.order < b.order; });
    for (auto& d : due)
        if (auto life = d.life.lock(); life && life->object) DestroyImmediate(life->object);
    due.clear();
    dueSpare_ = std::move(due);

    auto ops = std::move(sceneOps_);
    sceneOps_.clear();
    for (auto& op : ops) {
        if (op.load) {
            try {
                if (op.mode == LoadSceneMode::Single) {
                    for (auto& s : scenes_)
                        s->DestroyAll();
                    scenes_.clear();
                    GameObject::StructureChanged();
                    ScenesChanged();
                }
                LoadSceneNow(op.buildIndex);
                if (op.mode == LoadSceneMode::Single) ReturnFreeMemory();
            } catch (const SceneFault& e) {
                op.op->error = e.what();
                op.op->isDone = true;
                throw;
            }
        } else if (Scene* s = GetSceneByBuildIndex(op.buildIndex)) {
            s->DestroyAll();
            scenes_.erase(
                std::find_if(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == s; }));
            GameObject::StructureChanged();
            ScenesChanged();
            ReturnFreeMemory();
        } else {
            op.op->error = "scene " + std::to_string(op.buildIndex) + " is not loaded";
        }
        op.op->isDone = true;
    }
    RunSystems([](System& s) { s.EndOfFrame(); });
}

void World::Frame(double realDelta) {
    const int steps = time_.BeginFrame(realDelta);
    RunSystems([](System& s) { s.BeginFrame(); });
    RunSystems([](System& s) { s.AfterInput(); });
    FixedSteps(steps);
    StartAndUpdate();
    RunSystems([](System& s) { s.AfterUpdate(); });
    LateUpdates();
    Render();
    EndOfFrame();
    ++time_.frameCount;
}

void Destroy(Object* obj, float delaySeconds) {
    World::Current().Destroy(obj, delaySeconds);
}

}  // namespace Engine
