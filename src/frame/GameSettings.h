#pragma once
// GameSettings: the player's settings, kept in the preferences and applied at once: music and effects
// volumes (the mixer's two groups), reduce shake and flash, full screen, the tutorial's swipe check.
// Values are stored as strings like every preference ("0.8", "1").
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/StaticReset.h"

namespace Game {

class GameSettings {
  public:
    static constexpr const char* MusicVolumeKey = "MusicVolume";
    static constexpr const char* EffectsVolumeKey = "EffectsVolume";
    static constexpr const char* ReduceShakeAndFlashKey = "ReduceShakeAndFlash";
    static constexpr const char* FullScreenKey = "FullScreen";
    static constexpr const char* ShowSwipeCheckKey = "ShowSwipeCheck";
    static constexpr float kDefaultMusicVolume = 0.7f;
    static constexpr float kDefaultEffectsVolume = 1.0f;

    static float MusicVolume();
    static float EffectsVolume();
    static bool ReduceShakeAndFlash();
    static bool FullScreen();
    static bool ShowSwipeCheck();

    // Each setter stores the value (saved at once) and applies it.
    static void SetMusicVolume(float v);
    static void SetEffectsVolume(float v);
    static void SetReduceShakeAndFlash(bool on);
    static void SetFullScreen(bool on);
    static void SetShowSwipeCheck(bool on);

    // Pushes every stored value to the audio device, the screen and the tweens (at boot).
    static void ApplyAll();
    // The report's "settings" object.
    static nlohmann::ordered_json Report();
};

}  // namespace Game
