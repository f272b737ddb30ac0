#pragma once
#include <set>

#include "platform/core/Component.h"
#include "platform/core/StaticReset.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// Floating numbers that come close together stand one above the other instead of on top of each
// other: each takes the lowest free lane while it lives and is drawn that many line heights higher.
// The WorldLabel on the same object, which puts the label over its world point, applies the lift.
class StackedLabel : public Engine::Component {
    AR_COMPONENT(StackedLabel)
  public:
    float lineHeight = 64;
    // How long a number keeps its lane to itself; by then it has faded enough to be drawn over.
    float holdSeconds = 1.2f;
    static constexpr int kLanes = 6;

    void Reflect(Engine::FieldVisitor& v) override {
        v.Field("lineHeight", lineHeight);
        v.Field("holdSeconds", holdSeconds);
    }
    int Lane() const { return lane_; }

    static inline std::set<int, std::less<int>, Engine::PoolAllocator<int>> taken;
    static inline Engine::StaticReset resetLanes{Engine::ResetScope::Process, [] { taken.clear(); }};

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Release();
    int lane_ = -1;
    bool holding_ = false;
    float age_ = 0;
};

}  // namespace Game
