/*
 * Runs the whole game without a window for tests: the options get a fresh preferences folder and a
 * fixed seed, the constructor boots the host, and time passes only when a test steps frames. Input
 * helpers queue an event and then run a frame so that the game takes it in, which means that a
 * press or a swipe costs two frames. The Enter helpers go that way, while JudgeFront calls the
 * battle controller directly and costs none. The destructor removes the preferences folder again
 * if it was one made here.
 */
#include "harness/TestGame.h"

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "platform/render/UiEventSystem.h"

namespace Harness {

// Every game a test starts keeps its preferences in a folder of its own, never the player's.
std::string FreshPrefsDir() {
    // The process id keeps test programs running side by side apart, and the counter keeps the
    // games within one program apart.
    static std::atomic<int> counter{0};
    const auto dir = std::filesystem::temp_directory_path() /
                     ("arrow-test-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids come round again, so a folder left by an earlier run may have this name; its old
    // preferences must not leak into the new game.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

Game::GameOptions HeadlessOptions(std::optional<Game::Status> phase, std::uint64_t seed) {
    Game::GameOptions o;
    o.prefsDir = FreshPrefsDir();
    o.headless = true;
    o.seed = seed;
    o.seedGiven = true;
    o.phase = phase;
    return o;
}

TestGame::TestGame(Game::GameOptions options) : host_(std::move(options)) {
    world().logEcho = false;
    host_.Boot();
    RunFrames(3);  // the boot loads the stage at the end of frame 0; its components start in frame 1
}

TestGame::~TestGame() {
    // With an error code, a folder that cannot be removed is left behind instead of throwing out
    // of the destructor.
    std::error_code ignored;
    // Only the folder HeadlessOptions made: a folder the test chose outlives the game (a next launch).
    const std::string& dir = host_.options().prefsDir;
    // The name is the only mark of a folder made here, so a test that wants its own folder kept
    // must not use this text anywhere in its path.
    if (dir.find("arrow-test-prefs-") != std::string::npos) std::filesystem::remove_all(dir, ignored);
}

void TestGame::RunFrames(int n) {
    for (int i = 0; i < n; ++i)
        host_.Step();
}

void TestGame::RunSeconds(double seconds) {
    // Rounds to the nearest frame: 0.33 s is 19.8 frames and runs 20, where plain truncation would
    // run 19.
    RunFrames(static_cast<int>(seconds * 60.0 + 0.5));
}

void TestGame::PressKey(Engine::KeyCode key) {
    input().QueueKey(key, true);
    RunFrames(1);
    input().QueueKey(key, false);
    RunFrames(1);
}

void TestGame::Swipe(Engine::Vector2 from, Engine::Vector2 to) {
    input().QueueMouseButton(true, from);
    RunFrames(1);
    input().QueueMouseButton(false, to);
    RunFrames(1);
}

void TestGame::TouchSwipe(Engine::Vector2 from, Engine::Vector2 to, int finger) {
    input().QueueTouch(finger, from, Engine::TouchPhase::Began);
    RunFrames(1);
    input().QueueTouch(finger, to, Engine::TouchPhase::Ended);
    RunFrames(1);
}

// The frame is run even if no such button was found, so a false result has still moved the game
// on.
bool TestGame::Click(const std::string& buttonName) {
    const bool found = Engine::UiEventSystem::Click(buttonName);
    RunFrames(1);
    return found;
}

// The reference is valid only while the controller lives, so ask again after a scene change
// instead of keeping it.
Game::HitManager& TestGame::Battle() {
    Game::HitManager* hm = Game::HitManager::hitManager.Get();
    if (!hm) throw std::logic_error("the battle controller has not started");
    return *hm;
}

Engine::KeyCode TestGame::KeyFor(const std::string& symbol) {
    if (symbol == "⇧") return Engine::KeyCode::W;
    if (symbol == "⇦") return Engine::KeyCode::A;
    if (symbol == "⇩") return Engine::KeyCode::S;
    if (symbol == "⇨") return Engine::KeyCode::D;
    throw std::logic_error("not a direction symbol: '" + symbol + "'");
}

void TestGame::EnterFront() {
    PressKey(KeyFor(Slot(1).ArrowDriect));
}

// Any symbol other than the first three is judged as right, an empty one included, whereas
// EnterFront throws for a symbol it does not know.
void TestGame::JudgeFront() {
    const std::string s = Slot(1).ArrowDriect;
    if (s == "⇧")
        Battle().But_UP();
    else if (s == "⇦")
        Battle().But_Left();
    else if (s == "⇩")
        Battle().But_Down();
    else
        Battle().But_Right();
}

// Up is answered with down, and the other three with up, so the key never matches the front.
void TestGame::EnterWrong() {
    const std::string front = Slot(1).ArrowDriect;
    PressKey(front == "⇧" ? Engine::KeyCode::S : Engine::KeyCode::W);
}

}  // namespace Harness
