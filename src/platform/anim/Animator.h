#pragma once
// Animator: plays a controller's sprite-frame clips on a SpriteRenderer. States change by Play(name)
// and by the controller's transitions on triggers, bools and exit time; clip events call a method by
// name on the components of the animator's own object. It advances after LateUpdate (AnimatorSystem).
//
// Without a controller it only keeps its parameters and the name given to Play.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/data/Asset.h"

namespace Engine {

class AnimatorSystem;
class SpriteRenderer;

class Animator : public Component {
    AR_COMPONENT(Animator)
  public:
    ~Animator() override;
    void Reflect(FieldVisitor& v) override;

    Asset<AnimatorController> controller;
    // The renderer whose sprite the clips set; when left empty, the one on this object.
    Ref<SpriteRenderer> renderer;
    float speed = 1;

    // Switches to the state at once, from its start. A name the controller lacks is logged and
    // changes nothing.
    void Play(const std::string& stateName);
    const std::string& CurrentStateName() const { return stateName_; }
    // Seconds into the current state, and as a share of its clip's length (past 1 once it ran through).
    float StateTime() const { return time_; }
    float NormalizedTime() const;

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    // A trigger stays set until a transition uses it or it is reset.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) != 0; }

    // Advances the current state by `deltaTime` seconds (scaled by the speeds), fires the clip events
    // passed, takes at most one transition and shows the clip's frame. A state entered by a transition
    // fires its events at time 0 in the same step; one entered by Play fires them at the next step.
    // AnimatorSystem calls it.
    void Advance(float deltaTime);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class AnimatorSystem;
    const AnimatorState* State() const;
    void Enter(std::size_t state);
    bool Holds(const AnimatorTransition& t) const;
    void FireEvents(const AnimationClipData& clip, float from, float to, bool includeFrom);
    void Fire(const AnimationClipData& clip, const AnimationClipData::Event& e);
    void ShowFrame();
    bool Known(const std::string& name, AnimatorParameter::Type type);
    void ReportOnce(const std::string& key, const std::string& text);

    AnimatorSystem* system_ = nullptr;
    std::optional<std::size_t> state_;
    std::string stateName_;
    float time_ = 0;
    bool startFired_ = false;    // the events at the state's time 0 have been fired
    std::uint64_t entries_ = 0;  // counts state entries, to notice a change made by an event
    std::map<std::string, bool> bools_;
    std::set<std::string, std::less<>, PoolAllocator<std::string>> triggers_;
    std::set<std::string> reported_;
    const SpriteAsset* shown_ = nullptr;
};

}  // namespace Engine
