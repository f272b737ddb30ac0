/*
 * Runs a sprite state machine: time moves through the current state's clip, events and transitions
 * follow from it, and the matching frame goes to a SpriteRenderer. OnEnable registers with the
 * World's AnimatorSystem, whose calls to Advance move the time, fire the events passed, then take
 * the first transition that holds or redraw. A change of state goes through Enter, which resets
 * the time and raises entries_; the event code compares that counter to learn that a called method
 * changed the state under it.
 */
#include "platform/anim/Animator.h"

#include <cmath>

#include "platform/anim/AnimatorSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/SpriteRenderer.h"

namespace Engine {

// OnDisable clears system_, so this removes only an animator that is still registered.
Animator::~Animator() {
    if (system_) system_->Remove(*this);
}

void Animator::Reflect(FieldVisitor& v) {
    v.Field("controller", controller);
    v.Field("renderer", renderer);
    v.Field("speed", speed);
    // The negated test refuses NaN as well as negatives. 0 is allowed and holds the time still.
    if (v.IsReading() && !(speed >= 0)) throw SceneFault("Animator.speed cannot be negative");
}

void Animator::OnEnable() {
    system_ = World::Current().Find<AnimatorSystem>();
    if (!system_)
        throw SceneFault("Animator on '" + gameObject().name() + "': this World runs no AnimatorSystem");
    system_->Add(*this);
    if (!controller) return;
    // Defaults only fill in names not set yet, so a bool set before enabling, or kept from an
    // earlier enable, survives.
    for (const AnimatorParameter& p : controller->parameters)
        if (p.type == AnimatorParameter::Type::Bool && !bools_.count(p.name)) bools_[p.name] = p.defaultBool;
    // Played before it was enabled (a battle stance set early) or left where it was: keep it.
    if (!state_) Enter(controller->entry);
}

void Animator::OnDisable() {
    if (system_) system_->Remove(*this);
    system_ = nullptr;
}

const AnimatorState* Animator::State() const {
    return controller && state_ ? &controller->states[*state_] : nullptr;
}

float Animator::NormalizedTime() const {
    const AnimatorState* s = State();
    return s ? time_ / controller->clips[s->clip].Length() : 0.0f;
}

// The prefix in the key ("state:", "param:") keeps complaints of different kinds about the same
// name apart. Disabling does not clear reported_, so a message is not repeated after a new enable.
void Animator::ReportOnce(const std::string& key, const std::string& text) {
    if (reported_.insert(key).second) Log::Error("Animator on '" + gameObject().name() + "': " + text);
}

// Entering the current state again restarts it and still counts as an entry, so a replay made by
// an event is noticed too. The frame is shown at once, without waiting for the next step.
void Animator::Enter(std::size_t state) {
    state_ = state;
    stateName_ = controller->states[state].name;
    time_ = 0;
    startFired_ = false;
    ++entries_;
    ShowFrame();
}

void Animator::Play(const std::string& stateName) {
    if (!controller) {
        stateName_ = stateName;
        return;
    }
    const auto s = controller->FindState(stateName);
    if (!s) {
        ReportOnce("state:" + stateName, "no state '" + stateName + "' in " + controller->path);
        return;
    }
    Enter(*s);
}

// Without a controller there is nothing to check against, so any name passes and its value is
// kept.
bool Animator::Known(const std::string& name, AnimatorParameter::Type type) {
    if (!controller) return true;
    const auto p = controller->FindParameter(name);
    const char* kind = type == AnimatorParameter::Type::Bool ? "Bool" : "Trigger";
    if (!p) {
        ReportOnce("param:" + name,
                   std::string("no ") + kind + " parameter '" + name + "' in " + controller->path);
        return false;
    }
    if (controller->parameters[*p].type != type) {
        ReportOnce("param:" + name, "'" + name + "' is not a " + kind + " parameter in " + controller->path);
        return false;
    }
    return true;
}

void Animator::SetBool(const std::string& name, bool value) {
    if (Known(name, AnimatorParameter::Type::Bool)) bools_[name] = value;
}

bool Animator::GetBool(const std::string& name) const {
    const auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) {
    if (Known(name, AnimatorParameter::Type::Trigger)) triggers_.insert(name);
}

void Animator::ResetTrigger(const std::string& name) {
    triggers_.erase(name);
}

// All conditions must hold together. Triggers are only looked at here: if another condition fails,
// the trigger stays set for a later step.
bool Animator::Holds(const AnimatorTransition& t) const {
    if (t.exitTime && NormalizedTime() < *t.exitTime) return false;
    for (const AnimatorCondition& c : t.conditions) {
        const AnimatorParameter& p = controller->parameters[c.parameter];
        if (p.type == AnimatorParameter::Type::Trigger ? !triggers_.count(p.name) : GetBool(p.name) != c.is)
            return false;
    }
    return true;
}

void Animator::Advance(float deltaTime) {
    const AnimatorState* s = State();
    if (!s) return;
    const AnimationClipData& clip = controller->clips[s->clip];
    const float from = time_;
    // A negative deltaTime counts as 0. A step of 0.02 s at speed 2 and state speed 0.5 adds 0.02
    // s.
    time_ += std::max(0.0f, deltaTime) * speed * s->speed;
    const std::uint64_t entered = entries_;
    const bool includeFrom = !startFired_;
    // Set before the events fire: a Play inside one clears it through Enter, and setting it
    // afterwards would skip the new state's events at time 0.
    startFired_ = true;
    FireEvents(clip, from, time_, includeFrom);
    if (entries_ != entered) return;  // an event played another state

    // The first transition in list order that holds is taken. Time past the exit point is not
    // carried over: the new state starts at 0.
    for (const AnimatorTransition& t : s->transitions) {
        if (!Holds(t)) continue;
        // Used up before the new state's events fire, so a trigger that one of them sets again is
        // kept.
        for (const AnimatorCondition& c : t.conditions)
            if (controller->parameters[c.parameter].type == AnimatorParameter::Type::Trigger)
                triggers_.erase(controller->parameters[c.parameter].name);
        Enter(t.to);
        // The new state's start events fire with the step that entered it: a Play made before the
        // next step (a stance set in the next Update) must not skip them.
        startFired_ = true;
        FireEvents(controller->clips[State()->clip], 0, 0, true);
        return;
    }
    ShowFrame();
}

// The window leaves out `from` and takes in `to`, so an event on the border of two steps fires
// once; includeFrom adds the start for a state's first step.
void Animator::FireEvents(const AnimationClipData& clip, float from, float to, bool includeFrom) {
    if (clip.events.empty() || to < from) return;
    const float length = clip.Length();
    const std::uint64_t entered = entries_;
    const auto window = [&](float a, float b, bool withA) {
        for (const auto& e : clip.events) {
            if (entries_ != entered) return;
            if ((withA ? e.time >= a : e.time > a) && e.time <= b) Fire(clip, e);
        }
    };
    if (!clip.loop) {
        window(from, to, includeFrom);
        return;
    }
    // Each pass of a looping clip fires its events again; a long stall fires a few passes at most.
    double cycle = std::floor(from / length);
    // With length 1, from 0.9 and to 2.3, the passes cover 0.9 to 1, then 0 to 1, then 0 to 0.3.
    // Passes beyond the fourth are dropped, not caught up later, as time_ has already moved on.
    for (int passes = 0; passes < 4 && cycle * length <= to && entries_ == entered; ++passes, cycle += 1) {
        const float start = static_cast<float>(cycle * length);
        const float a = std::max(from, start) - start;
        const float b = std::min(to, start + length) - start;
        // A later pass starts at its own time 0, which counts: the event there fires on every pass.
        window(a, b, passes == 0 ? includeFrom : true);
    }
}

void Animator::Fire(const AnimationClipData& clip, const AnimationClipData::Event& e) {
    // A copy of the list, because a called method may add or destroy components while the loop
    // runs.
    PooledVector<Ref<Component>> listeners;
    for (const auto& c : gameObject().Components())
        listeners.emplace_back(c.get());
    bool received = false;
    for (const Ref<Component>& l : listeners) {
        Component* c = l.Get();
        if (!c || c->IsDestroyRequested() || !c->IsActiveAndEnabled()) continue;
        const ComponentMethod* m = ComponentRegistry::Instance().FindMethod(c->TypeName(), e.method);
        if (!m) continue;
        // A refused argument does not count as received, so the "no receiver" message can follow
        // as well.
        if (e.argument && !m->takesArgument) {
            ReportOnce("arg:" + e.method, std::string(c->TypeName()) + "." + e.method +
                                              " takes no argument (event of clip '" + clip.name + "')");
            continue;
        }
        received = true;
        // A SceneFault goes up to the caller; other standard exceptions are logged, and the
        // remaining components still get the event.
        try {
            m->call(*c, e.argument.value_or(std::string()));
        } catch (const SceneFault&) {
            throw;
        } catch (const std::exception& ex) {
            Log::Error(std::string(c->TypeName()) + " on '" + gameObject().name() + "': " + ex.what());
        }
    }
    if (!received)
        ReportOnce("event:" + e.method, "animation event '" + e.method + "' of clip '" + clip.name + "' (" +
                                            controller->path + ") has no receiver");
}

void Animator::ShowFrame() {
    const AnimatorState* s = State();
    if (!s) return;
    SpriteRenderer* r = renderer ? renderer.Get() : GetComponent<SpriteRenderer>();
    if (!r) return;
    const AnimationClipData& clip = controller->clips[s->clip];
    const auto n = static_cast<long long>(clip.frames.size());
    long long i = static_cast<long long>(std::floor(time_ * clip.fps));
    // At 10 fps with 4 frames, 0.57 s gives index 5: a looping clip shows frame 1, the other kind
    // stays on frame 3.
    i = clip.loop ? ((i % n) + n) % n : std::min(i, n - 1);
    const auto& frame = clip.frames[static_cast<std::size_t>(i)];
    // The renderer's own sprite is compared too, so one set by other code is replaced at the next
    // call.
    if (frame.get() == shown_ && r->sprite.Get() == shown_) return;
    r->sprite = Asset<SpriteAsset>(frame, clip.framePaths[static_cast<std::size_t>(i)]);
    shown_ = frame.get();
}

}  // namespace Engine
