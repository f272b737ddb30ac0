#include "platform/anim/AnimationSystem.h"

#include <memory>
#include <vector>

#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace Engine {

namespace {

struct Player {
    Animation* animation;
    std::shared_ptr<Life> life;
};

void Collect(GameObject& go, std::vector<Player>& out) {
    if (!go.activeSelf() || go.IsDestroyRequested()) return;
    for (const auto& c : go.Components())
        if (auto* a = dynamic_cast<Animation*>(c.get()); a && a->Enabled() && !a->IsDestroyRequested())
            out.push_back({a, a->LifeRecord()});
    for (Transform* child : go.transform().Children())
        Collect(child->gameObject(), out);
}

}  // namespace

void AnimationSystem::AfterLateUpdate() {
    World& world = World::Current();
    std::vector<Player> players;
    for (const auto& scene : world.Scenes())
        for (GameObject* root : scene->Roots())
            Collect(*root, players);
    const float dt = world.time().deltaTime;
    // An event of one player may destroy or hide another: each is checked again before its turn.
    for (const Player& p : players)
        if (p.life->object && p.animation->IsActiveAndEnabled() && !p.animation->IsDestroyRequested())
            p.animation->Advance(dt);
}

}  // namespace Engine
