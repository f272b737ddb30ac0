#pragma once
// SimpleLifeTimeScope: the stage scene's dependency scope. It wires the tutorial gate: the scene's
// Tutorial (hidden at load) and a TutorialStep, and TutorialManager as its single-instance entry point.
#include "platform/di/LifetimeScope.h"

namespace Game {

class SimpleLifeTimeScope : public Engine::LifetimeScope {
    AR_COMPONENT(SimpleLifeTimeScope)
  protected:
    void Configure(Engine::ScopeBuilder& builder) override;
};

}  // namespace Game
