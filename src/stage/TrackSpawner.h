#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/data/FieldVisitor.h"
#include "platform/data/Prefab.h"
#include "stage/TrackItems.h"

namespace Game {

// A spawner of scrolling track objects at random lanes, carried left at a share of the timed run's
// speed. BlockManager and SkillManager differ only in their template list, that share, and whether
// a copy is switched on.
class TrackSpawner : public Engine::Component {
  public:
    std::vector<Engine::Vector3> InsPosition;
    float InsSpaceTime = 0;

    const TrackItemList& MoveItemList() const { return MoveItems; }

  protected:
    TrackSpawner(float speedFactor, bool switchOn, const char* templatesField)
        : speedFactor_(speedFactor), switchOn_(switchOn), templatesField_(templatesField) {}
    virtual const std::vector<Engine::Prefab<Engine::GameObject>>& Templates() const = 0;
    void ReflectTrack(Engine::FieldVisitor& v, std::vector<Engine::Prefab<Engine::GameObject>>& templates);
    void FixedUpdate() override;

  private:
    void InsItem();

    const float speedFactor_;
    const bool switchOn_;
    const char* const templatesField_;
    TrackItemList MoveItems;
    float time = 0;
};

}  // namespace Game
