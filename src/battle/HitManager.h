#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "battle/BossHpBar.h"
#include "battle/ComboText.h"
#include "enemies/CommandRow.h"
#include "enemies/Enemy.h"
#include "frame/Arrow.h"
#include "frame/ArrowsData.h"
#include "frame/PadDirection.h"
#include "platform/anim/Animation.h"
#include "platform/core/AnimationCurve.h"
#include "platform/core/Component.h"
#include "platform/core/StaticReset.h"
#include "platform/data/FieldVisitor.h"
#include "platform/data/Prefab.h"
#include "platform/event/Event.h"
#include "platform/task/Task.h"
#include "platform/tween/Tween.h"
#include "results/FinishData.h"

namespace Game {

// The battle controller: the command row, the judgement of each entered direction, the combo and
// score counters, and the direction input. The row, HitCount, JumpDmg, enemy and EnemyDefeats are
// declared on CommandRow, the side of the battle that the enemies see.
class HitManager : public CommandRow {
    AR_COMPONENT(HitManager)
  public:
    static inline Engine::Ref<HitManager> hitManager{"HitManager.hitManager"};
    static inline std::int32_t Combo = 0;
    static inline std::int32_t MostHightCombo = 0;
    static inline std::int32_t TotlaScore = 0;
    static inline float EnemyAtk_Time = 0;
    // Raised when the character's death has played out, with the counters as they stand then; the
    // stage controller brings the results panel up on it.
    static inline Engine::Event<const FinishData&> Finished;
    static inline Engine::StaticReset resetBattle{Engine::ResetScope::Process, [] {
                                                      hitManager.Reset();
                                                      Finished.Clear();
                                                  }};
    static inline Engine::StaticReset resetCounters{Engine::ResetScope::Play, [] {
                                                        Combo = MostHightCombo = TotlaScore = 0;
                                                        EnemyAtk_Time = 0;
                                                    }};

    Engine::Ref<Game::ComboText> ComboText;
    float shake = 0;
    Engine::Prefab<Engine::GameObject> HitEffect;
    Engine::Ref<Engine::Animation> IncorrectCcommand;
    Engine::Prefab<Game::Arrow> Arrow;
    Engine::Ref<Engine::Transform> ArrowParent;
    Engine::Prefab<Engine::GameObject> UI_effect;
    Engine::Prefab<Engine::GameObject> Bull;
    Engine::Ref<Game::BossHpBar> BossHpBar;

    void Reflect(Engine::FieldVisitor& v) override;

    // The four direction commands: append the symbol and judge it.
    void But_UP();
    void But_Left();
    void But_Down();
    void But_Right();
    // Entry for the on-screen buttons: "up", "left", "down" or "right".
    void ButtonInput(const std::string& str);

    void TextUpdate();
    void HighCombo(int i);
    void MoveArrow();
    void AddNewArrow();
    void InitArrows();

    // The enemy's answers to a wrong entry and the character's attack.
    bool MissibleAniSetVer2(bool bossAtkFail, std::int32_t setMissileInDex = 0);
    Engine::Task<> WrongArrowHit() override;
    void AtkEnemy();
    // The enemy's attack clock, stepped every battle frame.
    void EnemyAtk();
    // Arms the clock one AtkTime ahead, for a battle that must not open with a trick.
    void SetEnemyAtkFirstTime();
    // One enemy hit on the character: a straight shot (true) or a missile (false).
    void PlayerGetEnemyStraightAtk(bool normalAttack);
    // The end of the battle: starts the death sequence and returns at once.
    void PlayerDead();
    static void PlayerHpReduce(int Dmage);
    // Called from the character's attack clips: one bullet, or three quick ones.
    void Atk1();
    Engine::Task<> Atk2();
    void Atk2Event() { Atk2().Forget(); }
    void SetBossHp(float x) override;

    std::int32_t HitCountSinceAttack() const { return m_Hitcount; }
    // Symbol and widget rotation for a draw r in 0..3.
    static const char* SymbolFor(int r);
    static float AngleFor(int r);

  protected:
    void Start() override;
    void Update() override;

  private:
    void Enter(SwipeRead read);
    PadDirection pad_;  // the d-pad and flicks of the left stick
    void Command(const char* symbol);
    void PCInput();
    void MoustInput();
    void MobileInput();
    void Classify(Engine::Vector2 d);
    void HitBurst(const ArrowsData& slot);
    void SetCountLabel(const ArrowsData& slot);
    Engine::GameObject* LaunchBullet(const char* sound, float ATKPercent);
    Engine::Task<> PlayerDeadSequence();

    float misOffsety = 0;
    Engine::AnimationCurve slash;
    std::string SaveText;
    Engine::Vector2 StarPos;
    Engine::Vector2 EndPos;
    std::int32_t m_Hitcount = 0;
    Engine::Tween playshake;
};

}  // namespace Game
