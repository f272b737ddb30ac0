/*
 * Shows the run's progress from the horizontal distance between the character and the level end,
 * and the item count from RunDemoBase. Start measures the full distance once, and every later
 * frame is scaled by it. The distance bar, its marker and the item label refresh each frame, while
 * the item bar's fill waits for a call to SetItemBar.
 */
#include "runner/UI_InRunningManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/RunDemoBase.h"
#include "platform/data/FieldVisitor.h"
#include "runner/RunPlayer.h"

namespace Game {

void UI_InRunningManager::Reflect(Engine::FieldVisitor& v) {
    v.Field("ItemBar", ItemBar);
    v.Field("RunningBar", RunningBar);
    v.Field("LvEnd", LvEnd);
    v.Field("UI_PlayerProgress", UI_PlayerProgress);
    v.Field("ItemText", ItemText);
}

float UI_InRunningManager::CharacterDistance() const {
    return std::abs(LvEnd->position().x - RunPlayer::runPlayer->transform().position().x);
}

void UI_InRunningManager::Start() {
    inRunningManager = this;
    MaxDis_ = CharacterDistance();
    UpdateLabels();
}

void UI_InRunningManager::Update() {
    UpDateDistens();
    UpdateLabels();
}

void UI_InRunningManager::UpDateDistens() {
    NowDis = CharacterDistance();
    // Starting 200 units away and now 50 away, p is (200 - 50) / 200 = 0.75, which puts the marker
    // at 513.75.
    const float p = (MaxDis_ - NowDis) / MaxDis_;
    RunningBar->SetFillAmount(p);
    UI_PlayerProgress->SetAnchoredPosition({p * kMarkerTravel, 0});
}

void UI_InRunningManager::SetItemBar() {
    ItemBar->SetFillAmount(RunDemoBase::runDemo->GetItem / RunDemoBase::runDemo->MaxItem);
    UpdateLabels();
}

void UI_InRunningManager::UpdateLabels() {
    if (Engine::Text* items = ItemText.Get())
        if (RunDemoBase* demo = RunDemoBase::runDemo.Get())
            items->SetText(std::to_string(static_cast<int>(demo->GetItem)) + " / " +
                           std::to_string(static_cast<int>(demo->MaxItem)));
}

}  // namespace Game
