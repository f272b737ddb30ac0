#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// The label by which level objects are recognised ("Item1", "RayDead", "...Skill..."). It can also
// play the object's own audio source, for events bound in the scene.
class TagName : public Engine::Component {
    AR_COMPONENT(TagName)
  public:
    std::string m_TagName;
    void Reflect(Engine::FieldVisitor& v) override { v.Field("m_TagName", m_TagName); }

    // Plays (restarts) the AudioSource on this object; does nothing when there is none.
    void PlaySoundEffect();
};

}  // namespace Game
