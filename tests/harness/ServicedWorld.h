#pragma once
// A World with the standard services (input, assets, Ref naming, tweens, tasks), as a host builds it.
#include "platform/backend/WorldServices.h"
#include "platform/core/World.h"

namespace Harness {

class ServicedWorld : public Engine::World {
  public:
    ServicedWorld() { Engine::AddWorldServices(*this); }
};

}  // namespace Harness
