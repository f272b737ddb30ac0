#include "platform/anim/Animation.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/anim/ClipSwitchable.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/FieldVisitor.h"
#include "platform/render/Graphic.h"
#include "platform/render/Image.h"

namespace Engine {

namespace {
// Float frame times add up to a hair under the length (30 x 1/60 s); that still ends the clip.
constexpr double kEndTolerance = 1e-6;
// A very short looping clip cannot fire more events than this in one frame.
constexpr int kMaxEventsPerFrame = 1000;
std::vector<Animation*>& Players() {
    static std::vector<Animation*> all;  // players leave it as they go: nothing to reset
    return all;
}
}  // namespace

std::uint64_t Animation::bornCount_ = 0;  // only ever counts up: nothing to reset

Animation::Animation() {
    isClipPlayer_ = true;
    ++bornCount_;
    Players().push_back(this);
}

// Without this, All() would hand out a dangling pointer.
Animation::~Animation() {
    std::erase(Players(), this);
}

// This is the live list, not a copy: making or destroying a player while walking it invalidates
// the walk.
const std::vector<Animation*>& Animation::All() {
    return Players();
}

void Animation::Reflect(FieldVisitor& v) {
    v.Field("clip", clip);
    v.Field("clips", clips);
    v.Field("playAutomatically", playAutomatically);
}

// If the default clip is still in playing_ when the component is enabled again, it goes on where
// it was, since Play keeps a running state.
void Animation::OnEnable() {
    if (playAutomatically && clip) Play(clip->name);
}

// The result shares ownership, so a running State keeps its clip alive even if the fields change
// meanwhile. Empty entries are skipped.
std::shared_ptr<const AnimationClip> Animation::FindClip(const std::string& name) const {
    if (clip && clip->name == name) return clip.Shared();
    for (const auto& c : clips)
        if (c && c->name == name) return c.Shared();
    return nullptr;
}

// The shared pointer ends with this call, so the raw one is good only while something else, such
// as the fields, holds the clip.
const AnimationClip* Animation::GetClip(const std::string& name) const {
    return FindClip(name).get();
}

bool Animation::Play() {
    if (!clip) return false;
    return Play(clip->name);
}

bool Animation::Play(const std::string& name) {
    const auto found = FindClip(name);
    if (!found) {
        std::string known;
        if (clip) known = clip->name;
        for (const auto& c : clips)
            if (c) known += (known.empty() ? "" : ", ") + c->name;
        Log::Error("Animation on '" + gameObject().Path() + "': no clip named '" + name +
                   "' (clips: " + (known.empty() ? std::string("none") : known) + ")");
        return false;
    }
    // One pass clears the layer but spares a state that already plays this very clip. With A on
    // layer 0 and B on layer 1, playing C on layer 0 removes A and leaves B alone.
    std::shared_ptr<State> keep;
    std::erase_if(playing_, [&](const std::shared_ptr<State>& s) {
        if (s->clip->layer != found->layer) return false;
        if (s->clip == found && !keep) {
            keep = s;
            return false;
        }
        return true;
    });
    // The kept state retains its time and bindings; to restart a clip, call Stop first.
    if (keep) return true;
    auto s = MakePooled<State>();
    s->clip = found;
    s->order = nextOrder_++;
    // Paths are resolved now and not again while the clip plays, so an object added below the
    // player later is found only by a new start.
    Bind(*s);
    playing_.push_back(std::move(s));
    return true;
}

// No last sample is taken: the objects keep the values written last.
void Animation::Stop() {
    playing_.clear();
}

void Animation::Stop(const std::string& name) {
    std::erase_if(playing_, [&](const std::shared_ptr<State>& s) { return s->clip->name == name; });
}

bool Animation::IsPlaying(const std::string& name) const {
    return std::any_of(playing_.begin(), playing_.end(),
                       [&](const std::shared_ptr<State>& s) { return s->clip->name == name; });
}

// A finished Once clip has left playing_, so it reads 0 here, not its length.
double Animation::Time(const std::string& name) const {
    for (const auto& s : playing_)
        if (s->clip->name == name) return s->time;
    return 0;
}

// The key leaves out `what`, so each place in a clip is logged once per player, however often the
// clip starts or the event comes round.
void Animation::Report(const AnimationClip& c, const std::string& pointer, const std::string& what) {
    if (!reported_.insert(c.path + pointer).second) return;
    Log::Error("Animation on '" + gameObject().Path() + "': " + c.path + ": " + pointer + ": " + what);
}

void Animation::Bind(State& s) {
    const AnimationClip& c = *s.clip;
    s.bindings.assign(c.curves.size(), Binding{});
    for (std::size_t i = 0; i < c.curves.size(); ++i) {
        const ClipCurve& curve = c.curves[i];
        Binding& b = s.bindings[i];
        Transform* t = curve.path.empty() ? &transform() : transform().Find(curve.path);
        if (!t) {
            Report(
                c, curve.pointer + "/path",
                "no object '" + curve.path + "' below '" + gameObject().name() + "'; the curve is skipped");
            continue;
        }
        b.transform = t;
        b.own = t == &transform();
        if (curve.property == ClipProperty::Alpha) {
            b.graphic = t->gameObject().GetComponent<Graphic>();
            if (!b.graphic) {
                Report(c, curve.pointer + "/property",
                       "'" + t->gameObject().name() + "' has no Image or Text to fade; the curve is skipped");
                continue;
            }
        } else if (curve.property == ClipProperty::ColliderEnabled) {
            for (Component* comp : t->gameObject().GetComponents<Component>())
                if (dynamic_cast<ClipSwitchable*>(comp)) b.colliders.emplace_back(comp);
            if (b.colliders.empty()) {
                Report(c, curve.pointer + "/property",
                       "'" + t->gameObject().name() + "' has no collider to switch; the curve is skipped");
                continue;
            }
        } else if (curve.property == ClipProperty::FillAmount) {
            b.image = t->gameObject().GetComponent<Image>();
            if (!b.image) {
                Report(c, curve.pointer + "/property",
                       "'" + t->gameObject().name() + "' has no Image to fill; the curve is skipped");
                continue;
            }
        }
        b.ok = true;
    }
}

namespace {
// The vector with one axis (0 x, 1 y, 2 z) replaced.
Vector3 WithAxis(Vector3 v, int axis, float value) {
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    return v;
}
}  // namespace

void Animation::Sample(State& s, float t) {
    const AnimationClip& c = *s.clip;
    Transform& own = gameObject().transform();  // inline, unlike Component::transform()
    for (std::size_t i = 0; i < c.curves.size(); ++i) {
        const Binding& b = s.bindings[i];
        Transform* tr = b.own ? &own : b.transform.Get();
        if (!b.ok || !tr) continue;
        const float v = c.CurveValue(i, t);
        switch (c.curves[i].property) {
            case ClipProperty::LocalPositionX:
            case ClipProperty::LocalPositionY:
            case ClipProperty::LocalPositionZ:
                tr->SetLocalPosition(WithAxis(
                    tr->localPosition(),
                    static_cast<int>(c.curves[i].property) - static_cast<int>(ClipProperty::LocalPositionX),
                    v));
                break;
            case ClipProperty::LocalScaleX:
            case ClipProperty::LocalScaleY:
            case ClipProperty::LocalScaleZ:
                tr->SetLocalScale(WithAxis(
                    tr->localScale(),
                    static_cast<int>(c.curves[i].property) - static_cast<int>(ClipProperty::LocalScaleX), v));
                break;
            case ClipProperty::Rotation:
                tr->SetLocalEulerZ(v);
                break;
            case ClipProperty::Alpha:
                if (Graphic* g = b.graphic.Get()) {
                    Color col = g->color();
                    col.a = v;
                    g->SetColor(col);
                }
                break;
            case ClipProperty::FillAmount:
                if (Image* img = b.image.Get()) img->SetFillAmount(v);
                break;
            case ClipProperty::ColliderEnabled:
                for (const Ref<Component>& col : b.colliders)
                    if (Component* cc = col.Get(); cc && cc->Enabled() != (v >= 0.5f))
                        cc->SetEnabled(v >= 0.5f);
                break;
        }
    }
}

void Animation::FireEvent(const AnimationClip& c, const ClipEvent& e) {
    // Like a message to the object: every component on it that registers the method receives it.
    std::vector<Ref<Component>> receivers;
    // The receivers are listed first, since a handler may add or remove components and so disturb
    // the list being walked.
    for (const auto& comp : gameObject().Components())
        if (!comp->IsDestroyRequested()) receivers.emplace_back(comp.get());
    bool received = false;
    for (const Ref<Component>& r : receivers) {
        Component* comp = r.Get();
        // An earlier receiver's handler may have destroyed this one.
        if (!comp || comp->IsDestroyRequested()) continue;
        const ComponentMethod* m = ComponentRegistry::Instance().FindMethod(comp->TypeName(), e.function);
        if (!m) continue;
        // Set before the argument check, so that a method refusing the argument is not also
        // reported as missing.
        received = true;
        if (e.argument && !m->takesArgument) {
            Report(c, e.pointer + "/arg",
                   std::string(comp->TypeName()) + "." + e.function + " takes no argument");
            continue;
        }
        try {
            // An event without an argument passes an empty string.
            m->call(*comp, e.argument.value_or(std::string()));
        } catch (const SceneFault&) {
            // A SceneFault must reach the caller; other standard exceptions are logged below and
            // the next receiver still gets its call.
            throw;
        } catch (const std::exception& ex) {
            Log::Error("Animation on '" + gameObject().Path() + "': event " + e.function + " of " + c.path +
                       " failed: " + ex.what());
        }
    }
    if (!received)
        Report(c, e.pointer + "/function",
               "no component on '" + gameObject().name() + "' registers a method '" + e.function + "'");
}

bool Animation::Step(State& s, float deltaTime, std::vector<Due>& due) {
    const AnimationClip& c = *s.clip;
    const double length = c.length;
    const double before = s.time;
    const bool first = s.fresh;
    s.fresh = false;
    const double now = first ? 0.0 : before + std::max(0.0f, deltaTime);
    // Events in (before, now], and those at exactly 0 on the first sample.
    const auto passes = [&](double t) { return first ? t <= now : (t > before && t <= now); };
    bool ends = false;
    double at = now;
    if (c.wrapMode == ClipWrapMode::Once) {
        if (now >= length - kEndTolerance) {
            ends = true;
            at = length;
        }
        for (const ClipEvent& e : c.events)
            if (passes(e.time) || (ends && !first && e.time > before)) due.push_back({s.clip, &e});
        s.time = at;
    } else {
        if (!c.events.empty()) {  // the rounds passed matter only to events
            int fired = 0;
            const double firstRound = std::floor(std::max(0.0, before) / length);
            for (double round = first ? 0 : firstRound; round * length <= now && fired < kMaxEventsPerFrame;
                 ++round)
                for (const ClipEvent& e : c.events)
                    if (passes(e.time + round * length) && fired++ < kMaxEventsPerFrame)
                        due.push_back({s.clip, &e});
        }
        s.time = now;
        at = c.LoopTime(now);
    }
    // Sampling sets poses, fades and colliders and runs no code of the game, so the state is still
    // the caller's to take out.
    Sample(s, static_cast<float>(at));
    return ends;
}

void Animation::Finish(const State* s) {
    std::erase_if(playing_, [s](const std::shared_ptr<State>& p) { return p.get() == s; });
}

void Animation::Advance(float deltaTime) {
    std::vector<Due> due;
    if (playing_.size() == 1) {
        // The common case: one clip, nothing to order. Nothing the step runs can touch playing_, so
        // the state is used in place rather than held by a copy of its pointer.
        State& s = *playing_.front();
        if (Step(s, deltaTime, due)) Finish(&s);
    } else {
        // Lower layers first, so that the higher layer's values are the ones left standing.
        // Ordered in a buffer kept from frame to frame (taken out of the member: a nested call gets its own).
        PooledVector<std::shared_ptr<State>> states = std::move(statesScratch_);
        states.assign(playing_.begin(), playing_.end());
        // A stable insertion sort: a handful of clips, and std::stable_sort would take a buffer each frame.
        const auto earlier = [](const auto& a, const auto& b) {
            return a->clip->layer != b->clip->layer ? a->clip->layer < b->clip->layer : a->order < b->order;
        };
        for (std::size_t i = 1; i < states.size(); ++i)
            for (std::size_t k = i; k > 0 && earlier(states[k], states[k - 1]); --k)
                std::swap(states[k], states[k - 1]);
        for (const auto& s : states)
            if (Step(*s, deltaTime, due)) Finish(s.get());
        states.clear();
        statesScratch_ = std::move(states);
    }
    // Events last: a handler may play, stop or destroy; the poses of this frame are already set.
    if (due.empty()) return;
    const auto life = LifeRecord();
    for (const Due& d : due) {
        if (!life->object || IsDestroyRequested()) return;
        FireEvent(*d.clip, *d.event);
    }
}
}  // namespace Engine
