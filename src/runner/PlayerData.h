/*
 * Holds the character's whole-number stats and passes each to a field visitor under its own name.
 */
#pragma once
#include <cstdint>

#include "platform/data/FieldVisitor.h"

namespace Game {

// The character's stats.
struct PlayerData {
    // RunPlayer sets NowAtk and NowDef at the level end, from Atk and Def times a bonus.
    std::int32_t MaxHp = 0, Hp = 0, Atk = 0, NowAtk = 0, Def = 0, NowDef = 0;
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("MaxHp", MaxHp);
        v.Field("Hp", Hp);
        v.Field("Atk", Atk);
        v.Field("NowAtk", NowAtk);
        v.Field("Def", Def);
        v.Field("NowDef", NowDef);
    }
};

}  // namespace Game
