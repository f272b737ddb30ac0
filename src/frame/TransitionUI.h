#pragma once
#include "frame/SingleManager.h"
#include "platform/anim/Animation.h"
#include "platform/core/Ref.h"
#include "platform/data/FieldVisitor.h"
#include "platform/task/Task.h"

namespace Game {

// The full-screen transition cover of the boot scene; it survives reloads of the stage. Closing
// covers the screen, opening uncovers it; each await ends once its clip player plays nothing.
class TransitionUI : public SingleManager<TransitionUI> {
    AR_COMPONENT(TransitionUI)
  public:
    static constexpr const char* OPENANI = "Transition_UI_Open";
    static constexpr const char* CLOSEANI = "Transition_UI_Close";

    Engine::Ref<Engine::Animation> _animation;

    void Reflect(Engine::FieldVisitor& v) override { v.Field("_animation", _animation); }

    Engine::Task<> OpenAni();
    Engine::Task<> CloseAni();
    // The cover is on the screen (it starts closed) or moving; only a finished open clears it.
    bool Covering() const;

  private:
    Engine::Task<> PlayUntilStopped(const char* clipName);
    const char* last_ = CLOSEANI;
};

}  // namespace Game
