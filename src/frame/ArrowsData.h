#pragma once
#include <cstdint>
#include <string>

#include "frame/Arrow.h"
#include "frame/ArrowState.h"
#include "platform/core/GameObject.h"
#include "platform/data/FieldVisitor.h"

namespace Game {

// One slot of the command row. ArrowsPos and Size belong to the slot position; the rest is the slot's
// contents, which move one slot forward at every advance.
struct ArrowsData {
    Engine::Vector3 ArrowsPos;
    Engine::Vector3 Size{1, 1, 1};
    Engine::Ref<Arrow> ArrowObj;
    std::string ArrowDriect;
    ArrowState arrowState = ArrowState::None;
    std::int32_t BarrageCount = 0;
    Engine::Ref<Engine::GameObject> missile;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("ArrowsPos", ArrowsPos);
        v.Field("Size", Size);
        v.Field("ArrowObj", ArrowObj);
        v.Field("ArrowDriect", ArrowDriect);
        v.Field("arrowState", arrowState);
        v.Field("BarrageCount", BarrageCount);
        v.Field("missile", missile);
    }
    // The contents, copied by an advance.
    void TakeContentsOf(const ArrowsData& o) {
        ArrowObj = o.ArrowObj;
        ArrowDriect = o.ArrowDriect;
        arrowState = o.arrowState;
        BarrageCount = o.BarrageCount;
        missile = o.missile;
    }
};

}  // namespace Game
