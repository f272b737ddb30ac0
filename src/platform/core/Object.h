#pragma once
// Base of everything a Ref can point at. The shared Life record outlives the object so that weak
// references can tell "destroyed" apart from "alive" without touching freed memory.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/SmallPool.h"

namespace Engine {

class Object;

struct Life {
    Object* object = nullptr;  // null once the object is gone
    bool destroyRequested = false;
};

// A scene fault: a missing reference, a broken scene file, a call that scene data made impossible.
class SceneFault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Objects and components come and go every second of a play (labels, arrows, particles): their
    // memory is recycled by size instead of going back to the heap.
    static void* operator new(std::size_t bytes) { return SmallPool::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { SmallPool::Free(p, bytes); }

    const std::shared_ptr<Life>& LifeRecord() const { return life_; }
    std::uint64_t InstanceId() const { return id_; }
    bool IsDestroyRequested() const { return life_->destroyRequested; }

  private:
    std::shared_ptr<Life> life_;
    std::uint64_t id_;
};

}  // namespace Engine
