#pragma once
// BehaviourList: the components of a World's trees that take per-frame steps, in tree order (scenes in
// load order, roots in order, each object's components before its children's). The order decides the
// order of the Update calls, so it is exactly what a walk of the trees gives; the list is kept so as
// the trees change instead of walking them each time: a change re-collects only the subtree it
// touched, which it finds by a binary search in tree order. Each step runs over a copy of its part of
// the list taken at the step's start, so that behaviours added during a step wait for the next one and
// those that go are skipped.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace Engine {

class GameObject;
class Scene;
class World;

class BehaviourList {
  public:
    enum Pass { kStartPass, kFixedPass, kUpdatePass, kLatePass, kPassCount };

    BehaviourList(World& world, const std::vector<std::unique_ptr<Scene>>& scenes);
    ~BehaviourList();
    BehaviourList(const BehaviourList&) = delete;
    BehaviourList& operator=(const BehaviourList&) = delete;

    // The behaviours a pass runs over, taken now (the start pass holds every behaviour). While paused
    // only those under an UnpausedGroup are in it.
    const std::vector<Component*>& Take(Pass pass, bool paused);
    // Whether an entry of a list taken by Take is still to be stepped.
    bool Ok(const Component* c) const {
        return c && (takenDim_ == GameObject::DimVersion() || c->IsActiveAndEnabled());
    }
    // Behaviours of the list that have not started.
    std::size_t Unstarted() {
        if (stale_) Rebuild();
        return unstarted_;
    }
    void Started(Component& c);
    // Marks the time of a pass: a behaviour destroyed in one is blanked out of the lists taken for it.
    struct PassScope {
        explicit PassScope(BehaviourList& l) : list(l) { ++list.passDepth_; }
        ~PassScope() { --list.passDepth_; }
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;
        BehaviourList& list;
    };

    // The trees changed under `x`: its own components (deep false) or its whole subtree.
    static void Changed(GameObject& x, bool deep);
    // `x` and its subtree are about to move or go: their entries leave until Changed puts them back.
    static void Leaving(GameObject& x);
    // Every object of the scene goes.
    static void SceneGoing(const Scene& scene);
    // The whole list is collected again when next taken (scenes loaded or unloaded).
    void Invalidate();
    // A listed component is being destroyed.
    void Forget(Component& c);

    // The list equals a fresh walk of the trees (for tests).
    bool MatchesTrees();

  private:
    struct Entry {
        Component* c;
        GameObject* go;
        std::uint8_t steps;
    };
    struct Taken {
        std::vector<Component*> list;
        std::uint64_t version = 0;
        std::uint64_t liveVersion = 0;
        bool paused = false;
    };
    static BehaviourList* Of(const GameObject& x);
    void Refresh(GameObject& x, bool deep, bool collect);
    void Rebuild();
    void CollectFrom(GameObject& go, std::vector<Entry>& out);
    void CollectOwn(GameObject& go, std::vector<Entry>& out);
    // The chain of `x` from its root, or false when it is not in this World's trees.
    bool ChainOf(GameObject& x);
    // What Precedes asks of the chain (its places), found once per search.
    void PlaceChain();
    bool Precedes(const GameObject& g);
    // The first entry of the subtree of the chain's last object, or where its entries would go.
    std::vector<Entry>::iterator Locate(const Component* firstListed);
    // The first component of `x` (and, if deep, of its subtree) in tree order that is in this list.
    const Component* FirstListed(const GameObject& x, bool deep) const;
    int SceneIndex(const Scene* s) const;

    World& world_;
    const std::vector<std::unique_ptr<Scene>>& scenes_;
    std::vector<Entry> entries_;
    bool stale_ = true;
    std::uint64_t version_ = 1;
    std::size_t unstarted_ = 0;
    int passDepth_ = 0;
    Taken taken_[kPassCount];
    std::uint64_t takenDim_ = 0;  // GameObject::DimVersion() when the lists taken were all active
    std::vector<Entry> fresh_;    // reused by Refresh
    // The chain, with what Precedes asks at each step of it: chain_[k + 1]'s index among the children
    // of chain_[k] (the root's among the roots of its scene for the last), and whether it is the
    // last one there (then everything else at that step comes before it).
    std::vector<const GameObject*> chain_;
    struct Place {
        std::size_t index;
        bool last;
    };
    std::vector<Place> places_;
    Place rootPlace_{};
    int sceneIndex_ = -1;
};

}  // namespace Engine
