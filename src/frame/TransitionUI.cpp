#include "frame/TransitionUI.h"

namespace Game {

// The open and close clips arrive with the clip player; until then the cover is simply not drawn and
// both sequences end at once.
Engine::Task<> TransitionUI::OpenAni() { co_return; }
Engine::Task<> TransitionUI::CloseAni() { co_return; }

}  // namespace Game
