/*
 * Animates a graphic's alpha, whole colour or fill amount through TweenManager. Each factory reads
 * the current value as the start at the moment it is called, and hands TweenManager the graphic
 * together with a driver that writes to it by pointer or reference.
 */
#include "platform/render/UiTweens.h"

#include "platform/render/Graphic.h"
#include "platform/render/Image.h"
#include "platform/tween/TweenManager.h"

namespace Engine {

Tween DOFade(Graphic& g, float alpha, float duration) {
    // Re-reads the colour on each update and replaces only the alpha, so red, green or blue
    // changed by other code during the fade survive.
    auto set = [p = &g](float a) {
        Color c = p->color();
        c.a = a;
        p->SetColor(c);
    };
    return TweenManager::Start<LerpDriver<float, decltype(set)>>(&g, duration, g.color().a, alpha, set);
}

namespace {
class ColorDriver : public TweenDriver {
  public:
    ColorDriver(Graphic& g, Color end) : g_(g), start_(g.color()), end_(end) {}
    void Apply(float progress) override { g_.SetColor(Color::Lerp(start_, end_, progress)); }
    void ApplyEnd() override { g_.SetColor(end_); }

  private:
    Graphic& g_;
    Color start_, end_;
};
}  // namespace

Tween DOColor(Graphic& g, Color end, float duration) {
    return TweenManager::Start<ColorDriver>(&g, duration, g, end);
}

Tween DOFillAmount(Image& image, float fill, float duration) {
    auto set = [p = &image](float f) { p->SetFillAmount(f); };
    return TweenManager::Start<LerpDriver<float, decltype(set)>>(&image, duration, image.fillAmount(), fill,
                                                                 set);
}

}  // namespace Engine
