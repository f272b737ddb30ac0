#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/Input.h"

namespace Game {

// One scripted input event, applied at the start of its frame.
struct ScriptEvent {
    enum class Kind { Key, Mouse, Touch, Click, Text, PadButton, PadAxis, Focus } kind = Kind::Key;
    std::int64_t frame = 0;
    Engine::KeyCode key = Engine::KeyCode::None;
    bool down = false;
    Engine::Vector2 at;
    int touch = 0;
    Engine::TouchPhase phase = Engine::TouchPhase::Began;
    std::string button;
    std::string text;  // Kind::Text: committed text for the focused field
    Engine::PadButton padButton = Engine::PadButton::Count;
    Engine::PadAxis padAxis = Engine::PadAxis::Count;
    float value = 0;
};

// Parses the JSON list of input events; throws std::runtime_error naming the file and the entry.
std::vector<ScriptEvent> LoadInputScript(const std::string& path);
std::vector<ScriptEvent> ParseInputScript(const std::string& text, const std::string& source);

}  // namespace Game
