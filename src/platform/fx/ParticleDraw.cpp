/*
 * Turns live particles into sprite items, system by system, working out size and colour from each
 * particle's age at the time of the call.
 */
#include "platform/core/GameObject.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/fx/ParticleSystems.h"
#include "platform/render/DrawList.h"

namespace Engine {

void ParticleSystems::AppendDrawItems(const Affine2D& view, std::vector<DrawItem>& items) const {
    for (const ParticleSystem* ps : systems_) {
        if (!ps->sprite || ps->IsDestroyRequested() || !ps->IsActiveAndEnabled()) continue;
        for (const ParticleSystem::Particle& p : ps->Particles()) {
            const float size = ps->SizeOf(p);
            const Color color = ps->ColorOf(p);
            // Written as negated tests so that NaN is skipped along with zero and negative values.
            if (!(size > 0) || !(color.a > 0)) continue;
            DrawItem item;
            item.kind = DrawItem::Kind::Sprite;
            // Only the position follows the object: its rotation and scale never turn or stretch
            // the sprite.
            item.toScreen = view * Affine2D::Trs(ps->WorldPosition(p), 0, {1, 1});
            item.rect = item.visible = Rect{-size / 2, -size / 2, size, size};
            item.color = color;
            item.sprite = ps->sprite.Get();
            item.sortingOrder = ps->sortingOrder;
            item.additive = ps->blend == ParticleSystem::Blend::Additive;
            items.push_back(item);
        }
    }
}

}  // namespace Engine
