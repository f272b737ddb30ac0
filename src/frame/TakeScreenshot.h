#pragma once
// TakeScreenshot: saves a screenshot to a time-stamped file when the Space key goes down. Space is
// also the fly control, so the component only works when the setting `--screenshots` is on: with it
// off the component disables itself when it wakes.
#include <ctime>
#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/StaticReset.h"

namespace Game {

class TakeScreenshot : public Engine::Component {
    AR_COMPONENT(TakeScreenshot)
  public:
    // The setting `--screenshots` (process-wide; the host sets it before the boot scene loads).
    static inline bool settingOn = false;
    // The local date and time; tests put their own clock here.
    static inline std::function<std::tm()> localClock;
    static inline Engine::StaticReset resetSettings{Engine::ResetScope::Process, [] {
                                                        settingOn = false;
                                                        localClock = nullptr;
                                                    }};
    // The system's local time, localClock's default.
    static std::tm SystemLocalTime();

    // "Screenshot" + "yyyy-MM-dd-HH-mm-ss" + ".png", e.g. Screenshot2025-03-07-21-05-09.png
    static std::string FileName(const std::tm& local);

  protected:
    void Awake() override;
    void Update() override;
};

}  // namespace Game
