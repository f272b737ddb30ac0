#pragma once
// How particles reach the frame: one sprite item per live particle of every playing or fading
// ParticleSystem, for the world pass of the draw list.
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

class World;
struct DrawItem;

// `view` maps world units to reference pixels.
void AppendParticleDrawItems(const World& world, const Affine2D& view, std::vector<DrawItem>& items);

}  // namespace Engine
