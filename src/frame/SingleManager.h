#pragma once
// One registered service per type, reached through T::instance. A second component of a type that
// already has a live service logs "{T} alredy exist", is not registered and is destroyed, so that
// exactly one stays registered.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/StaticReset.h"
#include "platform/core/World.h"

namespace Game {

template <class T>
class SingleManager : public Engine::Component {
  public:
    static inline Engine::Ref<T> instance{std::string(T::kTypeName) + ".instance"};
    static inline Engine::StaticReset resetInstance{Engine::ResetScope::Process, [] { instance.Reset(); }};

    // Names the reset, so that every service type registers it: a template's static member only
    // exists once something uses it.
    SingleManager() { (void)&resetInstance; }

    // Registration, when the service is created.
    virtual void Register() {
        if (instance) {
            Engine::Log::Error(std::string(T::kTypeName) + " alredy exist");
            duplicate_ = true;
            Engine::Destroy(this);
            return;
        }
        instance = GetComponent<T>();
    }

  protected:
    void Awake() override { Register(); }
    void OnDestroy() override {
        if (!duplicate_ && instance.Get() == static_cast<T*>(this)) instance.Reset();
    }

  private:
    bool duplicate_ = false;
};

}  // namespace Game
