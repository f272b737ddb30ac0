#pragma once
// Animator: the sprite animator's parameters (bools, triggers) and its current state.
// Clip playback and transitions come with the controller data; until then Play() only switches the
// state that later transitions start from.
#include <map>
#include <set>
#include <string>

#include "platform/core/Component.h"

namespace Engine {

class Animator : public Component {
    AR_COMPONENT(Animator)
public:
    void Play(const std::string& stateName) { state_ = stateName; }
    const std::string& CurrentStateName() const { return state_; }
    void SetBool(const std::string& name, bool value) { bools_[name] = value; }
    bool GetBool(const std::string& name) const {
        auto it = bools_.find(name);
        return it != bools_.end() && it->second;
    }
    void SetTrigger(const std::string& name) { triggers_.insert(name); }
    void ResetTrigger(const std::string& name) { triggers_.erase(name); }
    bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) != 0; }

private:
    std::string state_;
    std::map<std::string, bool> bools_;
    std::set<std::string> triggers_;
};

}  // namespace Engine
