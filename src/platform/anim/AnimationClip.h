#pragma once
// AnimationClip: keyframed curves of an object tree, played by the Animation component. A clip is a
// JSON file in assets/anim/; its name is the file name without ".json".
//
//   {"wrapMode": "Once", "layer": 0,
//    "curves": [{"path": "Cover", "property": "localPosition.x", "keys": [[0, 3000, -12000, -12000], [0.5,
//    0]]},
//               {"path": "", "property": "alpha", "keys": [[0, 1], [0.5, 0]]}],
//    "events": [{"time": 0.25, "function": "PlaySoundEffect"}, {"time": 0.5, "function": "Say", "arg":
//    "hi"}]}
//
// `path` names an object below the one holding the Animation ("" or "." for that object itself, "a/b"
// for a grandchild). Properties: localPosition.x/.y/.z, localScale.x/.y/.z, rotation (local degrees
// about z), alpha (the colour alpha of the object's Image or Text), fillAmount (of its Image) and
// colliderEnabled (every Collider2D of the object: on at 0.5 and above, off below).
// Keys are [time, value] (flat tangents) or [time, value, inTangent, outTangent], times in seconds
// and increasing. The clip is as long as its last key or event. `wrapMode` is "Once" (default: stops
// on the last frame) or "Loop"; `layer` (default 0) groups clips that replace each other when played.
// An event calls the named method, registered for event lists, on every component of the player's
// object that has it; `arg` is its string argument. "comment" keys are allowed anywhere.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/AnimationCurve.h"

namespace Engine {

enum class ClipProperty {
    LocalPositionX,
    LocalPositionY,
    LocalPositionZ,
    LocalScaleX,
    LocalScaleY,
    LocalScaleZ,
    Rotation,
    Alpha,
    FillAmount,
    ColliderEnabled,
};

enum class ClipWrapMode { Once, Loop };

struct ClipCurve {
    std::string path;
    ClipProperty property = ClipProperty::LocalPositionX;
    AnimationCurve curve;
    std::string pointer;  // where it stands in the file, for messages: "/curves/2"
};

struct ClipEvent {
    float time = 0;
    std::string function;
    std::optional<std::string> argument;
    std::string pointer;
};

struct AnimationClip {
    std::string name;  // "Transition_UI_Open"
    std::string path;  // relative to the assets folder, for messages
    float length = 0;
    ClipWrapMode wrapMode = ClipWrapMode::Once;
    int layer = 0;
    std::vector<ClipCurve> curves;
    std::vector<ClipEvent> events;  // by time

    // The value of curve `i` at `t`. The clip's players mostly sample it at the same time (the items of
    // a level bob in step), so the values of every curve at the last time asked are kept: a loaded clip
    // never changes, and the same time gives the same values.
    float CurveValue(std::size_t i, float t) const;
    // `time` in a looping clip's round (fmod by the length), kept like the values.
    double LoopTime(double time) const;

    // The asset database's loader. Throws SceneFault "<file>: <json pointer>: <what>".
    static std::shared_ptr<AnimationClip> LoadFile(const std::string& fullPath,
                                                   const std::string& relativePath);
    // `file` names the source in messages; the clip's name is the last segment of `relativePath`
    // without ".json".
    static AnimationClip FromText(const std::string& json, const std::string& file,
                                  const std::string& relativePath);

  private:
    struct Sampled {
        bool valid = false;
        std::uint32_t at = 0;  // the time's bits: equal bits give equal values, whatever the float
        PooledVector<float> values;
    };
    struct Wrapped {
        bool valid = false;
        std::uint64_t time = 0;  // bits, as above
        double inRound = 0;
    };
    mutable Sampled sampled_;
    mutable Wrapped wrapped_;
};

const char* ClipPropertyName(ClipProperty p);

}  // namespace Engine
