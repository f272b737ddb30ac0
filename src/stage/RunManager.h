#pragma once
#include <vector>

#include "enemies/Enemy.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/StaticReset.h"
#include "platform/data/FieldVisitor.h"
#include "platform/data/Prefab.h"
#include "platform/render/Image.h"
#include "stage/TrackItems.h"

namespace Game {

// The timed run: the common scroll speed of the track, its own item spawner, the time bar that
// brings the boss in when it is full, and the run's own phase. The battle controller on the same
// object gets the boss as its enemy.
class RunManager : public Engine::Component {
    AR_COMPONENT(RunManager)
  public:
    // The timed run's own phase; the stage phase (Status) is a different value.
    enum class Status : int { Run = 0, LastRun = 1, HitBoss = 2, wait = 3 };

    static constexpr float kFullTime = 5;       // seconds of running that fill the bar
    static constexpr float kBossApproach = 10;  // seconds from the boss entry to the battle
    static constexpr float kDeathSlowDown = 2;  // units per second per second after a runner death

    static inline Engine::Ref<RunManager> runManager{"RunManager.runManager"};
    static inline float RunTime = 0;
    static inline Status status = Status::Run;
    static inline bool TimeUP = false;

  private:
    // Game time at which LastRun turns into HitBoss.
    static inline float LastTimeSet = 0;

  public:
    static inline Engine::StaticReset resetController{Engine::ResetScope::Process,
                                                      [] { runManager.Reset(); }};
    // A new play starts the timed run afresh: a TimeUP carried over would leave it with no spawns
    // and no boss.
    static inline Engine::StaticReset resetRun{Engine::ResetScope::Play, [] {
                                                   RunTime = 0;
                                                   status = Status::Run;
                                                   TimeUP = false;
                                                   LastTimeSet = 0;
                                               }};

    Engine::Ref<Engine::Transform> InsPos;
    std::vector<Engine::Prefab<Engine::GameObject>> Items;
    bool StartIns = false;
    float InsSpaceTime = 0;
    float MoveSpeed = 0;
    float NowSpeed = 0;
    Engine::Ref<Engine::Image> TimeBar;
    Engine::Prefab<Game::Enemy> Boss;
    Engine::Vector3 BossInsPos;
    Engine::Vector3 BossTartgetPos;
    Engine::Ref<Engine::GameObject> HitText;

    void Reflect(Engine::FieldVisitor& v) override;

    // Starts the next cycle of the run: spawners resume, the bar fills again from 0.
    void EnemyDead();
    // Stops moving `obj`.
    void ItemReMove(Engine::GameObject* obj);

    const TrackItemList& MoveItemList() const { return MoveItems; }
    static float LastTime() { return LastTimeSet; }

  protected:
    void Start() override;
    void FixedUpdate() override;

  private:
    void InsItem();
    void TimeBarRun(float dt);
    void BossEntry();
    void OpenBattle();

    float time = 0;
    TrackItemList MoveItems;
};

}  // namespace Game

AR_ENUM_NAMES(Game::RunManager::Status, "Run", "LastRun", "HitBoss", "wait");
