#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// What every enemy of the battle shares: the stat block the battle reads and the hit entry points.
class Enemy_GetHit : public Engine::Component {
  public:
    Engine::Ref<Engine::GameObject> GetHitPosition;
    std::int32_t AtkTime = 10;
    std::int32_t ATK = 10;
    std::int32_t DEF = 0;
    float Hp = 100;

    void Reflect(Engine::FieldVisitor& v) override {
        v.Field("GetHitPosition", GetHitPosition);
        v.Field("AtkTime", AtkTime);
        v.Field("ATK", ATK);
        v.Field("DEF", DEF);
        v.Field("Hp", Hp);
    }

    virtual void GetHit(float ATKPercent) = 0;
    virtual void EnemyHit() = 0;
};

}  // namespace Game
