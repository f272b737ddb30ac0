/*
 * Keeps a map of open SDL controllers and turns their events into button and axis calls on Input.
 * The constructor opens the pads already present; after that, added and removed events reach Open
 * and Close through Handle, which either takes events from the caller or is fed by Pump from SDL's
 * queue. The static functions drive a virtual joystick, whose changes come back as ordinary SDL
 * events and so take the same route.
 */
#include "platform/backend/sdl/SdlGamepads.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/input/Input.h"

namespace Engine {

namespace {

// Buttons without a case here, such as the stick clicks, give Count, which lies just past the
// range that Close releases.
PadButton FromSdlButton(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpRight;
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        default:
            return PadButton::Count;
    }
}

// The right stick has no case, so its two axes give Count.
PadAxis FromSdlAxis(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return PadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return PadAxis::RightTrigger;
        default:
            return PadAxis::Count;
    }
}

}  // namespace

struct SdlGamepads::Impl {
    // Keyed by instance id, which stays with a pad while it is connected; a device index can shift
    // when other pads come or go. The map owns one open reference for each entry.
    std::map<SDL_JoystickID, SDL_GameController*> pads;

    void Open(int deviceIndex) {
        // Joysticks for which SDL has no controller mapping are skipped without a log line.
        if (!SDL_IsGameController(deviceIndex)) return;
        SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
        if (!c) {
            Log::Error(std::string("pad: cannot open: ") + SDL_GetError());
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        if (pads.count(id)) {
            // SDL counts opens of the same device, so this drops only the extra reference and the
            // handle in the map stays valid.
            SDL_GameControllerClose(c);  // already open (an added event for a pad opened at start)
            return;
        }
        pads[id] = c;
        const char* name = SDL_GameControllerName(c);
        Log::Info(std::string("pad: connected ") + (name ? name : "(unnamed)"));
    }
    void Close(SDL_JoystickID id, Input& input) {
        auto it = pads.find(id);
        // A removal for an id that was not opened, or was already closed, changes nothing and
        // releases no input.
        if (it == pads.end()) return;
        SDL_GameControllerClose(it->second);
        pads.erase(it);
        Log::Info("pad: disconnected");
        // Nothing stays held by a pad that is gone.
        for (int b = 0; b < static_cast<int>(PadButton::Count); ++b)
            input.QueuePadButton(static_cast<PadButton>(b), false);
        for (int a = 0; a < static_cast<int>(PadAxis::Count); ++a)
            input.QueuePadAxis(static_cast<PadAxis>(a), 0);
    }
};

SdlGamepads::SdlGamepads() : impl_(std::make_unique<Impl>()) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        throw std::runtime_error(std::string("pad: SDL game controllers cannot start: ") + SDL_GetError());
    // Pads plugged in before the start come as added events too; opening twice is harmless.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        impl_->Open(i);
}

SdlGamepads::~SdlGamepads() {
    // The controllers must be closed while the subsystem is still running, hence before the quit
    // below.
    for (auto& [id, c] : impl_->pads)
        SDL_GameControllerClose(c);
    impl_->pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int SdlGamepads::OpenCount() const {
    return static_cast<int>(impl_->pads.size());
}

bool SdlGamepads::Handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            impl_->Open(e.cdevice.which);  // a device index
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            impl_->Close(e.cdevice.which, input);  // an instance id
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            input.QueuePadButton(FromSdlButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            // The raw value runs from -32768 to 32767, so only the low end can overshoot: -32768 /
            // 32767 is about -1.00003 and becomes -1.
            const float v = std::max(-1.0f, static_cast<float>(e.caxis.value) / 32767.0f);
            input.QueuePadAxis(FromSdlAxis(e.caxis.axis), v);
            return true;
        }
        default:
            // Other controller events, such as touchpad and sensor ones, count as handled although
            // nothing is queued for them.
            return e.type >= SDL_CONTROLLERAXISMOTION && e.type <= SDL_CONTROLLERSENSORUPDATE;
    }
}

void SdlGamepads::Pump(Input& input) {
    // SDL_PeepEvents does not gather input by itself, so devices are read into the queue first.
    SDL_PumpEvents();
    SDL_Event e;
    // The type range makes SDL remove controller events alone, oldest first, until none is left.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE) > 0)
        Handle(e, input);
    // The joystick layer's own events are not ours to keep.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
}

int SdlGamepads::AttachVirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With as many axes and buttons as SDL's controller enums have, the enum values can serve
    // directly as the indexes passed to the setters below.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Arrow Runner virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) Log::Error(std::string("pad: cannot attach a virtual pad: ") + SDL_GetError());
    return index;
}

namespace {
// Looks for a joystick that is already open, as it is once Open has taken the pad, and opens the
// device only when there is none.
SDL_Joystick* VirtualJoystick(int deviceIndex) {
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex));
    return j ? j : SDL_JoystickOpen(deviceIndex);
}
}  // namespace

void SdlGamepads::DetachVirtualPad(int deviceIndex) {
    SDL_JoystickDetachVirtual(deviceIndex);
}

void SdlGamepads::SetVirtualButton(int deviceIndex, int sdlButton, bool down) {
    SDL_JoystickSetVirtualButton(VirtualJoystick(deviceIndex), sdlButton, down ? SDL_PRESSED : SDL_RELEASED);
    // The new state is only stored until an update, which makes SDL notice the change and queue
    // the events that Pump or the caller then reads.
    SDL_JoystickUpdate();
}

void SdlGamepads::SetVirtualAxis(int deviceIndex, int sdlAxis, float value) {
    const float v = std::clamp(value, -1.0f, 1.0f);
    // Clamping first keeps the product within Sint16. The cast truncates, so 0.5 becomes 16383,
    // which Handle turns back into about 0.49998.
    SDL_JoystickSetVirtualAxis(VirtualJoystick(deviceIndex), sdlAxis, static_cast<Sint16>(v * 32767.0f));
    SDL_JoystickUpdate();
}

}  // namespace Engine
