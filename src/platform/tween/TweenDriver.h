#pragma once
// TweenDriver: what a tween animates. The tween hands it the eased progress each update (0 at the
// start value, 1 at the end value, beyond for overshooting eases) and asks for the exact end value
// when it completes. A driver is only called while the tween's target is alive.
#include <functional>
#include <utility>

namespace Engine {

class TweenDriver {
  public:
    virtual ~TweenDriver() = default;
    virtual void Apply(float progress) = 0;
    virtual void ApplyEnd() = 0;
};

// Start + (end - start) * progress, for float, Vector2, Vector3 and alike. `Set` may be the setter's own
// type (a lambda): the driver then calls it directly instead of through a std::function.
template <class V, class Set = std::function<void(V)>>
class LerpDriver : public TweenDriver {
  public:
    LerpDriver(V start, V end, Set set) : start_(start), end_(end), set_(std::move(set)) {}
    void Apply(float progress) override { set_(start_ + (end_ - start_) * progress); }
    void ApplyEnd() override { set_(end_); }

  private:
    V start_, end_;
    Set set_;
};

}  // namespace Engine
