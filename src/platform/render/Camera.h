#pragma once
// Camera: the orthographic view of the world. orthographicSize is half the view height in world units;
// the default 5.4 makes one unit 100 pixels of the 1920x1080 reference screen.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace Engine {

class FieldVisitor;

class Camera : public Component {
    AR_COMPONENT(Camera)
  public:
    static constexpr float kReferenceWidth = 1920;
    static constexpr float kReferenceHeight = 1080;
    ~Camera() override;

    void Reflect(FieldVisitor& v) override;

    // The first active camera tagged "MainCamera", else the first active camera (in the order they
    // were enabled); null if none. No walk of the scenes: enabled cameras keep a list of themselves,
    // and the answer is kept until that list, a tag, a scene or the World changes.
    static Camera* Main() {
        // Asked for by every floating label every frame: the kept answer is checked here, inline.
        const MainAnswer& k = kept_;
        if (k.valid && k.world == World::CurrentOrNull() && k.cameras == camerasVersion_ &&
            k.place == GameObject::PlaceVersion() && !(k.camera && k.camera->IsDestroyRequested()))
            return k.camera;
        return FindMain();
    }

    // Reference pixels per world unit.
    float PixelsPerUnit() const;
    // World point -> reference pixels (origin bottom left, y up), and back (z of the result is 0).
    Vector2 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector2 screen) const;
    // The whole world-to-reference-pixels map, for drawing.
    Affine2D WorldToScreenMatrix() const;
    // Moves whenever WorldToScreenMatrix would give other bits (the camera moved, its size or the
    // canvas width changed), so a reader that kept the matrix compares one number instead of six.
    std::uint64_t ViewVersion() const;
    // The matrix as of the last ViewVersion.
    const Affine2D& View() const { return view_; }

    float orthographicSize = 5.4f;
    Color backgroundColor{0, 0, 0, 1};

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    static Camera* FindMain();
    // The last answer of Main and what it was found from. Its camera is alive while the numbers match
    // (a camera leaving the list of enabled ones moves them); a destroy requested since is checked on
    // each call. Nothing to reset: the numbers only count up and cameras going move them.
    struct MainAnswer {
        Camera* camera = nullptr;
        const World* world = nullptr;
        std::uint64_t cameras = 0;
        std::uint64_t place = 0;
        bool valid = false;
    };
    static MainAnswer kept_;
    // Moves with every change of the list of enabled cameras.
    static inline std::uint64_t camerasVersion_ = 0;
    friend void ForgetCamera(Camera* cam);

    // Raised by every move of the camera, once it has been enabled; until then nothing lowers it.
    mutable PoseWatch moved_;
    bool watching_ = false;
    mutable Affine2D view_{0, 0, 0, 0, 0, 0};
    mutable float viewSize_ = 0;
    mutable float viewWidth_ = 0;
    mutable std::uint64_t viewVersion_ = 0;
};

}  // namespace Engine
