/*
 * Chooses the stage phase at start and shows the tutorial object if that phase is Tutorial.
 */
#include "tutorial/TutorialManager.h"

#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"
#include "stage/RunDemoV2.h"

namespace Game {

TutorialManager::TutorialManager(Tutorial& t) {
    tutorial = &t;
}

void TutorialManager::Start() {
    Engine::Log::Info("Test");
    // The exchange empties the request while reading it, so it works once. It returns before the
    // preferences are looked at: a request for Run skips the tutorial even when the key is absent.
    if (const std::optional<Status> asked = std::exchange(firstLoadPhase, std::nullopt)) {
        RunDemoV2::status = *asked;
        if (*asked == Status::Tutorial) tutorial->gameObject().SetActive(true);
        return;
    }
    // Only the presence of the key counts, whatever its value.
    if (!Engine::Preferences::Current().HasKey(TutorialFinishKey)) {
        RunDemoV2::status = Status::Tutorial;
        tutorial->gameObject().SetActive(true);
    } else {
        RunDemoV2::status = Status::Run;
    }
}

}  // namespace Game
