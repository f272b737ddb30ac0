#pragma once
// SdlGamepads: game pads over SDL's game-controller API, with hot-plug. Every pad that is plugged in
// (or was at the start) is opened; its buttons and axes go to Input by the pad's standard layout, so
// any pad SDL knows a mapping for works the same. Pads that SDL's virtual joysticks make (tests, and
// machines without a pad) go through the same path.
#include <memory>

union SDL_Event;

namespace Engine {

class Input;

class SdlGamepads {
  public:
    // Starts SDL's game-controller subsystem; throws std::runtime_error when it cannot.
    SdlGamepads();
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // Handles a controller event (added, removed, button, axis); false for any other event.
    bool Handle(const SDL_Event& e, Input& input);
    // Polls SDL for controller events only, leaving the window's events queued (tests, headless).
    void Pump(Input& input);
    int OpenCount() const;

    // A virtual pad with a standard mapping; returns its device index, or -1 with SDL's error logged.
    static int AttachVirtualPad();
    static void DetachVirtualPad(int deviceIndex);
    // Sets a button or an axis (-1..1 for sticks, 0..1 for triggers) of the virtual pad.
    static void SetVirtualButton(int deviceIndex, int sdlButton, bool down);
    static void SetVirtualAxis(int deviceIndex, int sdlAxis, float value);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
