// Per-type singleton services: registration, the duplicate rule, deregistration across stage reloads,
// and the scene-unload event.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frame/MessageUI.h"
#include "frame/SingleManager.h"
#include "frame/SingleManagerHelper.h"
#include "frame/SoundManager.h"
#include "frame/TransitionUI.h"
#include "harness/ServicedWorld.h"
#include "harness/TestGame.h"

namespace {

class ProbeService : public Game::SingleManager<ProbeService> {
    AR_COMPONENT(ProbeService)
};

std::vector<std::string> Errors(Engine::World& w) {
    std::vector<std::string> out;
    for (const auto& l : w.logLines())
        if (l.level == Engine::LogLevel::Error) out.push_back(l.text);
    return out;
}

// The service types of the game, by the names their duplicate error uses.
const std::set<std::string> kServiceTypes{"SoundManager",      "TransitionUI",       "MessageUI",
                                          "SpawnEnemyManager", "LeaderBoardManager", "LeaderBoardUI"};

// The services that register when the scene loads: a service on a hidden panel (the leaderboard
// list) registers when the panel is first shown.
std::vector<Engine::Component*> ServicesIn(const Engine::Scene& scene) {
    std::vector<Engine::Component*> out;
    for (Engine::GameObject* root : scene.Roots())
        for (Engine::Component* c : root->GetComponentsInChildren<Engine::Component>(false))
            if (kServiceTypes.count(c->TypeName())) out.push_back(c);
    return out;
}

TEST(SingleManager, ASecondServiceIsNotRegisteredAndIsDestroyed) {
    Harness::ServicedWorld world;
    world.logEcho = false;
    world.SetBuildList({"(code)"});
    world.SetSceneLoader([](Engine::Scene&, const std::string&) {});
    world.LoadSceneNow(0);
    auto* first = world.CreateObject("A")->AddComponent<ProbeService>();
    EXPECT_EQ(ProbeService::instance.Get(), first);

    Engine::GameObject* b = world.CreateObject("B");
    auto* second = b->AddComponent<ProbeService>();
    EXPECT_EQ(ProbeService::instance.Get(), first);
    EXPECT_EQ(Errors(world), std::vector<std::string>{"ProbeService alredy exist"});
    world.Frame(1.0 / 60);
    EXPECT_EQ(b->GetComponent<ProbeService>(), nullptr);  // destroyed at the end of the frame
    EXPECT_EQ(ProbeService::instance.Get(), first);       // and its going did not clear the first
    (void)second;

    world.DestroyImmediate(&first->gameObject());
    EXPECT_FALSE(ProbeService::instance);
    auto* third = world.CreateObject("C")->AddComponent<ProbeService>();
    EXPECT_EQ(ProbeService::instance.Get(), third);
    EXPECT_EQ(Errors(world).size(), 1u);
}

TEST(SingleManager, LoadingTheStageTwiceLogsOneDuplicatePerStageService) {
    Harness::TestGame g;
    Engine::Scene* stage = g.world().GetSceneByBuildIndex(1);
    ASSERT_NE(stage, nullptr);
    const auto services = ServicesIn(*stage);
    ASSERT_FALSE(services.empty());
    std::vector<std::string> expected;
    for (Engine::Component* c : services)
        expected.push_back(std::string(c->TypeName()) + " alredy exist");

    auto load = g.world().LoadSceneAsync(1, Engine::LoadSceneMode::Additive);
    g.RunFrames(2);
    ASSERT_TRUE(load->isDone);
    std::vector<std::string> duplicates;
    for (const std::string& e : Errors(g.world()))
        if (e.size() > 13 && e.compare(e.size() - 13, 13, " alredy exist") == 0) duplicates.push_back(e);
    std::sort(expected.begin(), expected.end());
    std::sort(duplicates.begin(), duplicates.end());
    EXPECT_EQ(duplicates, expected);

    // The first ones stay registered; the copies in the second stage are gone.
    EXPECT_EQ(Game::SoundManager::instance->gameObject().scene(), stage);
    EXPECT_TRUE(ServicesIn(*g.world().Scenes().back()).empty());
}

TEST(SingleManager, UnloadingTheStageClearsItsServicesAndReloadingRegistersNewOnes) {
    Harness::TestGame g;
    const auto firstSound = Game::SoundManager::instance->InstanceId();
    Game::TransitionUI* transition = Game::TransitionUI::instance.Get();
    Game::MessageUI* messages = Game::MessageUI::instance.Get();
    ASSERT_NE(transition, nullptr);
    ASSERT_NE(messages, nullptr);

    auto unload = g.world().UnloadSceneAsync(1);
    g.RunFrames(1);
    ASSERT_TRUE(unload->isDone);
    EXPECT_FALSE(Game::SoundManager::instance);
    // The boot scene's services outlive the stage.
    EXPECT_EQ(Game::TransitionUI::instance.Get(), transition);
    EXPECT_EQ(Game::MessageUI::instance.Get(), messages);

    auto load = g.world().LoadSceneAsync(1, Engine::LoadSceneMode::Additive);
    g.RunFrames(1);
    ASSERT_TRUE(load->isDone);
    ASSERT_TRUE(Game::SoundManager::instance);
    EXPECT_NE(Game::SoundManager::instance->InstanceId(), firstSound);
    for (const std::string& e : Errors(g.world()))
        EXPECT_EQ(e.find("alredy exist"), std::string::npos) << e;
}

TEST(SingleManagerHelper, UnloadSceneIsOneEventThatStartsEmpty) {
    Harness::TestGame g;  // a fresh run starts with no listeners
    Engine::Event<>& e = Game::SingleManagerHelper::UnloadScene();
    EXPECT_EQ(&e, &Game::SingleManagerHelper::UnloadScene());
    EXPECT_EQ(e.Count(), 0u);
    int raised = 0;
    e.Add([&] { ++raised; });
    e.Raise();
    EXPECT_EQ(raised, 1);
    e.Clear();
}

}  // namespace
