#include "app/GameHost.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "battle/HitManager.h"
#include "frame/RunDemoV2.h"
#include "platform/audio/AudioDevice.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/UiEventSystem.h"
#include "runner/RunPlayer.h"

#ifndef AR_DEFAULT_ASSETS
#define AR_DEFAULT_ASSETS "assets"
#endif

namespace Game {

void ResetProcessState() {
    RunDemoV2::status = Status::Tutorial;
    RunDemoV2::runDemo.Reset();
    HitManager::hitManager.Reset();
    HitManager::Combo = HitManager::MostHightCombo = HitManager::EnemyDefeats = HitManager::TotlaScore = 0;
    HitManager::EnemyAtk_Time = 0;
    RunPlayer::runPlayer.Reset();
    RunPlayer::PlayerDead = false;
    RunPlayer::Skill.clear();
}

GameHost::GameHost(GameOptions options) : options_(std::move(options)) {
    RegisterGameComponents();
    ResetProcessState();
    if (options_.assetsDir.empty()) options_.assetsDir = AR_DEFAULT_ASSETS;
    world_ = std::make_unique<Engine::World>();
    world_->input().SetPlatform(options_.platform);
    world_->random().seed(options_.seed);
    world_->assets().SetRoot(options_.assetsDir);
    world_->SetBuildList({"scenes/boot.json", "scenes/stage.json"});
    const std::string root = options_.assetsDir;
    world_->SetSceneLoader([root](Engine::Scene& scene, const std::string& path) {
        Engine::LoadSceneFile(scene, root + "/" + path);
    });
    ui_ = std::make_unique<Engine::UiEventSystem>();
    world_->AddSystem(ui_.get());
    // Headless runs play nothing but record every play, like the window does.
    audio_ = std::make_unique<Engine::AudioDevice>(options_.headless ? Engine::AudioDevice::Mode::Headless
                                                                     : Engine::AudioDevice::Mode::Mixer);
    audio_->Attach(*world_);
    if (options_.phase) RunDemoV2::status = *options_.phase;
}

GameHost::~GameHost() {
    world_->RemoveSystem(ui_.get());
    audio_.reset();  // the device goes before the World it is attached to
    world_.reset();
}

void GameHost::Boot() { world_->LoadSceneNow(0); }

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
            case ScriptEvent::Kind::Key: input.QueueKey(e.key, e.down); break;
            case ScriptEvent::Kind::Mouse: input.QueueMouseButton(e.down, e.at); break;
            case ScriptEvent::Kind::Touch: input.QueueTouch(e.touch, e.at, e.phase); break;
            case ScriptEvent::Kind::Click:
                if (!Engine::UiEventSystem::Click(e.button))
                    Engine::Log::Error("input: no active button named '" + e.button + "' at frame " +
                                       std::to_string(e.frame));
                break;
        }
    }
}

void GameHost::Step(double realDelta) {
    ApplyScript();
    if (renderer_)
        for (const auto& shot : options_.screenshots)
            if (shot.frame == frame()) renderer_->RequestCapture(shot.file);
    world_->Frame(realDelta);
}

nlohmann::ordered_json GameHost::Report() const {
    nlohmann::ordered_json r;
    r["frame"] = world_->FrameIndex();
    r["phase"] = Engine::EnumName(RunDemoV2::status);
    r["counters"] = {{"Combo", HitManager::Combo},
                     {"MostHightCombo", HitManager::MostHightCombo},
                     {"EnemyDefeats", HitManager::EnemyDefeats},
                     {"TotlaScore", HitManager::TotlaScore},
                     {"EnemyAtk_Time", HitManager::EnemyAtk_Time}};
    auto row = nlohmann::ordered_json::array();
    if (HitManager* hm = HitManager::hitManager.Get())
        for (const ArrowsData& slot : hm->arrowsDatas)
            row.push_back({{"ArrowDriect", slot.ArrowDriect},
                           {"arrowState", Engine::EnumName(slot.arrowState)},
                           {"BarrageCount", slot.BarrageCount}});
    r["row"] = row;
    auto sounds = nlohmann::ordered_json::array();
    for (const Engine::PlayRecord& p : audio_->Plays())
        sounds.push_back({{"frame", p.frame}, {"name", p.clip}, {"volume", std::round(p.volume * 1e4) / 1e4}});
    r["sounds"] = sounds;
    auto log = nlohmann::ordered_json::array();
    for (const auto& line : world_->logLines()) log.push_back(line.text);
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
