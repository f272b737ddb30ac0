#include "stage/RunDemoV2.h"

#include <algorithm>

#include "battle/HitManager.h"
#include "enemies/Enemy.h"
#include "frame/TagName.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "results/InFinish.h"
#include "runner/RunPlayer.h"

namespace Game {

namespace {
Engine::Transform& MainCamera() {
    Engine::Camera* cam = Engine::Camera::Main();
    if (!cam) throw Engine::SceneFault("the stage has no active camera");
    return cam->transform();
}
}  // namespace

void RunDemoV2::Reflect(Engine::FieldVisitor& v) {
    v.Field("MoveSpeed", MoveSpeed);
    v.Field("Player", Player);
    v.Field("CameraMoveSpeed", CameraMoveSpeed);
    v.Field("UI_InRunnig", UI_InRunnig);
    v.Field("UI_HitBoss", UI_HitBoss);
    v.Field("UI_Finish", UI_Finish);
}

void RunDemoV2::Start() {
    runDemo = this;
    RunDemoBase::runDemo = this;
    // A listener whose controller is gone is dropped by the event, so a reloaded stage listens once.
    HitManager::Finished.Add(*this, &RunDemoV2::UISwichUI_Finish);
    NowSpeed = MoveSpeed;
    Engine::Transform& cam = MainCamera();
    CamaraPos = Player->transform().position() - cam.position();
    Y_lock = cam.position().y;
    LevelSetting();
    RunPlayer::RunnerDeathSettled.Add(*this, &RunDemoV2::RunnerDeathEnd);
    // A stage that starts in the battle (development runs) stands the character where the walk from
    // the level end leaves it, with the camera settled on it, and shows the battle HUD at once.
    if (status == Status::HitBoss) {
        if (RunPlayer* runner = Player->GetComponent<RunPlayer>(); runner && runner->moveTargetPos)
            Player->transform().SetPosition(runner->moveTargetPos->position());
        const Engine::Vector3 p = Player->transform().position();
        cam.SetPosition({p.x - CamaraPos.x, Y_lock, p.z - CamaraPos.z});
        UI_Swich_HitBoss();
    }
}

void RunDemoV2::RunnerDeathEnd() {
    FinishData data;
    data.EnemyDefeats = HitManager::EnemyDefeats;
    data.highestCombo = HitManager::MostHightCombo;
    data.totalScore = HitManager::TotlaScore;
    UISwichUI_Finish(data);
}

void RunDemoV2::LevelSetting() {
    Engine::GameObject* sceneObject = Engine::GameObject::Find("SceneObject");
    MaxItem = 0;
    GetItem = 0;
    if (!sceneObject) return;
    for (TagName* label : sceneObject->GetComponentsInChildren<TagName>(false))
        if (label->m_TagName == "Item1") MaxItem += 1;
}

void RunDemoV2::FixedUpdate() {
    Engine::Transform& player = Player->transform();
    if (!RunPlayer::PlayerDead && status == Status::Run) {
        Engine::Vector3 p = player.position();
        p.x += NowSpeed * Engine::Time::deltaTime();
        player.SetPosition(p);
    }

    Engine::Transform& cam = MainCamera();
    const Engine::Vector3 c = cam.position();
    const Engine::Vector3 target{player.position().x - CamaraPos.x, Y_lock,
                                 player.position().z - CamaraPos.z};
    const float t = std::clamp(CameraMoveSpeed, 0.0f, 1.0f);
    cam.SetPosition(c + (target - c) * t);
}

void RunDemoV2::UI_Swich_HitBoss() {
    UI_InRunnig->SetActive(false);
    UI_HitBoss->SetActive(true);
    UI_Finish->gameObject().SetActive(false);
}

void RunDemoV2::UISwichUI_Finish(const FinishData& finishData) {
    UI_InRunnig->SetActive(false);
    UI_HitBoss->SetActive(false);
    // The enemy's break gauge is part of the battle HUD, though the enemy carries it.
    if (CommandRow* row = CommandRow::hitManager.Get(); row && row->enemy && row->enemy->breakBar)
        row->enemy->breakBar->gameObject().SetActive(false);
    UI_Finish->gameObject().SetActive(true);
    UI_Finish->Activity(finishData);
}

}  // namespace Game
