#include "app/GameHost.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "battle/HitManager.h"
#include "enemies/SpawnEnemyManager.h"
#include "frame/GameSettings.h"
#include "frame/TakeScreenshot.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/StaticReset.h"
#include "platform/data/SceneLoader.h"
#include "platform/fx/ParticleSystems.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "platform/render/CanvasSize.h"
#include "platform/render/Gizmos.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/UiEventSystem.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/PrefsFolder.h"
#include "results/InFinish.h"
#include "results/LeaderBoardManager.h"
#include "results/LeaderBoardReport.h"
#include "runner/RunPlayer.h"
#include "stage/RunDemoV2.h"
#include "tutorial/TutorialManager.h"
#include "tutorial/TutorialReport.h"

#ifndef AR_DEFAULT_ASSETS
#define AR_DEFAULT_ASSETS "assets"
#endif
#ifndef AR_INSTALL_DATADIR
#define AR_INSTALL_DATADIR "/usr/local/share"
#endif

namespace Game {

// The assets: next to the binary (a copied folder), under the prefix the binary is installed in
// (bin/../share/arrow-runner/assets, wherever the package put it), under the configured install prefix,
// else the source tree the game was built from.
std::string FindAssetsFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> candidates;
    if (!ec) {
        candidates.push_back(exe.parent_path() / "assets");
        candidates.push_back(exe.parent_path().parent_path() / "share/arrow-runner/assets");
    }
    candidates.push_back(fs::path(AR_INSTALL_DATADIR) / "arrow-runner/assets");
    for (const fs::path& c : candidates)
        if (fs::is_regular_file(c / "scenes/stage.json", ec)) return c.string();
    return AR_DEFAULT_ASSETS;
}

// Every process-wide static registers its own reset next to its declaration.
void ResetProcessState() {
    Engine::StaticReset::Run(Engine::ResetScope::Process);
}

GameHost::GameHost(GameOptions options) : options_(std::move(options)) {
    RegisterGameComponents();
    ResetProcessState();
    if (options_.assetsDir.empty()) options_.assetsDir = FindAssetsFolder();
    world_ = std::make_unique<Engine::World>();
    Engine::CanvasSize::SetScreen(options_.screenWidth, options_.screenHeight);
    world_->input().SetPlatform(options_.platform);
    world_->random().seed(options_.seed);
    if (options_.autoplay)
        bot_ = std::make_unique<BattleBot>(*options_.autoplay, options_.reactionMs, options_.seed);
    world_->assets().SetRoot(options_.assetsDir);
    world_->SetBuildList({"scenes/boot.json", "scenes/stage.json"});
    const std::string root = options_.assetsDir;
    world_->SetSceneLoader([root](Engine::Scene& scene, const std::string& path) {
        Engine::LoadSceneFile(scene, root + "/" + path);
    });
    // The services the game's leaderboard and dialogs use: the preferences (read at first use) and the
    // HTTP client, which the World polls right after input so that a finished exchange resumes its
    // task at the same frame's frame point.
    if (!options_.prefsDir.empty()) Engine::PrefsFolder::SetOverride(options_.prefsDir);
    prefs_ = std::make_unique<Engine::Preferences>(options_.prefsDir);
    if (options_.resetTutorial) prefs_->DeleteKey(TutorialManager::TutorialFinishKey);
    http_ = std::make_unique<Engine::HttpClient>(options_.http);
    world_->AddSystem(http_.get());
    LeaderBoardManager::configuredUri = options_.leaderboardUrl;
    ui_ = std::make_unique<Engine::UiEventSystem>();
    world_->AddSystem(ui_.get());
    // Physics steps after FixedUpdate; animators, then particles, advance after LateUpdate.
    physics_ = std::make_unique<Engine::PhysicsWorld>(*world_);
    world_->AddSystem(physics_.get());
    animators_ = std::make_unique<Engine::AnimatorSystem>(*world_);
    world_->AddSystem(animators_.get());
    particles_ = std::make_unique<Engine::ParticleSystems>(*world_);
    world_->AddSystem(particles_.get());
    Engine::Gizmos::SetEnabled(options_.debugDraw);
    animation_ = std::make_unique<Engine::AnimationSystem>();
    world_->AddSystem(animation_.get());
    TakeScreenshot::settingOn = options_.screenshotsEnabled;
    // Headless runs play nothing but record every play, like the window does.
    audio_ = std::make_unique<Engine::AudioDevice>(options_.headless ? Engine::AudioDevice::Mode::Headless
                                                                     : Engine::AudioDevice::Mode::Mixer);
    audio_->Attach(*world_);
    if (options_.phase) RunDemoV2::status = *options_.phase;
    TutorialManager::firstLoadPhase = options_.phase;
}

GameHost::~GameHost() {
    world_->RemoveSystem(ui_.get());
    world_->RemoveSystem(http_.get());  // the client outlives the World: dropped tasks abort into it
    world_->RemoveSystem(animation_.get());
    world_->RemoveSystem(physics_.get());
    world_->RemoveSystem(animators_.get());
    world_->RemoveSystem(particles_.get());
    audio_.reset();  // the device goes before the World it is attached to
    world_.reset();
    // After the scenes: their bodies, animators and effects leave these systems as they go.
    particles_.reset();
    animators_.reset();
    physics_.reset();
}

void GameHost::Boot() {
    // The player's settings apply before anything sounds or draws.
    GameSettings::ApplyAll();
    world_->LoadSceneNow(0);
}

void GameHost::SetRenderer(Engine::RenderDevice* device) {
    renderer_ = device;
    world_->renderer = device;
}

void GameHost::ApplyScript() {
    Engine::Input& input = world_->input();
    while (nextEvent_ < script_.size() && script_[nextEvent_].frame <= frame()) {
        const ScriptEvent& e = script_[nextEvent_++];
        if (e.frame < frame()) continue;
        switch (e.kind) {
            case ScriptEvent::Kind::Key:
                input.QueueKey(e.key, e.down);
                break;
            case ScriptEvent::Kind::Mouse:
                input.QueueMouseButton(e.down, e.at);
                break;
            case ScriptEvent::Kind::Touch:
                input.QueueTouch(e.touch, e.at, e.phase);
                break;
            case ScriptEvent::Kind::Click:
                if (!Engine::UiEventSystem::Click(e.button))
                    Engine::Log::Error("input: no active button named '" + e.button + "' at frame " +
                                       std::to_string(e.frame));
                break;
            case ScriptEvent::Kind::PadButton:
                input.QueuePadButton(e.padButton, e.down);
                break;
            case ScriptEvent::Kind::PadAxis:
                input.QueuePadAxis(e.padAxis, e.value);
                break;
            case ScriptEvent::Kind::Focus:
                input.QueueFocus(e.down);
                if (!e.down) input.ReleaseAll();  // as the window does when it loses the focus
                break;
        }
    }
}

void GameHost::Step(double realDelta) {
    ApplyScript();
    if (bot_) bot_->BeforeFrame(*world_, realDelta);
    if (renderer_)
        for (const auto& shot : options_.screenshots)
            if (shot.frame == frame()) renderer_->RequestCapture(shot.file);
    world_->Frame(realDelta);
    Engine::Gizmos::Clear();  // debug lines live for the frame that drew them
}

nlohmann::ordered_json GameHost::Report() const {
    nlohmann::ordered_json r;
    r["frame"] = world_->FrameIndex();
    r["phase"] = Engine::EnumName(RunDemoV2::status);
    r["paused"] = world_->Paused();
    r["settings"] = GameSettings::Report();
    r["counters"] = {{"Combo", HitManager::Combo},
                     {"MostHightCombo", HitManager::MostHightCombo},
                     {"EnemyDefeats", HitManager::EnemyDefeats},
                     {"TotlaScore", HitManager::TotlaScore},
                     {"EnemyAtk_Time", HitManager::EnemyAtk_Time}};
    if (HitManager* hm = HitManager::hitManager.Get())
        r["HitCount"] = hm->HitCount;
    else
        r["HitCount"] = nullptr;
    auto row = nlohmann::ordered_json::array();
    if (HitManager* hm = HitManager::hitManager.Get())
        for (const ArrowsData& slot : hm->arrowsDatas)
            row.push_back({{"ArrowDriect", slot.ArrowDriect},
                           {"arrowState", Engine::EnumName(slot.arrowState)},
                           {"BarrageCount", slot.BarrageCount}});
    r["row"] = row;
    auto enemies = nlohmann::ordered_json::array();
    if (SpawnEnemyManager* spawner = SpawnEnemyManager::instance.Get())
        for (const Engine::Ref<Enemy>& e : spawner->onFieldEnemies) {
            if (!e) continue;
            enemies.push_back({{"kind", e->gameObject().name()},
                               {"Hp", e->Hp},
                               {"NowHp", e->NowHp},
                               {"nowBreakValue", e->nowBreakValue},
                               {"IsBreak", e->IsBreak},
                               {"IsMoveing", e->IsMoveing},
                               {"active", e->gameObject().activeSelf()}});
        }
    r["enemies"] = enemies;
    if (RunPlayer* p = RunPlayer::runPlayer.Get()) {
        const Engine::Vector3 at = p->transform().position();
        const Engine::Vector2 v = p->rigidbody2D ? p->rigidbody2D->velocity() : Engine::Vector2{};
        const PlayerData& d = p->M_data;
        r["player"] = {{"position", {at.x, at.y}},
                       {"velocity", {v.x, v.y}},
                       {"OnGround", p->OnGround},
                       {"M_data",
                        {{"MaxHp", d.MaxHp},
                         {"Hp", d.Hp},
                         {"Atk", d.Atk},
                         {"NowAtk", d.NowAtk},
                         {"Def", d.Def},
                         {"NowDef", d.NowDef}}},
                       {"PlayerDead", RunPlayer::PlayerDead},
                       {"IsDead", p->IsDead()}};
    } else {
        r["player"] = nullptr;
    }
    if (Engine::Camera* cam = Engine::Camera::Main()) {
        const Engine::Vector3 c = cam->transform().position();
        r["camera"] = {c.x, c.y};
    } else {
        r["camera"] = nullptr;
    }
    auto sounds = nlohmann::ordered_json::array();
    for (const Engine::PlayRecord& p : audio_->Plays()) {
        nlohmann::ordered_json s = {
            {"frame", p.frame}, {"name", p.clip}, {"volume", std::round(p.volume * 1e4) / 1e4}};
        if (p.music) s["music"] = true;
        sounds.push_back(std::move(s));
    }
    r["sounds"] = sounds;
    auto log = nlohmann::ordered_json::array();
    for (const auto& line : world_->logLines())
        log.push_back(line.text);
    // The FinishData handed to the results panel, once it has been shown.
    FinishData shown;
    bool wasShown = false;
    if (RunDemoV2* demo = RunDemoV2::runDemo.Get())
        if (InFinish* finish = demo->UI_Finish.Get()) {
            wasShown = finish->WasShown();
            if (wasShown) shown = finish->Shown();
        }
    r["results"] = {{"shown", wasShown},
                    {"EnemyDefeats", shown.EnemyDefeats},
                    {"highestCombo", shown.highestCombo},
                    {"totalScore", shown.totalScore}};
    r["leaderboard"] = LeaderBoardReport(http_.get());
    r["tutorial"] = TutorialReport(*world_);
    r["prefs"] = prefs_->Values();
    r["log"] = log;
    return r;
}

void GameHost::WriteReport(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(path + ": cannot write the report");
    out << Report().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    if (!out) throw std::runtime_error(path + ": cannot write the report");
}

}  // namespace Game
