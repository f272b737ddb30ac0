/*
 * Reads and writes the player's settings as preference strings and passes them on to the audio
 * device, the screen and the shake switch. No value is cached here: each getter parses the stored
 * string again and falls back to a default when there is none. Setters store first and apply
 * second, and ApplyAll repeats the applying step for what is already stored.
 */
#include "frame/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/audio/AudioDevice.h"
#include "platform/backend/Screen.h"
#include "platform/storage/Preferences.h"
#include "platform/tween/TransformTweens.h"

namespace Game {

namespace {

// Null when no preferences exist; readers then return their fallback and Store drops the value.
Engine::Preferences* Prefs() {
    return Engine::Preferences::HasCurrent() ? &Engine::Preferences::Current() : nullptr;
}

float ReadVolume(const char* key, float fallback) {
    Engine::Preferences* p = Prefs();
    if (!p || !p->HasKey(key)) return fallback;
    const std::string s = p->GetString(key);
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // A hand-edited value that is not a number keeps the default rather than muting the game.
    if (end == s.c_str() || !std::isfinite(v)) return fallback;
    // Only the start of the text has to be a number: "0.5x" reads as 0.5, while "1.7" is clamped
    // to 1.
    return std::clamp(v, 0.0f, 1.0f);
}

bool ReadSwitch(const char* key, bool fallback) {
    Engine::Preferences* p = Prefs();
    if (!p || !p->HasKey(key)) return fallback;
    // Once the key exists the fallback no longer counts: any text but "1" reads as off, even for a
    // switch that is on by default.
    return p->GetString(key) == "1";
}

void Store(const char* key, const std::string& value) {
    if (Engine::Preferences* p = Prefs()) p->SetString(key, value);
}

// Clamps before printing, so the text stays short enough for the buffer: 0.456 becomes "0.46" and
// 3 becomes "1.00".
std::string VolumeText(float v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(std::clamp(v, 0.0f, 1.0f)));
    return buf;
}

}  // namespace

float GameSettings::MusicVolume() {
    return ReadVolume(MusicVolumeKey, kDefaultMusicVolume);
}
float GameSettings::EffectsVolume() {
    return ReadVolume(EffectsVolumeKey, kDefaultEffectsVolume);
}
bool GameSettings::ReduceShakeAndFlash() {
    return ReadSwitch(ReduceShakeAndFlashKey, false);
}
bool GameSettings::FullScreen() {
    return ReadSwitch(FullScreenKey, false);
}
bool GameSettings::ShowSwipeCheck() {
    return ReadSwitch(ShowSwipeCheckKey, true);
}

void GameSettings::SetMusicVolume(float v) {
    Store(MusicVolumeKey, VolumeText(v));
    // Reads the stored value back instead of passing v, so the device gets the same rounded and
    // clamped volume that ApplyAll would give it.
    if (auto* audio = Engine::AudioDevice::Current()) audio->SetMusicVolume(MusicVolume());
}
void GameSettings::SetEffectsVolume(float v) {
    Store(EffectsVolumeKey, VolumeText(v));
    if (auto* audio = Engine::AudioDevice::Current()) audio->SetEffectsVolume(EffectsVolume());
}
void GameSettings::SetReduceShakeAndFlash(bool on) {
    Store(ReduceShakeAndFlashKey, on ? "1" : "0");
    // The setting is worded as a reduction, so on means shake disabled.
    Engine::SetScreenShakeEnabled(!on);
}
void GameSettings::SetFullScreen(bool on) {
    Store(FullScreenKey, on ? "1" : "0");
    Engine::Screen::SetFullScreen(on);
}
void GameSettings::SetShowSwipeCheck(bool on) {
    Store(ShowSwipeCheckKey, on ? "1" : "0");
}

void GameSettings::ApplyAll() {
    if (auto* audio = Engine::AudioDevice::Current()) {
        audio->SetMusicVolume(MusicVolume());
        audio->SetEffectsVolume(EffectsVolume());
    }
    Engine::SetScreenShakeEnabled(!ReduceShakeAndFlash());
    // Only a stored choice changes the window: the default leaves it as the player opened it.
    if (Engine::Preferences* p = Prefs();
        p && p->HasKey(FullScreenKey) && FullScreen() != Engine::Screen::FullScreen())
        Engine::Screen::SetFullScreen(FullScreen());
}

nlohmann::ordered_json GameSettings::Report() {
    // Works in double, so that 0.7f, which widens to about 0.69999999, is reported as 0.7.
    auto round2 = [](float v) { return std::round(v * 100.0) / 100.0; };
    return {{"musicVolume", round2(MusicVolume())},
            {"effectsVolume", round2(EffectsVolume())},
            {"reduceShakeAndFlash", ReduceShakeAndFlash()},
            {"fullScreen", Engine::Screen::FullScreen()},
            {"showSwipeCheck", ShowSwipeCheck()}};
}

}  // namespace Game
