#include "platform/anim/AnimationSystem.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace Engine {

namespace {

template <class V, class T>
std::uint32_t IndexOf(const V& list, const T* item) {
    std::uint32_t i = 0;
    for (const auto& e : list) {
        if (&*e == item) return i;
        ++i;
    }
    return i;
}

// An object's components come before its children in the walk: a step down to a child sorts after
// every component index.
constexpr std::uint32_t kChild = 0x80000000u;

// How far ahead the pass asks for a player, and for what the player points at.
constexpr std::size_t kPlayerAhead = 8;
constexpr std::size_t kPointeesAhead = 4;
constexpr std::size_t kOwnerAhead = 2;
// More players new to a collection than this are sorted in full.
constexpr std::size_t kInsertionSortMost = 16;
constexpr std::size_t kMovesPerPlayer = 4;

}  // namespace

// The players a walk of the World's trees meets (active objects not being destroyed, enabled players
// not being destroyed), in the walk's order: a player's place is the path of indices from its scene
// down to its component. Found from the list of all players rather than by walking every object.
bool AnimationSystem::PlacePlayer(const World& world, Animation& a) {
    if (!a.Enabled() || a.IsDestroyRequested()) return false;
    const std::size_t start = places_.size();
    const Transform* top = nullptr;
    for (const Transform* t = &a.transform(); t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        if (!go.activeSelf() || go.IsDestroyRequested()) break;
        if (!t->parent()) top = t;
    }
    const auto drop = [&] {
        places_.resize(start);
        return false;
    };
    if (!top) return drop();
    const GameObject& root = top->gameObject();
    const auto& scenes = world.Scenes();
    const std::uint32_t scene = IndexOf(scenes, root.scene());
    if (scene == scenes.size()) return drop();
    const std::uint32_t rootAt = IndexOf(root.scene()->Roots(), &root);
    if (rootAt == root.scene()->Roots().size()) return drop();
    // Built from the component up, then turned round.
    places_.push_back(IndexOf(a.gameObject().Components(), static_cast<const Component*>(&a)));
    for (const Transform* t = &a.transform(); t != top; t = t->parent())
        places_.push_back(kChild + static_cast<std::uint32_t>(t->GetSiblingIndex()));
    places_.push_back(rootAt);
    places_.push_back(scene);
    std::reverse(places_.begin() + static_cast<std::ptrdiff_t>(start), places_.end());
    return true;
}

void AnimationSystem::SortFound() {
    // Most collections find the players of the last one in the same order, plus a few: laid out by
    // their last places, an insertion sort has little left to do. No two players share a place, so the
    // order found does not depend on the order started from.
    byRank_.assign(lastCount_, Found{nullptr, 0, 0});
    unranked_.clear();
    for (const Found& f : found_) {
        const std::uint32_t r = f.animation->collectedRank_;
        if (r < byRank_.size() && !byRank_[r].animation)
            byRank_[r] = f;
        else
            unranked_.push_back(f);
    }
    found_.clear();
    for (const Found& f : byRank_)
        if (f.animation) found_.push_back(f);
    found_.insert(found_.end(), unranked_.begin(), unranked_.end());
    const auto before = [&](const Found& x, const Found& y) {
        return std::lexicographical_compare(places_.begin() + static_cast<std::ptrdiff_t>(x.from),
                                            places_.begin() + static_cast<std::ptrdiff_t>(x.to),
                                            places_.begin() + static_cast<std::ptrdiff_t>(y.from),
                                            places_.begin() + static_cast<std::ptrdiff_t>(y.to));
    };
    // Many new players (a scene load): a full sort.
    if (unranked_.size() > kInsertionSortMost) {
        std::sort(found_.begin(), found_.end(), before);
        return;
    }
    // Much moved about (a tree turned round): a full sort once the moves pass a few per player.
    const std::size_t budget = kMovesPerPlayer * found_.size();
    std::size_t moves = 0;
    for (std::size_t i = 1; i < found_.size(); ++i)
        for (std::size_t k = i; k > 0 && before(found_[k], found_[k - 1]); --k) {
            std::swap(found_[k], found_[k - 1]);
            if (++moves > budget) {
                std::sort(found_.begin(), found_.end(), before);
                return;
            }
        }
}

void AnimationSystem::Collect(const World& world) {
    lastCount_ = players_.size();
    players_.clear();
    outside_.clear();
    places_.clear();
    found_.clear();
    const auto& all = Animation::All();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i + kPlayerAhead < all.size()) Animation::PrefetchAt(all[i + kPlayerAhead]);
        if (i + kPointeesAhead < all.size()) __builtin_prefetch(&all[i + kPointeesAhead]->gameObject());
        Animation* const a = all[i];
        const std::size_t from = places_.size();
        if (PlacePlayer(world, *a))
            found_.push_back({a, from, places_.size()});
        else
            outside_.push_back({a, a->LifeRecord()});
    }
    SortFound();
    for (const Found& f : found_) {
        f.animation->collectedRank_ = static_cast<std::uint32_t>(players_.size());
        players_.push_back({f.animation, f.animation->LifeRecord()});
    }
    places_.clear();
    bornSeen_ = Animation::BornCount();
    orderSeen_ = GameObject::OrderVersion();
}

bool AnimationSystem::OutsiderJoined(const World& world) {
    for (const Player& p : outside_)
        if (p.life->object && PlacePlayer(world, *p.animation)) {
            places_.clear();
            return true;
        }
    return false;
}

void AnimationSystem::Refresh(const World& world) {
    if (playersVersion_ == GameObject::LiveVersion()) return;
    if (bornSeen_ != Animation::BornCount() || orderSeen_ != GameObject::OrderVersion() ||
        OutsiderJoined(world))
        Collect(world);
    playersVersion_ = GameObject::LiveVersion();
}

void AnimationSystem::PrefetchOwner(const Animation& a) {
    // What the turn reads next, once the object and the state asked for before are there: the
    // object's life record and transform (the walk up), and the state's bindings.
    const GameObject& go = a.gameObject();
    __builtin_prefetch(go.LifeRecord().get());
    __builtin_prefetch(&go.transform());
    if (!a.playing_.empty()) __builtin_prefetch(a.playing_.front()->bindings.data());
}

// Active and enabled, and not going: a destroy asked for this frame takes the object's whole tree
// out of the animation. The transforms up to the root are those of the last walk while each link still
// holds (checked from the player up, so nothing gone is read): their reads do not wait on one another,
// as a walk's would. A link that changed walks the chain anew.
bool AnimationSystem::Runs(Animation& a) {
    if (!a.Enabled() || a.IsDestroyRequested()) return false;
    auto& chain = a.chain_;
    const Transform* const own = &a.gameObject().transform();
    bool intact = !chain.empty() && chain.front() == own;
    for (std::size_t k = 1; intact && k < chain.size(); ++k)
        intact = chain[k - 1]->parent() == chain[k];
    if (!intact || chain.back()->parent()) {
        chain.clear();
        for (const Transform* t = own; t; t = t->parent())
            chain.push_back(t);
    }
    for (const Transform* t : chain) {
        const GameObject& go = t->gameObject();
        if (!go.activeSelf() || go.IsDestroyRequested()) return false;
    }
    return true;
}

std::vector<Animation*> AnimationSystem::Running() {
    Refresh(World::Current());
    std::vector<Animation*> out;
    for (const Player& p : players_)
        if (p.life->object && Runs(*p.animation)) out.push_back(p.animation);
    return out;
}

void AnimationSystem::AfterLateUpdate() {
    World& world = World::Current();
    Refresh(world);
    const float dt = world.time().deltaTime;
    // An event of one player may destroy or hide another: each is checked again before its turn (a
    // change of the trees that may add players makes the next frame collect anew; a destroy does not).
    // A player with no clip playing has nothing to do.
    const std::size_t count = players_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The players live apart in memory: asked for ahead, the player first (its address only), then
        // what it points at once it is there (a destroyed one is not read).
        if (i + kPlayerAhead < count) {
            __builtin_prefetch(players_[i + kPlayerAhead].life.get());
            Animation::PrefetchAt(players_[i + kPlayerAhead].animation);
        }
        if (i + kPointeesAhead < count && players_[i + kPointeesAhead].life->object)
            players_[i + kPointeesAhead].animation->PrefetchPlaying();
        if (i + kOwnerAhead < count && players_[i + kOwnerAhead].life->object)
            PrefetchOwner(*players_[i + kOwnerAhead].animation);
        const Player& p = players_[i];
        if (p.life->object && p.animation->IsPlaying() && Runs(*p.animation)) p.animation->Advance(dt);
    }
}

}  // namespace Engine
