#pragma once

namespace Engine {

// A component that a clip's `colliderEnabled` curve switches on and off (the colliders, on a floor
// above this one, carry it), so that a pick-up clip can turn its own trigger off.
class ClipSwitchable {
  public:
    virtual ~ClipSwitchable() = default;
};

}  // namespace Engine
