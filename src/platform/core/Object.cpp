/*
 * Numbers objects from 1 in order of construction and links each to its Life record, which the
 * destructor nulls so that Refs stop reaching the object.
 */
#include "platform/core/Object.h"

#include "platform/core/Ref.h"

namespace Engine {

namespace {
std::uint64_t g_nextId = 1;
}

Object::Object() : life_(MakePooled<Life>()), id_(g_nextId++) {
    life_->object = this;
}

Object::~Object() {
    life_->object = nullptr;
}

void RefBase::ThrowNull() const {
    throw SceneFault("null reference: " + (label_->empty() ? std::string("(unnamed field)") : *label_) +
                     " is not set or its target was destroyed");
}

}  // namespace Engine
