#include "platform/anim/AnimationSystem.h"

#include <memory>
#include <vector>

#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace Engine {

namespace {

using Player = AnimationSystem::Player;

void Collect(GameObject& go, std::vector<Player>& out) {
    if (!go.activeSelf() || go.IsDestroyRequested()) return;
    for (const auto& c : go.Components())
        if (c->isClipPlayer_ && c->Enabled() && !c->IsDestroyRequested())
            out.push_back({static_cast<Animation*>(c.get()), c->LifeRecord()});
    for (Transform* child : go.transform().Children())
        Collect(child->gameObject(), out);
}

// A destroy asked for this frame takes the object's whole tree out of the animation.
bool Going(const Component& c) {
    if (c.IsDestroyRequested()) return true;
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (t->gameObject().IsDestroyRequested()) return true;
    return false;
}

}  // namespace

void AnimationSystem::AfterLateUpdate() {
    World& world = World::Current();
    if (playersVersion_ != GameObject::LiveVersion()) {
        players_.clear();
        for (const auto& scene : world.Scenes())
            for (GameObject* root : scene->Roots())
                Collect(*root, players_);
        playersVersion_ = GameObject::LiveVersion();
    }
    const float dt = world.time().deltaTime;
    // An event of one player may destroy or hide another: each is checked again before its turn (a
    // change of the trees that may add players makes the next frame collect anew; a destroy does not).
    for (const Player& p : players_)
        if (p.life->object && p.animation->IsActiveAndEnabled() && !Going(*p.animation))
            p.animation->Advance(dt);
}

}  // namespace Engine
