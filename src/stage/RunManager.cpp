/*
 * Each fixed step brakes the track after a runner's death, scrolls the spawned objects, tries to
 * spawn another and then advances the run's own phase. Running time collects in RunTime until the
 * bar is full; then the boss comes in, the battle opens after its approach, and the same counter
 * runs back down. The lane spawners depend on this state too: they take NowSpeed through
 * runManager and stop while TimeUP is set.
 */
#include "stage/RunManager.h"

#include <string>

#include "battle/HitManager.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/tween/TransformTweens.h"
#include "runner/RunPlayer.h"
#include "stage/RunDemoV2.h"

namespace Game {

void RunManager::Reflect(Engine::FieldVisitor& v) {
    v.Field("InsPos", InsPos);
    v.Field("Items", Items);
    v.Field("StartIns", StartIns);
    v.Field("InsSpaceTime", InsSpaceTime);
    v.Field("MoveSpeed", MoveSpeed);
    v.Field("NowSpeed", NowSpeed);
    v.Field("TimeBar", TimeBar);
    v.Field("Boss", Boss);
    v.Field("BossInsPos", BossInsPos);
    v.Field("BossTartgetPos", BossTartgetPos);
    v.Field("HitText", HitText);
}

// NowSpeed is also a scene field, but the value loaded for it is replaced by MoveSpeed here.
void RunManager::Start() {
    runManager = this;
    NowSpeed = MoveSpeed;
}

void RunManager::FixedUpdate() {
    const float dt = Engine::Time::deltaTime();
    // At 2 units per second per second a speed of 6 is used up in 3 s; without the floor at 0 the
    // track would then scroll to the right.
    if (RunPlayer::PlayerDead) {
        NowSpeed -= kDeathSlowDown * dt;
        if (NowSpeed < 0) NowSpeed = 0;
    }
    ScrollLeft(MoveItems, NowSpeed * dt);
    InsItem();
    TimeBarRun(dt);
}

// Unlike the lane spawners it goes on after a runner death.
void RunManager::InsItem() {
    if (!StartIns || Engine::Time::time() <= time || TimeUP) return;
    time = Engine::Time::time() + InsSpaceTime;
    SpawnTrackItem(FirstTemplate(Items, "RunManager.Items"), InsPos->position(), false, MoveItems);
}

void RunManager::TimeBarRun(float dt) {
    switch (status) {
        case Status::Run:
            // With RunTime at 2.5 the bar stands at 2.5 / 5 = 0.5. The step that fills it also
            // passes the test below, so the boss enters without waiting for another step.
            if (!RunPlayer::PlayerDead && !TimeUP) {
                RunTime += dt;
                TimeBar->SetFillAmount(RunTime / kFullTime);
                if (TimeBar->fillAmount() >= 1) TimeUP = true;
            }
            if (!RunPlayer::PlayerDead && TimeUP) BossEntry();
            break;
        case Status::LastRun:
            if (Engine::Time::time() > LastTimeSet) OpenBattle();
            break;
        case Status::HitBoss:
            // LastRun leaves RunTime alone, so the countdown starts from the full bar, about 5 s.
            if (TimeBar->fillAmount() > 0) {
                RunTime -= dt;
                TimeBar->SetFillAmount(RunTime / kFullTime);
            } else {
                Engine::Log::Info("TimeUp!");
            }
            break;
        case Status::wait:
            break;
    }
}

void RunManager::BossEntry() {
    // A boss that enters at game time 5 gets 15 as its limit, and the battle opens on the first
    // step past it. The move below takes the same kBossApproach, so arrival and battle stay
    // together.
    LastTimeSet = Engine::Time::time() + kBossApproach;
    status = Status::LastRun;
    if (!Boss) throw Engine::SceneFault("RunManager.Boss has no template");
    Game::Enemy* boss = Engine::Instantiate(Boss);
    boss->transform().SetPosition(BossInsPos);
    // Its break gauge belongs to the battle HUD: shown with it, not over the time bar on the way in.
    if (boss->breakBar) boss->breakBar->gameObject().SetActive(false);
    Engine::DOMove(boss->transform(), BossTartgetPos, kBossApproach);
    Engine::Log::Info(std::string("進入 ") + Engine::EnumName(status));
    HitManager* battle = gameObject().GetComponent<HitManager>();
    if (!battle) throw Engine::SceneFault("RunManager '" + gameObject().name() + "' carries no HitManager");
    battle->enemy = boss;
    battle->SetEnemyAtkFirstTime();
}

// The battle reads the stage phase for every source of commands (keys, swipes, buttons), its enemy
// clock and the enemy's aim; the timed run opens the battle by setting it as the level end does.
void RunManager::OpenBattle() {
    status = Status::HitBoss;
    HitText->SetActive(true);
    Engine::Log::Info(std::string("進入 ") + Engine::EnumName(status));
    // Inside this class plain Status means the run's own enum, hence Game:: for the stage phase.
    RunDemoV2::status = Game::Status::HitBoss;
    RunDemoV2::runDemo->UI_Swich_HitBoss();
    if (HitManager* battle = gameObject().GetComponent<HitManager>();
        battle && battle->enemy && battle->enemy->breakBar)
        battle->enemy->breakBar->gameObject().SetActive(true);
}

// Only the run's own phase goes back to Run; the stage phase is not touched. The bar is redrawn
// from RunTime by the next TimeBarRun.
void RunManager::EnemyDead() {
    TimeUP = false;
    RunTime = 0;
    status = Status::Run;
}

// Drops the list entry only: the object is not destroyed here, and one that is not listed changes
// nothing.
void RunManager::ItemReMove(Engine::GameObject* obj) {
    std::erase_if(MoveItems,
                  [obj](const Engine::Ref<Engine::GameObject>& item) { return item.Get() == obj; });
}

}  // namespace Game
