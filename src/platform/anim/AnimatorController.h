#pragma once
// AnimatorController: a sprite animator's controller as data (anim/*.json): bool and trigger
// parameters, sprite-frame clips with events, and states with their transitions. The format is in
// docs/scene-format.md. A broken file is a SceneFault naming the file and the JSON pointer.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/SpriteAsset.h"

namespace Engine {

struct AnimationClipData {
    struct Event {
        float time = 0;      // seconds into the clip
        std::string method;  // a method registered for a component on the animator's object
        std::optional<std::string> argument;
    };
    std::string name;
    float fps = 12;
    bool loop = true;
    std::vector<std::shared_ptr<const SpriteAsset>> frames;
    std::vector<std::string> framePaths;
    std::vector<Event> events;  // by time

    float Length() const { return static_cast<float>(frames.size()) / fps; }
};

struct AnimatorParameter {
    enum class Type { Bool, Trigger };
    std::string name;
    Type type = Type::Bool;
    bool defaultBool = false;
};

struct AnimatorCondition {
    std::size_t parameter = 0;
    bool is = true;  // the value a bool must have; unused for triggers
};

struct AnimatorTransition {
    std::size_t to = 0;
    std::vector<AnimatorCondition> conditions;
    std::optional<float> exitTime;  // normalised time of the state (1 = the clip's end)
};

struct AnimatorState {
    std::string name;
    std::size_t clip = 0;
    float speed = 1;
    std::vector<AnimatorTransition> transitions;  // the first that holds is taken
};

struct AnimatorController {
    std::string path;  // relative to the assets folder
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimationClipData> clips;
    std::vector<AnimatorState> states;
    std::size_t entry = 0;

    std::optional<std::size_t> FindState(const std::string& name) const;
    std::optional<std::size_t> FindParameter(const std::string& name) const;

    static std::shared_ptr<AnimatorController> LoadFile(const std::string& fullPath,
                                                        const std::string& relativePath);
};

}  // namespace Engine
