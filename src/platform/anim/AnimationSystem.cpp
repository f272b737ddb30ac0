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

}  // namespace

void AnimationSystem::AfterLateUpdate() {
    World& world = World::Current();
    if (playersVersion_ != GameObject::StructureVersion()) {
        players_.clear();
        for (const auto& scene : world.Scenes())
            for (GameObject* root : scene->Roots())
                Collect(*root, players_);
        playersVersion_ = GameObject::StructureVersion();
    }
    const float dt = world.time().deltaTime;
    // An event of one player may destroy or hide another: each is checked again before its turn (a
    // change of the trees makes the next frame collect anew).
    for (const Player& p : players_)
        if (p.life->object && p.animation->IsActiveAndEnabled() && !p.animation->IsDestroyRequested())
            p.animation->Advance(dt);
}

}  // namespace Engine
