#include "platform/core/BehaviourList.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/UnpausedGroup.h"
#include "platform/core/World.h"

namespace Engine {

namespace {
// Indexed by Pass; an entry joins a pass when its declared steps share a bit with the mask here.
constexpr std::uint8_t kPassSteps[BehaviourList::kPassCount] = {kAllSteps, kStepFixedUpdate, kStepUpdate,
                                                                kStepLateUpdate};

// Returns v.size() when x is absent.
template <class List, class T>
std::size_t IndexIn(const List& v, const T* x) {
    return static_cast<std::size_t>(std::find(v.begin(), v.end(), x) - v.begin());
}
const GameObject* ParentOf(const GameObject* g) {
    const Transform* p = g->transform().parent();
    return p ? &p->gameObject() : nullptr;
}
}  // namespace

BehaviourList::BehaviourList(World& world, const std::vector<std::unique_ptr<Scene>>& scenes)
    : world_(world), scenes_(scenes) {}

// Clears the flags so that a component outliving the list no longer counts as listed.
BehaviourList::~BehaviourList() {
    for (const Entry& e : entries_)
        e.c->listed_ = false;
}

BehaviourList* BehaviourList::Of(const GameObject& x) {
    World* w = World::Owning(x.scene());
    return w ? &w->behaviourList_ : nullptr;
}

void BehaviourList::Changed(GameObject& x, bool deep) {
    if (GameObject::Quiet()) return;
    if (BehaviourList* l = Of(x)) l->Refresh(x, deep, true);
}

// Collects nothing, so the subtree's entries go even though x may still be active. x must still be
// in its tree: its scene leads to the list and its parents to the place in it.
void BehaviourList::Leaving(GameObject& x) {
    if (GameObject::Quiet()) return;
    if (BehaviourList* l = Of(x)) l->Refresh(x, true, false);
}

// Has to run while the scene's components exist, because Invalidate writes to each listed one.
void BehaviourList::SceneGoing(const Scene& scene) {
    if (World* w = World::Owning(&scene)) w->behaviourList_.Invalidate();
}

int BehaviourList::SceneIndex(const Scene* s) const {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].get() == s) return static_cast<int>(i);
    return -1;
}

// Once stale_ is set, Refresh returns at once, so a burst of changes costs a single walk in the
// next Take.
void BehaviourList::Invalidate() {
    for (const Entry& e : entries_)
        e.c->listed_ = false;
    entries_.clear();
    unstarted_ = 0;
    stale_ = true;
    ++version_;
}

// Leaves the object's activity to the callers: CollectFrom tests activeSelf, Refresh tests
// activeInHierarchy.
void BehaviourList::CollectOwn(GameObject& go, std::vector<Entry>& out) {
    for (const auto& c : go.Components()) {
        if (!c->Enabled() || !c->awoken_ || !c->wantsUpdate_ || c.get() == &go.transform()) continue;
        const std::uint8_t steps = c->DeclaredSteps();
        if (steps) out.push_back({c.get(), &go, steps});
    }
}

// activeSelf is enough because the walk starts at a root or at an object known to be active in the
// hierarchy, and goes no deeper than an inactive one.
void BehaviourList::CollectFrom(GameObject& go, std::vector<Entry>& out) {
    if (!go.activeSelf()) return;
    CollectOwn(go, out);
    for (Transform* child : go.transform().Children())
        CollectFrom(child->gameObject(), out);
}

void BehaviourList::Rebuild() {
    Invalidate();
    for (const auto& s : scenes_)
        for (GameObject* root : s->Roots())
            CollectFrom(*root, entries_);
    for (const Entry& e : entries_) {
        e.c->listed_ = true;
        e.c->listWorld_ = &world_;
        unstarted_ += !e.c->started_;
    }
    stale_ = false;
}

// Fills chain_ with the path from the root down to x, and records where that root and its scene
// stand. False means that the root is not in a scene of this World.
bool BehaviourList::ChainOf(GameObject& x) {
    chain_.clear();
    for (const GameObject* g = &x; g; g = ParentOf(g))
        chain_.push_back(g);
    std::reverse(chain_.begin(), chain_.end());
    const Scene* s = chain_.front()->scene();
    sceneIndex_ = SceneIndex(s);
    if (sceneIndex_ < 0) return false;
    const auto& roots = s->Roots();
    // From the back: the roots that change most are the newest.
    const auto at = std::find(roots.rbegin(), roots.rend(), chain_.front());
    if (at == roots.rend()) return false;
    // A reverse iterator counts from the back: with 5 roots and a match on the newest, rend() - at
    // is 5 and the index 4.
    rootPlace_.index = static_cast<std::size_t>(roots.rend() - at) - 1;
    rootPlace_.last = rootPlace_.index + 1 == roots.size();
    return true;
}

// places_[k] is the position of chain_[k + 1] among the children of chain_[k], so places_ is one
// shorter than chain_.
void BehaviourList::PlaceChain() {
    places_.clear();
    for (std::size_t k = 0; k + 1 < chain_.size(); ++k) {
        const auto& children = chain_[k]->transform().Children();
        const std::size_t i = IndexIn(children, &chain_[k + 1]->transform());
        places_.push_back({i, i + 1 == children.size()});
    }
}

// Whether `g` comes before the subtree of the chain's last object in tree order.
bool BehaviourList::Precedes(const GameObject& g) {
    // Climbs from g to the nearest object on the chain, with `below` as the child it came up
    // through. For a chain R, A, X and g under R's child B, the climb stops at R and the answer is
    // whether B stands ahead of A.
    const GameObject* below = nullptr;
    const GameObject* a = &g;
    for (; a; below = a, a = ParentOf(a)) {
        const auto k = std::find(chain_.begin(), chain_.end(), a);
        if (k == chain_.end()) continue;
        if (k + 1 == chain_.end()) return false;  // in the subtree
        if (a == &g) return true;                 // an ancestor
        // A child of the chain's step that is not the chain's next: before it when it is found
        // among the children ahead of that.
        const Place& place = places_[static_cast<std::size_t>(k - chain_.begin())];
        // The chain's next object is the last child, so any sibling is ahead of it and the search
        // can be skipped.
        if (place.last) return true;
        const auto& children = a->transform().Children();
        const auto end = children.begin() + static_cast<std::ptrdiff_t>(place.index);
        return std::find(children.begin(), end, &below->transform()) != end;
    }
    // The climb met no object of the chain, so `below` is now g's root, and the order of roots or
    // of scenes decides.
    const GameObject* root = below;
    if (root->scene() == chain_.front()->scene()) {
        if (rootPlace_.last) return true;
        const auto& roots = root->scene()->Roots();
        const auto end = roots.begin() + static_cast<std::ptrdiff_t>(rootPlace_.index);
        return std::find(roots.begin(), end, root) != end;
    }
    return SceneIndex(root->scene()) < sceneIndex_;
}

// Searches in the order of collection, so the hit is the subtree's earliest entry. Inactive
// children are searched too: one just switched off still has its entries listed.
const Component* BehaviourList::FirstListed(const GameObject& x, bool deep) const {
    for (const auto& c : x.Components())
        if (c->listed_ && c->listWorld_ == &world_) return c.get();
    if (deep)
        for (const Transform* child : x.transform().Children())
            if (const Component* c = FirstListed(child->gameObject(), true)) return c;
    return nullptr;
}

// Needs the chain that ChainOf left for x. The binary search holds because entries_ is in tree
// order: Precedes is true for a leading run and false from there on.
std::vector<BehaviourList::Entry>::iterator BehaviourList::Locate(const Component* firstListed) {
    if (firstListed) {
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return e.c == firstListed; });
        if (it != entries_.end()) return it;
    }
    if (entries_.empty()) return entries_.end();
    PlaceChain();
    // Most new trees are the last child of their parent, or the last root: their place is the end.
    if (Precedes(*entries_.back().go)) return entries_.end();
    return std::partition_point(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return Precedes(*e.go); });
}

void BehaviourList::Refresh(GameObject& x, bool deep, bool collect) {
    if (stale_) return;
    fresh_.clear();
    if (collect && x.activeInHierarchy()) {
        if (deep)
            CollectFrom(x, fresh_);
        else
            CollectOwn(x, fresh_);
    }
    // Its entries are together, from the first of its listed components on. A tree with none listed
    // and none to list (an effect, a plain sprite) has no place to find.
    const Component* listed = FirstListed(x, deep);
    if (!listed && fresh_.empty()) return;
    if (!ChainOf(x)) {
        // Not reachable from this World's roots: nothing of it can be listed, unless the trees were
        // changed behind the list's back; a walk settles it.
        Invalidate();
        return;
    }
    const auto first = Locate(listed);
    auto last = first;
    while (last != entries_.end() &&
           (deep ? last->go->transform().IsChildOf(&x.transform()) : last->go == &x))
        ++last;
    if (first == last && fresh_.empty()) return;
    // Old flags and counts are taken back before the new ones are set, so a component in both runs
    // ends up listed and counted once.
    for (auto it = first; it != last; ++it) {
        it->c->listed_ = false;
        unstarted_ -= !it->c->started_;
    }
    for (const Entry& e : fresh_) {
        e.c->listed_ = true;
        e.c->listWorld_ = &world_;
        unstarted_ += !e.c->started_;
    }
    const auto at = entries_.erase(first, last);
    entries_.insert(at, fresh_.begin(), fresh_.end());
    ++version_;
}

// Besides removing the entry, blanks c in the taken lists while passDepth_ is above zero. Writing
// null instead of erasing keeps the positions of a list being walked, and Ok rejects the null.
void BehaviourList::Forget(Component& c) {
    if (c.listed_) {
        const auto it =
            std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.c == &c; });
        if (it != entries_.end()) {
            unstarted_ -= !c.started_;
            entries_.erase(it);
            ++version_;
        }
        c.listed_ = false;
    }
    if (passDepth_ > 0)
        for (Taken& t : taken_)
            std::replace(t.list.begin(), t.list.end(), &c, static_cast<Component*>(nullptr));
}

// Call it once per component: a second call on a listed one would lower unstarted_ again.
void BehaviourList::Started(Component& c) {
    c.started_ = true;
    if (c.listed_) --unstarted_;
}

const std::vector<Component*>& BehaviourList::Take(Pass pass, bool paused) {
    if (stale_) Rebuild();
    Taken& t = taken_[pass];
    // While paused, an UnpausedGroup added or taken away changes the list without changing the trees'
    // behaviours: the live version keys it then.
    const std::uint64_t live = paused ? GameObject::LiveVersion() : 0;
    if (t.version != version_ || t.paused != paused || t.liveVersion != live) {
        t.list.clear();
        const std::uint8_t want = kPassSteps[pass];
        for (const Entry& e : entries_)
            if ((e.steps & want) && (!paused || e.go->GetComponentInParent<UnpausedGroup>()))
                t.list.push_back(e.c);
        t.version = version_;
        t.paused = paused;
        t.liveVersion = live;
    }
    // Every listed behaviour is active and enabled now; until something may have been deactivated or
    // disabled, a check of each is not needed.
    takenDim_ = GameObject::DimVersion();
    return t.list;
}

// Compares the spliced list with a fresh walk, in order, along with the unstarted count. A stale
// list counts as matching because the next Take rebuilds it anyway.
bool BehaviourList::MatchesTrees() {
    if (stale_) return true;
    std::vector<Entry> walked;
    for (const auto& s : scenes_)
        for (GameObject* root : s->Roots())
            CollectFrom(*root, walked);
    std::size_t unstarted = 0;
    for (const Entry& e : walked)
        unstarted += !e.c->started_;
    return unstarted == unstarted_ && walked.size() == entries_.size() &&
           std::equal(walked.begin(), walked.end(), entries_.begin(),
                      [](const Entry& a, const Entry& b) { return a.c == b.c && a.go == b.go; });
}

}  // namespace Engine
