#pragma once
// Animation: the clip player. It plays AnimationClips (assets/anim/*.json) on its own object and the
// objects below it, by clip name. Playing a clip stops whatever plays on the clip's layer; clips on
// other layers go on, the higher layer applied last. The AnimationSystem advances every active player
// once per frame after LateUpdate, on scaled time.
//
// Timing: a clip started in a frame shows its first key in that frame and advances from the next one;
// a "Once" clip shows its last key in the frame its time reaches its length and stops there, so
// IsPlaying() reads false from then on. The pose stays as the last sample left it.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/Asset.h"

namespace Engine {

class Graphic;
class Image;
class Transform;

class Animation : public Component {
    AR_COMPONENT(Animation)
  public:
    Animation();
    ~Animation() override;
    // Every clip player that exists, in no particular order (templates and inactive ones too).
    static const std::vector<Animation*>& All();
    // Counts the players made so far: the AnimationSystem collects anew when it moves.
    static std::uint64_t BornCount() { return bornCount_; }
    void Reflect(FieldVisitor& v) override;

    // Plays the default clip (`clip`); false when there is none.
    bool Play();
    // Plays the named clip from its start, stopping the other clips of its layer. A clip that is
    // already playing goes on where it is. An unknown name logs an error, changes nothing and gives false.
    bool Play(const std::string& name);
    void Stop();
    void Stop(const std::string& name);
    bool IsPlaying() const { return !playing_.empty(); }
    bool IsPlaying(const std::string& name) const;
    // The clip of that name among `clip` and `clips` (the first one when names repeat), or null.
    const AnimationClip* GetClip(const std::string& name) const;
    // Seconds into the named clip while it plays, else 0 (a looping clip counts its rounds).
    double Time(const std::string& name) const;

    // One frame of `deltaTime` seconds: samples every playing clip and fires the events passed.
    void Advance(float deltaTime);

    // The AnimationSystem's pass asks for a player's memory a few players ahead: first the player
    // (addresses only, nothing read), then, once it is there, what it points at.
    // Takes the address alone, not a call on the object: the player may have been freed since it was
    // listed, and a member call on it would read it (the sanitizers' type check does).
    static void PrefetchAt(const Animation* a) {
        __builtin_prefetch(a);
        __builtin_prefetch(reinterpret_cast<const char*>(a) + 64);
    }
    void PrefetchPlaying() const {
        __builtin_prefetch(&gameObject());
        if (!playing_.empty()) __builtin_prefetch(playing_.front().get());
    }

    // Editor fields.
    Asset<AnimationClip> clip;                // the default clip
    std::vector<Asset<AnimationClip>> clips;  // every clip it can play by name
    bool playAutomatically = true;            // plays `clip` whenever the component is enabled

  protected:
    void OnEnable() override;

  private:
    friend class AnimationSystem;
    // Where the AnimationSystem placed this player in its last collection: the next collection starts
    // from that order. Only a hint: a wrong one costs time, never order.
    std::uint32_t collectedRank_ = UINT32_MAX;
    // The transforms from this player's object up to its root at the AnimationSystem's last walk.
    PooledVector<const Transform*> chain_;
    static std::uint64_t bornCount_;

    struct Binding {
        Ref<Transform> transform;
        Ref<Graphic> graphic;
        Ref<Image> image;
        PooledVector<Ref<Component>> colliders;  // ClipSwitchable ones
        bool ok = false;
        // Bound to the player's own transform, which lives as long as the player: read without the Ref.
        bool own = false;
    };
    struct State {
        std::shared_ptr<const AnimationClip> clip;
        double time = 0;
        bool fresh = true;  // not sampled yet: shows its first key in the frame it was started
        std::uint64_t order = 0;
        PooledVector<Binding> bindings;
    };

    struct Due {
        std::shared_ptr<const AnimationClip> clip;
        const ClipEvent* event;
    };

    std::shared_ptr<const AnimationClip> FindClip(const std::string& name) const;
    // One state's frame: its time, the events it passes (into `due`) and its sample. True when a
    // "Once" clip reached its end: the caller takes it out of playing_.
    bool Step(State& s, float deltaTime, std::vector<Due>& due);
    // Takes a state that ended out of playing_.
    void Finish(const State* s);
    void Bind(State& s);
    void Sample(State& s, float t);
    void FireEvent(const AnimationClip& clip, const ClipEvent& e);
    void Report(const AnimationClip& clip, const std::string& pointer, const std::string& what);

    PooledVector<std::shared_ptr<State>> playing_;
    PooledVector<std::shared_ptr<State>> statesScratch_;  // Advance's ordering buffer
    std::uint64_t nextOrder_ = 0;
    std::set<std::string> reported_;  // broken bindings already logged, by clip and JSON pointer
};

}  // namespace Engine
