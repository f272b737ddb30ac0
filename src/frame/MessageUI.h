#pragma once
#include <string>
#include <vector>

#include "frame/SingleManager.h"
#include "platform/core/Ref.h"
#include "platform/core/StaticReset.h"
#include "platform/core/Transform.h"
#include "platform/data/FieldVisitor.h"
#include "platform/data/Prefab.h"
#include "platform/render/Text.h"

namespace Game {

// Short notices that float up and fade out over the screen; each call makes its own copy of the
// message label, so notices in quick succession overlap at the same spot.
class MessageUI : public SingleManager<MessageUI> {
    AR_COMPONENT(MessageUI)
  public:
    Engine::Prefab<Engine::Text> messagePrefab;
    Engine::Ref<Engine::Transform> messagePoint;

    void Reflect(Engine::FieldVisitor& v) override {
        v.Field("messagePrefab", messagePrefab);
        v.Field("messagePoint", messagePoint);
    }

    // Every message of the run, in order (for the report).
    static inline std::vector<std::string> spawned;
    static inline Engine::StaticReset resetSpawned{Engine::ResetScope::Process, [] { spawned.clear(); }};

    // Rises 60 units and fades out over 3 s of game time; the copy is destroyed 7 s after the call.
    void SpawnMessage(std::string message);
    // A hook for trying the look: shows "Test".
    void TestMessage();
};

}  // namespace Game
