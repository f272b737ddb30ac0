/*
 * Runs the battle in which the player answers a row of arrows. Keys, pad, swipes and buttons end
 * in Command, which adds a symbol to SaveText and has TextUpdate judge it against slot 1 of
 * arrowsDatas, the front. Right entries raise the combo and, once HitCount is reached, start an
 * attack; a wrong one drops the combo and draws enemy fire. The row then moves on through
 * MoveArrow, unless a counted arrow still has hits left. Update also runs the enemy's attack
 * timer, and a deadly hit leads through PlayerDeadSequence to Finished. Start must fill the row
 * before input is judged.
 */
#include "battle/HitManager.h"

#include "enemies/SpawnEnemyManager.h"
#include "frame/GameSettings.h"
#include "frame/MoveHelper.h"
#include "frame/PadDirection.h"
#include "frame/RunDemoBase.h"
#include "frame/SlowMotionHelper.h"
#include "frame/SoundManager.h"
#include "frame/SwipeInput.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/input/Input.h"
#include "platform/render/UiTweens.h"
#include "platform/task/Awaitables.h"
#include "platform/tween/TransformTweens.h"
#include "results/FinishData.h"
#include "runner/RunPlayer.h"

#include <algorithm>

namespace Game {

using Engine::Input;
using Engine::KeyCode;

// The quoted names, odd spellings included, are the keys handed to the visitor; a member can be
// renamed without touching its key.
void HitManager::Reflect(Engine::FieldVisitor& v) {
    v.Field("misOffsety", misOffsety);
    v.Field("slash", slash);
    v.Field("ComboText", ComboText);
    v.Field("HitCount", HitCount);
    v.Field("shake", shake);
    v.Field("HitEffect", HitEffect);
    v.Field("IncorrectCcommand", IncorrectCcommand);
    v.Field("Arrow", Arrow);
    v.Field("ArrowParent", ArrowParent);
    v.Field("arrowsDatas", arrowsDatas);
    v.Field("UI_effect", UI_effect);
    v.Field("JumpDmg", JumpDmg);
    v.Field("Bull", Bull);
    v.Field("BossHpBar", BossHpBar);
}

// Shares its index with AngleFor: 0 right, 1 up, 2 down, 3 left. r must be 0 to 3, and the strings
// must equal those the But_ methods send, since TextUpdate compares them as text.
const char* HitManager::SymbolFor(int r) {
    static const char* const symbols[] = {"⇨", "⇧", "⇩", "⇦"};
    return symbols[r];
}

// Same order as the symbols above; if the two tables differed, the arrow shown would not be the
// one judged.
float HitManager::AngleFor(int r) {
    static const float angles[] = {0, 90, -90, 180};
    return angles[r];
}

// The static pointers are set and the row is filled before InitEnemy, so whatever that call
// reaches can already use them.
void HitManager::Start() {
    hitManager = this;
    CommandRow::hitManager = this;
    InitArrows();
    SpawnEnemyManager::instance->InitEnemy();
}

void HitManager::InitArrows() {
    // Three is the least that works: slot 0 is where a spent arrow goes, slot 1 is the front, and
    // the last slot is where new arrows enter.
    if (arrowsDatas.size() < 3) throw Engine::SceneFault("HitManager.arrowsDatas needs at least 3 slots");
    // Leaves the first and last slots empty: with 7 slots it fills 1 to 5, and the first MoveArrow
    // puts an arrow in slot 6.
    for (std::size_t i = 1; i + 1 < arrowsDatas.size(); ++i) {
        ArrowsData& slot = arrowsDatas[i];
        Game::Arrow* widget = Engine::Instantiate(Arrow, &*ArrowParent);
        widget->transform().SetAnchoredPosition({slot.ArrowsPos.x, 0});
        widget->transform().SetLocalScale(slot.Size);
        slot.ArrowObj = widget;
        const int r = Engine::Random::Range(0, 4);
        widget->SetAngel(AngleFor(r));
        slot.ArrowDriect = SymbolFor(r);
    }
}

// Fills the last slot with a random arrow that starts invisible and fades to half strength. The
// state is reset to None because the slot is reused for each new arrow.
void HitManager::AddNewArrow() {
    ArrowsData& last = arrowsDatas.back();
    Game::Arrow* widget = Engine::Instantiate(Arrow, &*ArrowParent);
    widget->transform().SetAnchoredPosition({last.ArrowsPos.x, 0});
    widget->transform().SetLocalScale(last.Size);
    const int r = Engine::Random::Range(0, 4);
    Engine::Image& own = widget->OwnImage();
    own.SetColor({1, 1, 1, 0});
    Engine::DOFade(own, 0.5f, 0.5f);
    last.ArrowObj = widget;
    widget->SetAngel(AngleFor(r));
    last.ArrowDriect = SymbolFor(r);
    last.arrowState = ArrowState::None;
}

void HitManager::MoveArrow() {
    // Has to come first: the loop below also moves the last slot, which needs a widget by then.
    AddNewArrow();
    // Goes upward so that slot i-1 has already given its contents away when slot i moves in. Slot
    // 1 goes to 0, 2 becomes the new front, and so on.
    for (std::size_t i = 1; i < arrowsDatas.size(); ++i) {
        ArrowsData& slot = arrowsDatas[i];
        const ArrowsData& to = arrowsDatas[i - 1];
        Engine::Transform& widget = slot.ArrowObj->transform();
        Engine::DOAnchorPosAndScale(widget, {to.ArrowsPos.x, to.ArrowsPos.y}, to.Size, 0.5f);
        if (i == 1) Engine::Destroy(&slot.ArrowObj->gameObject());
        // New arrows wait at half strength; the one leaving slot 5 for slot 4 becomes fully
        // opaque.
        if (i == 5) Engine::DOFade(slot.ArrowObj->OwnImage(), 1.0f, 0.5f);
        arrowsDatas[i - 1].TakeContentsOf(slot);
    }
}

void HitManager::HitBurst(const ArrowsData& slot) {
    Engine::GameObject* burst = Engine::Instantiate(UI_effect, &*ArrowParent);
    burst->transform().SetPosition(slot.ArrowObj->transform().position());
    Engine::Destroy(burst, 2.0f);
}

void HitManager::SetCountLabel(const ArrowsData& slot) {
    if (Engine::Text* label = slot.ArrowObj->CountLabel()) label->SetText(std::to_string(slot.BarrageCount));
}

void HitManager::TextUpdate() {
    ArrowsData& front = arrowsDatas[1];

    // One symbol is judged at a time. SaveText is cleared on each path below, since a leftover
    // symbol would make the next entry two symbols long and therefore wrong.
    if (SaveText != front.ArrowDriect) {
        Combo = 0;
        SaveText.clear();
        // Asked while the wrong arrow is still in slot 1, so before MoveArrow. False means a plain
        // arrow, which gets the counter shot here.
        if (!MissibleAniSetVer2(false)) WrongArrowHit().Forget();
        MoveArrow();
        ComboText->SetCombo(0);
        IncorrectCcommand->Stop();
        // With reduced flashes the mistake still reads: the combo drops, the row advances, the sound.
        if (!GameSettings::ReduceShakeAndFlash()) IncorrectCcommand->Play();
        SoundManager::instance->PlaySoundEffect("ArrowMistake");
        return;
    }

    if (front.BarrageCount >= 1) {
        front.BarrageCount -= 1;
        SaveText.clear();
        m_Hitcount += 1;
        HighCombo(1);
        HitBurst(front);
        SetCountLabel(front);
        Engine::Log::Info(std::to_string(front.BarrageCount));
        // A count of 3 takes three right entries: at 2 and 1 the arrow stays in front, at 0 it is
        // released. This branch returns before the HitCount test, so its hits are weighed at the
        // next right entry on an arrow without a count.
        if (front.BarrageCount > 0) return;
        if (Engine::Text* label = front.ArrowObj->CountLabel()) label->gameObject().SetActive(false);
        MissibleAniSetVer2(true);
        MoveArrow();
        return;
    }

    SaveText.clear();
    m_Hitcount += 1;
    HighCombo(1);
    HitBurst(front);
    SoundManager::instance->PlaySoundEffect("ArrowCorrect");
    // front refers to slot 1, not to the arrow, so the state is copied before MoveArrow puts the
    // next arrow there.
    const ArrowState s = front.arrowState;
    MissibleAniSetVer2(true);
    MoveArrow();
    // A Dispear arrow clears the one behind it as well, by a second move. If that one is a Barrage
    // arrow, it stays in front and loses one from its count instead.
    if (s == ArrowState::Dispear) {
        ArrowsData& next = arrowsDatas[1];
        if (next.arrowState == ArrowState::Barrage) {
            next.BarrageCount -= 1;
            SetCountLabel(next);
        } else {
            MoveArrow();
        }
    }
    // A wrong entry leaves m_Hitcount alone: on plain arrows with HitCount 5, three right, one
    // wrong and two right still start the attack.
    if (m_Hitcount >= HitCount) {
        AtkEnemy();
        m_Hitcount = 0;
    }
}

void HitManager::HighCombo(int i) {
    if (RunPlayer::runPlayer->IsDead()) return;
    Combo += i;
    // The score grows with the combo by integer division: combo 19 adds 1, 20 adds 2 and 35 adds
    // 3.
    TotlaScore += Combo < 20 ? 1 : Combo / 10;
    RunPlayer::runPlayer->SpriteAni->Play(Combo < 26 ? "Atk1Idle" : "Atk2Idle");
    if (Combo > MostHightCombo) MostHightCombo = Combo;
    ComboText->SetCombo(Combo);
}

// A wrong entry on a tricked front is answered by a missile arcing from the enemy to the character;
// a plain front is left to the counter shot (the caller sees false).
bool HitManager::MissibleAniSetVer2(bool bossAtkFail, std::int32_t /*setMissileInDex*/) {
    const bool tricked = arrowsDatas[1].arrowState != ArrowState::None;
    if (!tricked || bossAtkFail) return tricked;
    // With no missile to launch or nobody to aim at, the answer is still true, so TextUpdate
    // starts no counter shot either.
    if (!enemy || !enemy->Missile() || !RunDemoBase::runDemo || !RunDemoBase::runDemo->Player) return true;
    Engine::GameObject* missile = Engine::Instantiate(enemy->Missile());
    if (Engine::Transform* from = enemy->MissilePoint()) missile->transform().SetPosition(from->position());
    // The callback runs when the flight ends, so it holds refs and tests both before using them.
    Engine::Ref<Engine::GameObject> flying = missile;
    Engine::Ref<HitManager> self = this;
    MoveHelper::StarMoveBezierPoiot(*missile, *RunDemoBase::runDemo->Player, 0.5f, misOffsety,
                                    [self, flying] {
                                        if (self) self->PlayerGetEnemyStraightAtk(false);
                                        if (flying) Engine::Destroy(flying.Get());
                                    })
        .Forget();
    return true;
}

Engine::Task<> HitManager::WrongArrowHit() {
    // The hit lands when the enemy's shot arrives.
    if (enemy) co_await enemy->EnemyWrongHit();
    PlayerGetEnemyStraightAtk(true);
    co_return;
}

void HitManager::SetEnemyAtkFirstTime() {
    if (!enemy) return;
    // Gives the enemy one full AtkTime before its first timed attack; EnemyAtk moves the same
    // deadline on afterwards.
    EnemyAtk_Time = Engine::Time::time() + static_cast<float>(enemy->AtkTime);
}

void HitManager::PlayerGetEnemyStraightAtk(bool normalAttack) {
    RunPlayer& player = *RunPlayer::runPlayer;
    // Several shots can be under way at once; this keeps one that lands after death from starting
    // PlayerDead again.
    if (player.M_data.Hp < 1) return;  // already dead
    if (!enemy) return;
    // A hit costs at least 1 point: ATK 12 against NowDef 5 takes 7, while ATK 3 against 5 gives
    // -2 and takes 1.
    int damage = enemy->ATK - player.M_data.NowDef;
    if (damage < 2) damage = 1;
    player.M_data.Hp -= damage;
    if (player.M_data.Hp <= 0) {
        PlayerDead();
        return;
    }
    if (normalAttack) {
        player.SpriteAni->Play("GetHit");
        player.SpawnBloodEffect();
        SoundManager::instance->PlaySoundEffect("PlayerHit1");
        return;
    }
    if (HitEffect) {
        Engine::GameObject* fx = Engine::Instantiate(HitEffect);
        fx->transform().SetPosition(player.transform().position());
        if (auto* ps = fx->GetComponent<Engine::ParticleSystem>()) ps->Play();
        Engine::Destroy(fx, 3);
    }
    SoundManager::instance->PlaySoundEffect("PlayerHit2");
    // Missiles landing close together shake the character once.
    if (playshake.IsNone()) {
        // playshake is emptied on completion because the test above looks for an empty tween; left
        // set, it would hold back later shakes.
        playshake = Engine::DOShakePosition(player.transform(), 0.3f, shake, 10, 90, false, true)
                        .SetLink(*this)
                        .OnComplete([this] { playshake = Engine::Tween(); });
    }
}

void HitManager::PlayerDead() {
    PlayerDeadSequence().Forget();
}

// The character is marked dead first, and Finished is raised only after the slow motion has been
// awaited.
Engine::Task<> HitManager::PlayerDeadSequence() {
    RunPlayer::runPlayer->SetPlayerIsDead();
    co_await SlowMotionHelper::StartSlowMotion(500, 0.15f);
    // The counters as they stand after the slow motion, not at the moment of death.
    FinishData data;
    data.EnemyDefeats = EnemyDefeats;
    data.highestCombo = MostHightCombo;
    data.totalScore = TotlaScore;
    Finished.Raise(data);
}

void HitManager::PlayerHpReduce(int Dmage) {
    PlayerData& d = RunPlayer::runPlayer->M_data;
    // Damage 12 against Def 5 takes 7, and damage 3 against 5 still takes 1.
    d.Hp -= std::max(1, Dmage - d.Def);
}

void HitManager::AtkEnemy() {
    if (RunPlayer::runPlayer->IsDead()) return;
    // The first enemy takes its place in the frame after the battle starts.
    if (enemy) enemy->EnemyCancelAttack();
    // Combo 25 is the hand-over from the normal to the strong attack: no attack at all.
    if (Combo <= 24)
        RunPlayer::runPlayer->SpriteAni->SetTrigger("Atk");
    else if (Combo >= 26)
        RunPlayer::runPlayer->SpriteAni->SetTrigger("Atk2");
}

// Returns null when there is no enemy, so a caller has to test the result before using the bullet.
Engine::GameObject* HitManager::LaunchBullet(const char* sound, float ATKPercent) {
    if (!enemy) return nullptr;  // nothing to aim at yet
    Engine::GameObject* bullet = Engine::Instantiate(Bull);
    SoundManager::instance->PlaySoundEffect(sound);
    bullet->transform().SetPosition(RunPlayer::runPlayer->transform().position() +
                                    Engine::Vector3{0, 0.65f, 0});
    Engine::Ref<Engine::GameObject> shot = bullet;
    // The bullet hits whichever enemy is current when it arrives.
    Engine::DOMove(bullet->transform(), enemy->GetHitPosition->transform().position(), 0.2f)
        .SetEase(slash)
        .SetLink(*this)
        .OnComplete([this, shot, ATKPercent] {
            if (shot) Engine::Destroy(shot.Get());
            if (enemy) enemy->GetHit(ATKPercent);
        });
    return bullet;
}

void HitManager::Atk1() {
    LaunchBullet("bull1", 1.0f);
}

// Fires three bullets with a pause after each. Their shares of 0.4166 add up to about 1.25,
// against 1.0 for the single bullet of Atk1.
Engine::Task<> HitManager::Atk2() {
    for (int i = 0; i < 3; ++i) {
        if (Engine::GameObject* bullet = LaunchBullet("bull2", 0.4166f))
            Engine::Destroy(bullet, 3);  // in case it never arrives
        co_await Engine::Delay(100);
    }
}

void HitManager::SetBossHp(float x) {
    BossHpBar->SetHpBarMoveTo(x);
}

// Game time, so slow motion stretches the clock; re-armed from the moment it fires.
void HitManager::EnemyAtk() {
    if (!enemy) return;
    const float now = Engine::Time::time();
    // With AtkTime 4, an attack that fires at 10.2 sets the next deadline to 14.2, so a long frame
    // brings one attack and not several.
    if (now > EnemyAtk_Time) {
        EnemyAtk_Time = now + static_cast<float>(enemy->AtkTime);
        enemy->EnemyHit();
    }
}

// The symbol is judged at once, inside this call, so the row may already have moved when it
// returns.
void HitManager::Command(const char* symbol) {
    SaveText += symbol;
    TextUpdate();
}

void HitManager::But_UP() {
    Command("⇧");
}
void HitManager::But_Left() {
    Command("⇦");
}
void HitManager::But_Down() {
    Command("⇩");
}
void HitManager::But_Right() {
    Command("⇨");
}

void HitManager::ButtonInput(const std::string& str) {
    // The buttons act in the battle phase, like every other source of commands.
    if (RunDemoBase::status != Status::HitBoss) return;
    if (str == "up")
        But_UP();
    else if (str == "left")
        But_Left();
    else if (str == "down")
        But_Down();
    else if (str == "right")
        But_Right();
}

void HitManager::Update() {
    if (RunDemoBase::status != Status::HitBoss) return;
    PCInput();
    EnemyAtk();
    MoustInput();
    MobileInput();
}

// Keys pressed in the same frame are judged one after another: with W and D together, D meets the
// arrow that W has brought to the front.
void HitManager::PCInput() {
    if (Input::GetKeyDown(KeyCode::W)) But_UP();
    if (Input::GetKeyDown(KeyCode::A)) But_Left();
    if (Input::GetKeyDown(KeyCode::S)) But_Down();
    if (Input::GetKeyDown(KeyCode::D)) But_Right();
    Enter(pad_.Read());
}

void HitManager::Classify(Engine::Vector2 d) {
    Enter(SwipeInput::Read(d));
}

// Shared by the pad and by swipes. A tap or diagonal is dropped without reaching Command, so it
// does not count as a wrong entry and the combo stands.
void HitManager::Enter(SwipeRead read) {
    switch (read) {
        case SwipeRead::Right:
            return But_Right();
        case SwipeRead::Left:
            return But_Left();
        case SwipeRead::Up:
            return But_UP();
        case SwipeRead::Down:
            return But_Down();
        case SwipeRead::Tap:
        case SwipeRead::Diagonal:
            return;
    }
}

// Classify gets end minus start: a drag from (100, 50) to (300, 60) is passed on as (200, 10).
// MobileInput uses the same two position members.
void HitManager::MoustInput() {
    if (SwipeInput::MouseSwipeEnded(StarPos, EndPos)) Classify(EndPos - StarPos);
}

void HitManager::MobileInput() {
    if (SwipeInput::TouchSwipeEnded(StarPos, EndPos)) Classify(EndPos - StarPos);
}

}  // namespace Game
