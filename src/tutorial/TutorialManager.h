#pragma once
// TutorialManager: the tutorial gate, built and started once per load of the stage scene by its
// dependency scope. The tutorial is shown (phase Tutorial) until the preferences hold the key that
// the tutorial writes at its end; from then on the stage starts straight in Run.
#include <optional>

#include "frame/Status.h"
#include "platform/core/Ref.h"
#include "platform/core/StaticReset.h"
#include "platform/di/Container.h"
#include "tutorial/Tutorial.h"

namespace Game {

class TutorialManager : public Engine::IStartable {
  public:
    static constexpr const char* TutorialFinishKey = "TutorialFinish";

    // The phase a development run asked for (--phase): it wins over the gate at the first stage load
    // of the process only; every later load (a restart) is decided by the gate.
    static inline std::optional<Status> firstLoadPhase;
    static inline Engine::StaticReset resetFirstLoadPhase{Engine::ResetScope::Process,
                                                          [] { firstLoadPhase.reset(); }};

    using Inject = Engine::Inject<Tutorial>;
    explicit TutorialManager(Tutorial& tutorial);

    void Start() override;

  private:
    Engine::Ref<Tutorial> tutorial{"TutorialManager.tutorial"};
};

}  // namespace Game
