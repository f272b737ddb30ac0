#pragma once
// A World with one empty scene that tests fill in code, plus helpers for UI objects and sprites.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness/ServicedWorld.h"
#include "platform/core/World.h"
#include "platform/data/Asset.h"
#include "platform/data/SpriteAsset.h"
#include "platform/render/Canvas.h"

namespace RenderTest {

using namespace Engine;

class RenderScene : public ::testing::Test {
  protected:
    RenderScene() {
        world.logEcho = false;
        world.SetBuildList({"code"});
        world.SetSceneLoader([](Scene&, const std::string&) {});
        world.LoadSceneNow(0);
    }

    Transform& NewCanvas(const std::string& name, int sortingOrder = 0) {
        GameObject* go = world.CreateObject(name);
        go->AddComponent<Canvas>()->sortingOrder = sortingOrder;
        return go->transform();
    }

    // A UI object centred at `center`: canvas units for direct children of a canvas, else an offset
    // from the parent's centre.
    GameObject* Ui(const std::string& name, Transform& parent, Vector2 center, Vector2 size,
                   float degrees = 0) {
        GameObject* go = world.CreateObject(name, &parent);
        Transform& t = go->transform();
        t.MakeRect();
        if (parent.gameObject().GetComponent<Canvas>()) t.Rect().anchorMin = t.Rect().anchorMax = {0, 0};
        t.Rect().anchoredPosition = center;
        t.Rect().sizeDelta = size;
        t.SetLocalEulerZ(degrees);
        return go;
    }

    static Asset<SpriteAsset> Svg(const std::string& path, const std::string& text) {
        return Asset<SpriteAsset>(std::make_shared<SpriteAsset>(SpriteAsset::FromText(text, path)), path);
    }
    // 100x100: top-left quarter red, top-right green, bottom half blue.
    static Asset<SpriteAsset> Quadrants() {
        return Svg("test/quadrants.svg",
                   R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                   R"(<rect x="0" y="0" width="50" height="50" fill="#FF0000"/>)"
                   R"(<rect x="50" y="0" width="50" height="50" fill="#00FF00"/>)"
                   R"(<rect x="0" y="50" width="100" height="50" fill="#0000FF"/></svg>)");
    }
    static Asset<SpriteAsset> Solid(const std::string& name, const std::string& hex) {
        return Svg("test/" + name + ".svg",
                   R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                   R"(<rect width="100" height="100" fill=")" +
                       hex + R"("/></svg>)");
    }

    Harness::ServicedWorld world;
};

}  // namespace RenderTest
