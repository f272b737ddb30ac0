#include "battle/HitManager.h"

#include "enemies/SpawnEnemyManager.h"
#include "frame/RunDemoV2.h"
#include "frame/SoundManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/task/Awaitables.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/UiTweens.h"
#include "runner/RunPlayer.h"

namespace Game {

using Engine::Input;
using Engine::KeyCode;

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

const char* HitManager::SymbolFor(int r) {
    static const char* const symbols[] = {"⇨", "⇧", "⇩", "⇦"};
    return symbols[r];
}

float HitManager::AngleFor(int r) {
    static const float angles[] = {0, 90, -90, 180};
    return angles[r];
}

void HitManager::Start() {
    hitManager = this;
    InitArrows();
    SpawnEnemyManager::instance->InitEnemy();
}

void HitManager::InitArrows() {
    if (arrowsDatas.size() < 3) throw Engine::SceneFault("HitManager.arrowsDatas needs at least 3 slots");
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
    AddNewArrow();
    for (std::size_t i = 1; i < arrowsDatas.size(); ++i) {
        ArrowsData& slot = arrowsDatas[i];
        const ArrowsData& to = arrowsDatas[i - 1];
        Engine::Transform& widget = slot.ArrowObj->transform();
        Engine::DOAnchorPos(widget, {to.ArrowsPos.x, to.ArrowsPos.y}, 0.5f);
        Engine::DOScale(widget, to.Size, 0.5f);
        if (i == 1) Engine::Destroy(&slot.ArrowObj->gameObject());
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

    if (SaveText != front.ArrowDriect) {
        Combo = 0;
        SaveText.clear();
        if (!MissibleAniSetVer2(false)) WrongArrowHit().Forget();
        MoveArrow();
        ComboText->SetCombo(0);
        IncorrectCcommand->Stop();
        IncorrectCcommand->Play();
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
    const ArrowState s = front.arrowState;
    MissibleAniSetVer2(true);
    MoveArrow();
    if (s == ArrowState::Dispear) {
        ArrowsData& next = arrowsDatas[1];
        if (next.arrowState == ArrowState::Barrage) {
            next.BarrageCount -= 1;
            SetCountLabel(next);
        } else {
            MoveArrow();
        }
    }
    if (m_Hitcount >= HitCount) {
        AtkEnemy();
        m_Hitcount = 0;
    }
}

void HitManager::HighCombo(int i) {
    if (RunPlayer::runPlayer->IsDead()) return;
    Combo += i;
    TotlaScore += Combo < 20 ? 1 : Combo / 10;
    RunPlayer::runPlayer->SpriteAni->Play(Combo < 26 ? "Atk1Idle" : "Atk2Idle");
    if (Combo > MostHightCombo) MostHightCombo = Combo;
    ComboText->SetCombo(Combo);
}

// A wrong entry on a tricked front is answered by a missile; the missile flight itself comes with the
// enemy's attacks, so for now only the answer is given.
bool HitManager::MissibleAniSetVer2(bool bossAtkFail) {
    if (bossAtkFail) return false;
    return arrowsDatas[1].arrowState != ArrowState::None;
}

// The enemy's counter shot after a wrong entry comes with the enemy's attacks.
Engine::Task<> HitManager::WrongArrowHit() { co_return; }

void HitManager::AtkEnemy() {
    if (RunPlayer::runPlayer->IsDead()) return;
    // The first enemy takes its place in the frame after the battle starts.
    if (enemy) enemy->EnemyCancelAttack();
    // Combo 25 is the hand-over from the normal to the strong attack: no attack at all.
    if (Combo <= 24) RunPlayer::runPlayer->SpriteAni->SetTrigger("Atk");
    else if (Combo >= 26) RunPlayer::runPlayer->SpriteAni->SetTrigger("Atk2");
}

Engine::GameObject* HitManager::LaunchBullet(const char* sound, float ATKPercent) {
    if (!enemy) return nullptr;  // nothing to aim at yet
    Engine::GameObject* bullet = Engine::Instantiate(Bull);
    SoundManager::instance->PlaySoundEffect(sound);
    bullet->transform().SetPosition(RunPlayer::runPlayer->transform().position() + Engine::Vector3{0, 0.65f, 0});
    Engine::Ref<Engine::GameObject> shot = bullet;
    // The bullet hits whichever enemy is current when it arrives.
    Engine::DOMove(bullet->transform(), enemy->GetHitPosition->transform().position(), 0.2f)
        .SetEase(slash)
        .OnComplete([this, shot, ATKPercent] {
            if (shot) Engine::Destroy(shot.Get());
            if (enemy) enemy->GetHit(ATKPercent);
        });
    return bullet;
}

void HitManager::Atk1() { LaunchBullet("bull1", 1.0f); }

Engine::Task<> HitManager::Atk2() {
    for (int i = 0; i < 3; ++i) {
        if (Engine::GameObject* bullet = LaunchBullet("bull2", 0.4166f))
            Engine::Destroy(bullet, 3);  // in case it never arrives
        co_await Engine::Delay(100);
    }
}

void HitManager::SetBossHp(float x) { BossHpBar->SetHpBarMoveTo(x); }

// The enemy's attack clock comes with the enemy's attacks.
void HitManager::EnemyAtk() {}

void HitManager::Command(const char* symbol) {
    SaveText += symbol;
    TextUpdate();
}

void HitManager::But_UP() { Command("⇧"); }
void HitManager::But_Left() { Command("⇦"); }
void HitManager::But_Down() { Command("⇩"); }
void HitManager::But_Right() { Command("⇨"); }

void HitManager::ButtonInput(const std::string& str) {
    // The buttons act in the battle phase, like every other source of commands.
    if (RunDemoV2::status != Status::HitBoss) return;
    if (str == "up") But_UP();
    else if (str == "left") But_Left();
    else if (str == "down") But_Down();
    else if (str == "right") But_Right();
}

void HitManager::Update() {
    if (RunDemoV2::status != Status::HitBoss) return;
    PCInput();
    EnemyAtk();
    MoustInput();
    MobileInput();
}

void HitManager::PCInput() {
    if (Input::GetKeyDown(KeyCode::W)) But_UP();
    if (Input::GetKeyDown(KeyCode::A)) But_Left();
    if (Input::GetKeyDown(KeyCode::S)) But_Down();
    if (Input::GetKeyDown(KeyCode::D)) But_Right();
}

void HitManager::Classify(Engine::Vector2 d) {
    const float ax = std::abs(d.x), ay = std::abs(d.y);
    if (ax > ay) {
        if (d.x > 0) But_Right();
        else if (d.x < 0) But_Left();
    } else if (ax < ay) {
        if (d.y > 0) But_UP();
        else if (d.y < 0) But_Down();
    }
}

// The mouse swipe works on the desktop build, this game's development host.
void HitManager::MoustInput() {
    if (Input::platform() != Engine::PlatformKind::Desktop) return;
    if (Input::GetMouseButtonDown(0)) StarPos = Input::mousePosition();
    if (Input::GetMouseButtonUp(0)) {
        EndPos = Input::mousePosition();
        Classify(EndPos - StarPos);
    }
}

void HitManager::MobileInput() {
    if (Input::touchCount() != 1) return;
    const Engine::Touch touch = Input::GetTouch(0);
    if (touch.phase == Engine::TouchPhase::Began) StarPos = touch.position;
    if (touch.phase == Engine::TouchPhase::Ended) {
        EndPos = touch.position;
        Classify(EndPos - StarPos);
    }
}

}  // namespace Game
