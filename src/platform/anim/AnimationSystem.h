#pragma once
// AnimationSystem: advances every active Animation (clip player) once per frame, after LateUpdate, by
// the frame's scaled time. The game host adds one to its World; tests that use clip players add their own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/World.h"

namespace Engine {

class Animation;

class AnimationSystem : public System {
  public:
    void AfterLateUpdate() override;
    // The players the pass would advance now, in their order (for checks against a new collection).
    std::vector<Animation*> Running();

    struct Player {
        Animation* animation;
        std::shared_ptr<Life> life;
    };

  private:
    struct Found {
        Animation* animation;
        std::size_t from, to;  // its place in places_
    };
    // Appends the player's place in the trees to places_; false (nothing appended) when a walk of
    // the trees would not meet it.
    bool PlacePlayer(const World& world, Animation& a);
    // Puts found_ in tree order, starting from the order of the last collection.
    void SortFound();
    void Collect(const World& world);
    // Brings players_ up to date with the trees.
    void Refresh(const World& world);
    // Whether the pass advances the player now.
    static bool Runs(Animation& a);
    // Asks for the memory of a live player's object and clip state that its turn reads.
    static void PrefetchOwner(const Animation& a);
    // Whether a player the last collection left out would be collected now.
    bool OutsiderJoined(const World& world);

    // The players in tree order. When the trees may have gained one (GameObject::LiveVersion), they
    // are collected again only if a player was made, an object moved within the trees
    // (GameObject::OrderVersion), or one the last collection left out (outside_) would be found now:
    // else the list is what a new collection would give, less what has gone since (checked each turn).
    // The other lists are the collection's, kept for their storage.
    std::vector<Player> players_;
    std::vector<Player> outside_;
    std::uint64_t playersVersion_ = 0;
    std::uint64_t bornSeen_ = 0, orderSeen_ = 0;
    std::size_t lastCount_ = 0;  // players in the last collection
    std::vector<std::uint32_t> places_;
    std::vector<Found> found_;
    std::vector<Found> byRank_, unranked_;  // SortFound's buffers
};

}  // namespace Engine
