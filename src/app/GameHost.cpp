#include "app/GameHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "battle/HitManager.h"
#include "enemies/SpawnEnemyManager.h"
#include "frame/GameSettings.h"
#include "frame/MessageUI.h"
#include "frame/TakeScreenshot.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/audio/AudioDevice.h"
#include "platform/backend/WorldServices.h"
#include "platform/core/RenderDevice.h"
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
#include "platform/render/InputField.h"
#include "platform/render/UiEventSystem.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/PrefsFolder.h"
#include "results/InFinish.h"
#include "results/LeaderBoardManager.h"
#include "results/LeaderBoardReport.h"
#include "results/ScoreOutbox.h"
#include "runner/RunPlayer.h"
#include "runner/UI_InRunningManager.h"
#include "stage/RunDemoV2.h"
#include "stage/RunManager.h"
#include "stage/TrackSpawner.h"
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

namespace {
void StreamLine(std::ofstream& out, const nlohmann::ordered_json& entry) {
    out << entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}
}  // namespace

GameHost::GameHost(GameOptions options) : options_(std::move(options)) {
    RegisterGameComponents();
    ResetProcessState();
    if (options_.assetsDir.empty()) options_.assetsDir = FindAssetsFolder();
    world_ = std::make_unique<Engine::World>();
    if (!options_.reportStream.empty()) OpenReportStream();
    // The HTTP client comes first so that it goes last, after the tasks: a dropped task aborts its
    // request into it.
    http_ = &world_->Add<Engine::HttpClient>(options_.http);
    Engine::AddWorldServices(*world_);
    Engine::CanvasSize::SetScreen(options_.screenWidth, options_.screenHeight);
    world_->Get<Engine::Input>().SetPlatform(options_.platform);
    world_->random().seed(options_.seed);
    replaying_ = !options_.replayFile.empty();
    if (options_.autoplay && !replaying_) {
        AutoPlayerSettings bot;
        bot.accuracy = *options_.autoplay;
        bot.reactionMs = options_.reactionMs;
        bot.seed = options_.seed;
        bot.name = options_.autoplayName;
        bot.restart = options_.plays.has_value();
        // The stage's flight plan lies beside it; a copy of the assets without one flies nothing.
        const std::string plan = options_.assetsDir + "/scenes/stage-flight.json";
        if (std::filesystem::exists(plan)) bot.flightPlan = plan;
        bot_ = std::make_unique<AutoPlayer>(bot);
    }
    world_->Get<Engine::AssetDatabase>().SetRoot(options_.assetsDir);
    // The boot and the restart load build index 1: the stage chosen is that scene.
    world_->SetBuildList(
        {"scenes/boot.json", options_.stage == "timed" ? "scenes/stage-timed.json" : "scenes/stage.json"});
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
    LeaderBoardManager::configuredUri = options_.leaderboardUrl;
    // Pumped right after the HTTP client, once per frame.
    outbox_ = &world_->Add<ScoreOutbox>(prefs_->Folder(), options_.leaderboardUrl);
    world_->Add<Engine::UiEventSystem>();
    // Physics steps after FixedUpdate; animators, then particles, advance after LateUpdate. The World
    // frees them after its scenes, whose bodies, animators and effects leave them as they go.
    world_->Add<Engine::PhysicsWorld>();
    world_->Add<Engine::AnimatorSystem>();
    world_->Add<Engine::ParticleSystems>();
    Engine::Gizmos::SetEnabled(options_.debugDraw);
    world_->Add<Engine::AnimationSystem>();
    TakeScreenshot::settingOn = options_.screenshotsEnabled;
    // Headless runs play nothing but record every play, like the window does.
    audio_ = &world_->Add<Engine::AudioDevice>(options_.headless ? Engine::AudioDevice::Mode::Headless
                                                                 : Engine::AudioDevice::Mode::Mixer);
    if (stream_)
        audio_->SetPlaySink([out = stream_](const Engine::PlayRecord& p) {
            nlohmann::ordered_json line = {
                {"frame", p.frame}, {"sound", p.clip}, {"volume", std::round(p.volume * 1e4) / 1e4}};
            if (p.music) line["music"] = true;
            StreamLine(*out, line);
        });
    if (options_.phase)
        RunDemoV2::status = *options_.phase;
    else if (options_.stage == "timed")
        RunDemoV2::status = Status::Run;  // the timed stage has no tutorial: it starts running
    TutorialManager::firstLoadPhase = options_.phase;
    record_.version = PlayRecord::BuildVersion();
    record_.seed = options_.seed;
    record_.stage = options_.stage;
    record_.phase = options_.phase;
    record_.platform = options_.platform;
    record_.prefs = prefs_->Values();
    // Whatever reaches the input (a player, the script, the bot) is recorded at the frame it acts in.
    world_->Get<Engine::Input>().SetObserver([this](const Engine::QueuedInput& q) {
        ScriptEvent e;
        switch (q.kind) {
            case Engine::QueuedInput::Kind::Key:
                e.kind = ScriptEvent::Kind::Key;
                e.key = q.key;
                e.down = q.down;
                break;
            case Engine::QueuedInput::Kind::MouseButton:
                e.kind = ScriptEvent::Kind::Mouse;
                e.down = q.down;
                e.at = q.position;
                break;
            case Engine::QueuedInput::Kind::Touch:
                e.kind = ScriptEvent::Kind::Touch;
                e.touch = q.finger;
                e.at = q.position;
                e.phase = q.phase;
                break;
            case Engine::QueuedInput::Kind::Text:
                // Text with no field to take it does nothing, and would be an error in a replay.
                if (!Engine::InputField::Focused()) return;
                e.kind = ScriptEvent::Kind::Text;
                e.text = q.text;
                break;
            case Engine::QueuedInput::Kind::PadButton:
                e.kind = ScriptEvent::Kind::PadButton;
                e.padButton = q.padButton;
                e.down = q.down;
                break;
            case Engine::QueuedInput::Kind::PadAxis:
                e.kind = ScriptEvent::Kind::PadAxis;
                e.padAxis = q.padAxis;
                e.value = q.value;
                break;
            case Engine::QueuedInput::Kind::Focus:
                e.kind = ScriptEvent::Kind::Focus;
                e.down = q.down;
                break;
        }
        Record(std::move(e));
    });
}

GameHost::~GameHost() {
    world_->Get<Engine::Input>().SetObserver({});
}

bool GameHost::Finished() const {
    if (options_.frames && frame() >= *options_.frames) return true;
    if (world_->time().quitRequested) return true;
    return PlaysDone();
}

bool GameHost::PlaysDone() const {
    return options_.plays && *options_.plays > 0 &&
           plays_.size() >= static_cast<std::size_t>(*options_.plays);
}

void GameHost::Record(ScriptEvent e) {
    e.frame = frame();
    record_.events.push_back(std::move(e));
}

PlayRecord GameHost::Record() const {
    PlayRecord r = record_;
    StampRecord(r);
    return r;
}

void GameHost::StampRecord(PlayRecord& r) const {
    r.frames = frame();
    r.plays = static_cast<int>(plays_.size());
}

std::string GameHost::ReplayFolder() const {
    return prefs_->Folder() + "/replays";
}

namespace {
std::string ShotName(const ScreenshotRequest& shot) {
    return "--screenshot " + std::to_string(shot.frame) + ":" + shot.file;
}
}  // namespace

void GameHost::Boot() {
    // The player's settings apply before anything sounds or draws.
    GameSettings::ApplyAll();
    // A screenshot that cannot be taken is found before the run, not after it: a silent skip would
    // pass for a picture taken.
    shotTaken_.assign(options_.screenshots.size(), false);
    for (const ScreenshotRequest& shot : options_.screenshots) {
        if (options_.frames && shot.frame >= *options_.frames)
            throw std::runtime_error(ShotName(shot) + ": frame " + std::to_string(shot.frame) +
                                     " is past the end of the run (its last frame is " +
                                     std::to_string(*options_.frames - 1) + ")");
        const std::filesystem::path folder = std::filesystem::path(shot.file).parent_path();
        std::error_code ec;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
            throw std::runtime_error(ShotName(shot) + ": the folder " + folder.string() + " does not exist");
    }
    world_->LoadSceneNow(0);
}

void GameHost::OpenReportStream() {
    // The sinks share the stream, so that a World torn down after the host still has it.
    stream_ = std::make_shared<std::ofstream>(options_.reportStream, std::ios::binary | std::ios::trunc);
    if (!*stream_) throw std::runtime_error(options_.reportStream + ": cannot write the report stream");
    Engine::World* world = world_.get();
    world_->logSink = [out = stream_, world](const Engine::LogLine& l) {
        StreamLine(*out, {{"frame", world->FrameIndex()},
                          {"log", l.text},
                          {"level", l.level == Engine::LogLevel::Error ? "error" : "info"}});
    };
}

void GameHost::FinishReportStream() {
    if (!stream_) return;
    stream_->flush();
    if (!*stream_) throw std::runtime_error(options_.reportStream + ": cannot write the report stream");
}

void GameHost::SetScript(std::vector<ScriptEvent> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    script_ = std::move(events);
    nextEvent_ = 0;
}

void GameHost::CheckScreenshotsTaken() const {
    std::string missing;
    for (std::size_t i = 0; i < options_.screenshots.size(); ++i)
        if (i >= shotTaken_.size() || !shotTaken_[i])
            missing += (missing.empty() ? "" : ", ") + ShotName(options_.screenshots[i]);
    if (!missing.empty())
        throw std::runtime_error(missing + ": not taken, the run ended at frame " + std::to_string(frame()));
}

void GameHost::SetRenderer(Engine::RenderDevice* device) {
    renderer_ = device;
    world_->renderer = device;
}

void GameHost::ApplyScript() {
    while (nextEvent_ < script_.size() && script_[nextEvent_].frame <= frame()) {
        const ScriptEvent& e = script_[nextEvent_++];
        if (e.frame < frame()) continue;
        ApplyEvent(e);
    }
}

void GameHost::ApplyEvent(const ScriptEvent& e) {
    Engine::Input& input = world_->Get<Engine::Input>();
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
        case ScriptEvent::Kind::Text:
            if (Engine::InputField::Focused())
                input.QueueText(e.text);
            else
                Engine::Log::Error("input: no text field has the focus for the text at frame " +
                                   std::to_string(e.frame) + "; ignored");
            break;
        case ScriptEvent::Kind::Click:
            Record(e);
            if (!Engine::UiEventSystem::Click(e.button))
                Engine::Log::Error("input: no active button named '" + e.button + "' at frame " +
                                   std::to_string(e.frame));
            break;
        // Recorded by the input's observer, as the window's pads and focus are.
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

void GameHost::Step(double realDelta) {
    ApplyScript();
    if (bot_)
        for (const ScriptEvent& e : bot_->BeforeFrame(*world_, frame(), realDelta))
            ApplyEvent(e);
    if (renderer_)
        for (const auto& shot : options_.screenshots)
            if (shot.frame == frame()) renderer_->RequestCapture(shot.file);
    const std::int64_t thisFrame = frame();
    world_->Frame(realDelta);
    if (renderer_) {
        // The game's own screenshots (the Space key) may fail with a log line; a requested one may not.
        for (const auto& outcome : renderer_->TakeCaptureOutcomes())
            for (std::size_t i = 0; i < options_.screenshots.size(); ++i) {
                const ScreenshotRequest& shot = options_.screenshots[i];
                if (shot.frame != thisFrame || shot.file != outcome.path) continue;
                if (!outcome.error.empty()) throw std::runtime_error(ShotName(shot) + ": " + outcome.error);
                if (i < shotTaken_.size()) shotTaken_[i] = true;
            }
    }
    Engine::Gizmos::Clear();  // debug lines live for the frame that drew them
    if (options_.headless) SettleHttp();
    AfterFrame();
}

void GameHost::AfterFrame() {
    const std::int64_t ran = frame();  // frames run so far
    if (ran % 60 == 0) {
        const std::uint64_t h = StateHash();
        record_.hashes.push_back(h);
        const std::size_t i = record_.hashes.size() - 1;
        if (!divergedAt_ && i < expectedHashes_.size() && expectedHashes_[i] != h) {
            divergedAt_ = ran;
            Engine::Log::Error("replay: the game state differs from the recording after frame " +
                               std::to_string(ran) + " (second " + std::to_string(i + 1) + ")");
        }
    }
    const RunDemoV2* demo = RunDemoV2::runDemo.Get();
    // A restart unloads the stage before it loads the next: the play under way is the one since the
    // stage last came (a new stage's objects may sit at the old one's address, so no pointer is kept).
    if (!demo) hadStage_ = false;
    if (demo && !hadStage_) {
        hadStage_ = true;
        playStart_ = ran - 1;
    }
    const InFinish* finish = demo ? demo->UI_Finish.Get() : nullptr;
    if (!finish || !finish->WasShown() || !finish->ResultsEnded() ||
        countedShownAt_ == finish->ShownAtFrame())
        return;
    countedShownAt_ = finish->ShownAtFrame();
    const FinishData& d = finish->Shown();
    plays_.push_back(
        {d.EnemyDefeats, d.highestCombo, d.totalScore, finish->Place(), finish->Posted(), ran - playStart_});
    if (!replaying_) KeepReplay();
}

void GameHost::KeepReplay() {
    // Named by the wall clock and the play's number, so that the names sort by age.
    const std::string folder = ReplayFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    char name[96];
    std::snprintf(name, sizeof name, "/play-%s-%06zu.json", stamp, plays_.size());
    try {
        // Written from the run's own record, not a copy of it: it holds every event since the launch.
        StampRecord(record_);
        record_.Write(folder + name);
        PruneReplays(folder, kKeptReplays);
    } catch (const std::exception& e) {
        // A record that cannot be kept costs the play nothing.
        Engine::Log::Error(std::string("replays: ") + e.what());
    }
}

std::uint64_t GameHost::StateHash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    auto add = [&mix](auto v) { mix(&v, sizeof v); };
    add(static_cast<int>(RunDemoV2::status));
    add(HitManager::Combo);
    add(HitManager::MostHightCombo);
    add(HitManager::EnemyDefeats);
    add(HitManager::TotlaScore);
    if (const RunDemoV2* demo = RunDemoV2::runDemo.Get()) add(demo->GetItem);
    if (RunPlayer* p = RunPlayer::runPlayer.Get()) {
        const Engine::Vector3 at = p->transform().position();
        add(at.x);
        add(at.y);
        if (p->rigidbody2D) {
            const Engine::Vector2 v = p->rigidbody2D->velocity();
            add(v.x);
            add(v.y);
        }
        add(p->M_data.Hp);
    }
    if (SpawnEnemyManager* spawner = SpawnEnemyManager::instance.Get())
        for (const Engine::Ref<Enemy>& e : spawner->onFieldEnemies)
            if (e) {
                add(e->NowHp);
                add(e->nowBreakValue);
            }
    // The random source's whole state: a draw taken in one run and not the other shows at once.
    std::mt19937_64 random = world_->random();
    add(random());
    return h;
}

void GameHost::SettleHttp(std::optional<std::chrono::steady_clock::time_point> until) {
    // No outcome of a headless run may depend on how fast the peer answers: wait here for every
    // exchange, let the outbox take its answers (it may send again only later, by its backoff).
    const auto waiting = [&] {
        return http_->InFlight() > 0 && (!until || std::chrono::steady_clock::now() < *until);
    };
    while (waiting()) {
        while (waiting()) {
            http_->WaitForActivity(50);
            http_->Poll();
        }
        outbox_->Pump();
    }
}

void GameHost::FinishExchanges(double seconds) {
    if (!PlaysDone()) return;  // the player quit: the outbox keeps what was not sent for the next launch
    SettleHttp(std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds)));
}

nlohmann::ordered_json GameHost::Report() const {
    nlohmann::ordered_json r;
    r["frame"] = world_->FrameIndex();
    r["phase"] = Engine::EnumName(RunDemoV2::status);
    if (RunDemoV2* demo = RunDemoV2::runDemo.Get())
        r["stage"] = {{"status", Engine::EnumName(RunDemoV2::status)},
                      {"GetItem", demo->GetItem},
                      {"MaxItem", demo->MaxItem},
                      {"StartHit", demo->StartHit}};
    else
        r["stage"] = nullptr;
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
        const Engine::Color tint = p->Tint();
        r["player"] = {{"position", {at.x, at.y}},
                       {"velocity", {v.x, v.y}},
                       {"OnGround", p->OnGround},
                       {"M_data",
                        {{"MaxHp", d.MaxHp},
                         {"Hp", std::max(0, d.Hp)},  // the hits past death are not health
                         {"Atk", d.Atk},
                         {"NowAtk", d.NowAtk},
                         {"Def", d.Def},
                         {"NowDef", d.NowDef}}},
                       {"PlayerDead", RunPlayer::PlayerDead},
                       {"IsDead", p->IsDead()},
                       {"Skill", RunPlayer::Skill},
                       {"DmgColdDown", p->DmgColdDown},
                       {"tint", {tint.r, tint.g, tint.b, tint.a}}};
    } else {
        r["player"] = nullptr;
    }
    if (UI_InRunningManager* hud = UI_InRunningManager::inRunningManager.Get()) {
        const Engine::Vector2 marker = hud->UI_PlayerProgress->anchoredPosition();
        r["runningHud"] = {{"RunningBar", hud->RunningBar->fillAmount()},
                           {"ItemBar", hud->ItemBar->fillAmount()},
                           {"UI_PlayerProgress", {marker.x, marker.y}}};
    } else {
        r["runningHud"] = nullptr;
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
    r["soundsTotal"] = audio_->PlaysTotal();  // more than the list holds when capped or streamed
    auto log = nlohmann::ordered_json::array();
    for (const auto& line : world_->logLines())
        log.push_back(line.text);
    const RunDemoV2* demo = RunDemoV2::runDemo.Get();
    const InFinish* finish = demo ? demo->UI_Finish.Get() : nullptr;
    r["results"] = ResultsReport(finish);
    r["nameDialog"] = NameDialogReport(finish);
    r["leaderboardList"] = LeaderboardListReport(finish);
    auto messages = nlohmann::ordered_json::array();
    for (const std::string& m : MessageUI::spawned)
        messages.push_back(m);
    r["messages"] = messages;
    auto outbox = nlohmann::ordered_json::array();
    for (const ScoreOutbox::Entry& e : outbox_->Entries())
        outbox.push_back({{"Id", e.Id}, {"Score", e.Score}, {"Key", e.Key}});
    r["outbox"] = outbox;
    if (RunManager* run = RunManager::runManager.Get())
        r["runManager"] = {{"status", Engine::EnumName(RunManager::status)},
                           {"RunTime", RunManager::RunTime},
                           {"TimeUP", RunManager::TimeUP},
                           {"NowSpeed", run->NowSpeed},
                           {"MoveItems", run->MoveItemList().size()}};
    else
        r["runManager"] = nullptr;
    auto spawners = nlohmann::ordered_json::array();
    for (const auto& scene : world_->Scenes())
        for (Engine::GameObject* root : scene->Roots())
            for (TrackSpawner* s : root->GetComponentsInChildren<TrackSpawner>(true))
                spawners.push_back({{"type", s->TypeName()}, {"MoveItems", s->MoveItemList().size()}});
    r["spawners"] = spawners;
    auto plays = nlohmann::ordered_json::array();
    for (const FinishedPlay& p : plays_)
        plays.push_back(
            {{"EnemyDefeats", p.EnemyDefeats},
             {"highestCombo", p.highestCombo},
             {"totalScore", p.totalScore},
             {"place", p.place ? nlohmann::ordered_json(*p.place) : nlohmann::ordered_json(nullptr)},
             {"posted", p.posted},
             {"frames", p.frames}});
    r["plays"] = plays;
    if (replaying_)
        r["replay"] = {{"file", options_.replayFile},
                       {"divergedAt", divergedAt_ ? nlohmann::ordered_json(*divergedAt_)
                                                  : nlohmann::ordered_json(nullptr)}};
    r["leaderboard"] = LeaderBoardReport(http_);
    r["tutorial"] = TutorialReport(*world_);
    r["prefs"] = prefs_->Values();
    r["log"] = log;
    r["logTotal"] = world_->logTotal();
    return r;
}

void GameHost::WriteReport(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(path + ": cannot write the report");
    out << Report().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    if (!out) throw std::runtime_error(path + ": cannot write the report");
}

}  // namespace Game
