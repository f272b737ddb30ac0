/*
 * Plays the battle one key at a time: wait out the reaction time, press, then release on the next
 * call. The symbol and key tables share one index, which AutoPlayer also uses for the tutorial.
 */
#include "app/BattleBot.h"

#include <array>
#include <string>

#include "battle/HitManager.h"
#include "platform/core/World.h"
#include "runner/RunPlayer.h"
#include "stage/RunDemoV2.h"

namespace Game {

namespace {

constexpr std::array<const char*, 4> kSymbols{"⇧", "⇦", "⇩", "⇨"};
// Must stay in the order of kSymbols, since index i in one is entered by index i in the other.
constexpr std::array<Engine::KeyCode, 4> kKeys{Engine::KeyCode::W, Engine::KeyCode::A, Engine::KeyCode::S,
                                               Engine::KeyCode::D};

}  // namespace

int BattleBot::SymbolIndex(const std::string& symbol) {
    for (std::size_t i = 0; i < kSymbols.size(); ++i)
        if (symbol == kSymbols[i]) return static_cast<int>(i);
    return -1;
}

Engine::KeyCode BattleBot::KeyFor(int symbolIndex) {
    return kKeys[static_cast<std::size_t>(symbolIndex) % kKeys.size()];
}

BattleBot::BattleBot(double accuracy, int reactionMs, std::uint64_t seed)
    : accuracy_(accuracy), reactionSeconds_(reactionMs / 1000.0), random_(seed ^ 0x9E3779B97F4A7C15ull) {}

void BattleBot::BeforeFrame(Engine::World& world, double frameSeconds) {
    Engine::Input& input = world.Get<Engine::Input>();
    if (held_) {
        input.QueueKey(heldKey_, false);
        held_ = false;
        waited_ = 0;
        return;
    }
    HitManager* hm = HitManager::hitManager.Get();
    RunPlayer* player = RunPlayer::runPlayer.Get();
    // The front arrow is read from slot 1, so at least two slots are required. Leaving the battle
    // restarts the reaction time.
    if (RunDemoV2::status != Status::HitBoss || !hm || !player || player->IsDead() ||
        hm->arrowsDatas.size() < 2) {
        waited_ = 0;
        return;
    }
    waited_ += frameSeconds;
    if (waited_ + 1e-9 < reactionSeconds_) return;
    const int right = SymbolIndex(hm->arrowsDatas[1].ArrowDriect);
    // Leaves before the draws and keeps waited_, so an unknown symbol uses up no random numbers
    // and a known one is answered at once.
    if (right < 0) return;
    int key = right;
    // Every draw is taken, so a play's sequence of mistakes depends only on the seed.
    const double roll = std::uniform_real_distribution<double>(0, 1)(random_);
    const int other = std::uniform_int_distribution<int>(1, 3)(random_);
    // With right 2 and other 3 the key is 5 % 4 = 1, never 2 itself.
    if (roll >= accuracy_) key = (right + other) % 4;
    heldKey_ = kKeys[static_cast<std::size_t>(key)];
    input.QueueKey(heldKey_, true);
    held_ = true;
}

}  // namespace Game
