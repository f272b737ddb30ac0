#include "tutorial/SimpleLifeTimeScope.h"

#include "tutorial/Tutorial.h"
#include "tutorial/TutorialManager.h"
#include "tutorial/TutorialStep.h"

namespace Game {

void SimpleLifeTimeScope::Configure(Engine::ScopeBuilder& builder) {
    builder.RegisterComponentInHierarchy<Tutorial>();
    // Nothing asks for it; registered as the stage has always done.
    builder.RegisterComponentInHierarchy<TutorialStep>();
    builder.RegisterEntryPoint<TutorialManager>(Engine::Lifetime::Singleton);
}

}  // namespace Game
