#pragma once
// TweenCallback: an OnUpdate/OnComplete/OnKill handler, the callable kept in one pooled block with
// its reference count (a std::function would put a capture of more than two pointers on the heap,
// and tweens with handlers start every second of a battle).
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/core/SmallPool.h"

namespace Engine {

class TweenCallback {
  public:
    using Ptr = std::shared_ptr<const TweenCallback>;
    virtual ~TweenCallback() = default;
    virtual void operator()() const = 0;

    // Null for nullptr, an empty std::function or a null function pointer.
    template <class F>
    static Ptr Make(F&& f);
};

template <class Fn>
class TweenCallbackOf final : public TweenCallback {
  public:
    template <class F>
    explicit TweenCallbackOf(F&& f) : f_(std::forward<F>(f)) {}
    void operator()() const override { f_(); }

  private:
    mutable Fn f_;  // a mutable lambda may change its own copy
};

template <class F>
TweenCallback::Ptr TweenCallback::Make(F&& f) {
    using Fn = std::decay_t<F>;
    if constexpr (std::is_null_pointer_v<Fn>) {
        return nullptr;
    } else {
        if constexpr (std::is_constructible_v<bool, const Fn&>)
            if (!static_cast<bool>(f)) return nullptr;
        return MakePooled<const TweenCallbackOf<Fn>>(std::forward<F>(f));
    }
}

}  // namespace Engine
