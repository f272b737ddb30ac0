#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// The label by which level objects are recognised ("Item1", "RayDead", "...Skill...").
class TagName : public Engine::Component {
    AR_COMPONENT(TagName)
public:
    std::string m_TagName;
    void Reflect(Engine::FieldVisitor& v) override { v.Field("m_TagName", m_TagName); }
};

}  // namespace Game
