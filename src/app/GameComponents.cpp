/*
 * Fills the process-wide component registry with the engine's and the game's component types, and
 * with the methods that can be reached by a string name. The GameHost constructor calls it before
 * anything else, so the types are known by the time Boot loads the first scene. Engine groups such
 * as rendering, audio and physics add their own types through helper functions, and the rest are
 * listed here one by one. A chained Method call binds a name to a member function of the component
 * registered just before it.
 */
#include "app/GameHost.h"
#include "battle/BossHpBar.h"
#include "battle/BurstFade.h"
#include "battle/ComboText.h"
#include "battle/EnemyAtk_Bar.h"
#include "battle/HeroHpBar.h"
#include "battle/HitManager.h"
#include "battle/StackedLabel.h"
#include "battle/TrickLegend.h"
#include "battle/WorldLabel.h"
#include "enemies/Aim.h"
#include "enemies/AnimationEvent.h"
#include "enemies/BreakBar.h"
#include "enemies/Enemy.h"
#include "enemies/SmallFish.h"
#include "enemies/SpawnEnemyManager.h"
#include "enemies/SpriteGroup.h"
#include "frame/Arrow.h"
#include "frame/GameInit.h"
#include "frame/Init.h"
#include "frame/MessageUI.h"
#include "frame/MoveHelper.h"
#include "frame/SoundManager.h"
#include "frame/TagName.h"
#include "frame/TakeScreenshot.h"
#include "frame/TransitionUI.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/audio/RegisterAudioComponents.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/RegisterPhysicsComponents.h"
#include "platform/render/RegisterRenderComponents.h"
#include "results/InFinish.h"
#include "results/LeaderBoardManager.h"
#include "results/LeaderBoardUI.h"
#include "results/LeaderItem.h"
#include "results/SetNameDialog.h"
#include "runner/DialogGroup.h"
#include "runner/RunPlayer.h"
#include "runner/UI_InRunningManager.h"
#include "runner/UPDownMove.h"
#include "stage/BackgroundsManager.h"
#include "stage/BlockManager.h"
#include "stage/RunDemoV2.h"
#include "stage/RunManager.h"
#include "stage/SkillManager.h"
#include "tutorial/SimpleLifeTimeScope.h"
#include "tutorial/SwipeCheck.h"
#include "tutorial/Tutorial.h"
#include "tutorial/TutorialStep1.h"
#include "tutorial/TutorialStep2.h"
#include "tutorial/TutorialStep3.h"
#include "tutorial/TutorialStep4.h"

#include "frame/MusicPlayer.h"
#include "platform/core/UnpausedGroup.h"
#include "platform/render/SafeArea.h"
#include "stage/PauseMenu.h"
#include "tutorial/PadPrompt.h"

namespace Game {

// Runs in full only on the first call. A second GameHost in the same process returns early from
// here, although its ResetProcessState call still runs, so registrations have to stay independent
// of any one host or World.
void RegisterGameComponents() {
    // The component registry is filled once per process and never changes after: nothing to reset.
    static bool done = false;
    if (done) return;
    // Raised before the registrations start, so a call made while they are still running would
    // return at once instead of registering twice.
    done = true;
    auto& r = Engine::ComponentRegistry::Instance();
    // Every helper gets the same registry reference, so engine and game types end up in one place.
    Engine::RegisterRenderComponents(r);
    Engine::RegisterAudioComponents(r);
    r.Register<Engine::Animator>();
    Engine::RegisterPhysicsComponents(r);
    r.Register<Engine::ParticleSystem>();

    r.Register<GameInit>();
    r.Register<Init>();
    r.Register<RunDemoV2>();
    // The string and the member pointer are separate. Renaming the C++ method changes only the
    // pointer, while editing the string changes the name the method is registered under, and
    // whatever refers to it by that name must change too.
    r.Register<RunManager>().Method("EnemyDead", &RunManager::EnemyDead);
    r.Register<BlockManager>();
    r.Register<SkillManager>();
    r.Register<BackgroundsManager>();
    r.Register<UPDownMove>();
    r.Register<TagName>().Method("PlaySoundEffect", &TagName::PlaySoundEffect);
    r.Register<TransitionUI>();
    r.Register<SoundManager>().Method("PlaySoundEffect", &SoundManager::PlaySoundEffect);
    // Atk2 is bound to Atk2Event, so the registered name and the C++ name differ here. The other
    // HitManager entries use the method's own name.
    r.Register<HitManager>()
        .Method("ButtonInput", &HitManager::ButtonInput)
        .Method("But_UP", &HitManager::But_UP)
        .Method("But_Left", &HitManager::But_Left)
        .Method("But_Down", &HitManager::But_Down)
        .Method("But_Right", &HitManager::But_Right)
        .Method("Atk1", &HitManager::Atk1)
        .Method("Atk2", &HitManager::Atk2Event);
    r.Register<Arrow>();
    r.Register<ComboText>();
    r.Register<BurstFade>();
    r.Register<RunPlayer>();
    r.Register<UI_InRunningManager>();
    // SetState leads to SetStateByName, the only other entry in this list whose name differs from
    // its method.
    r.Register<DialogGroup>().Method("SetState", &DialogGroup::SetStateByName);
    r.Register<InFinish>();
    r.Register<Engine::Animation>();
    r.Register<MoveHelper>();
    r.Register<MessageUI>()
        .Method("SpawnMessage", &MessageUI::SpawnMessage)
        .Method("TestMessage", &MessageUI::TestMessage);
    r.Register<TakeScreenshot>();
    r.Register<LeaderBoardManager>();
    r.Register<LeaderBoardUI>().Method("SetActivity", &LeaderBoardUI::SetActivity);
    r.Register<LeaderItem>();
    r.Register<SetNameDialog>().Method("OnConfirm", &SetNameDialog::OnConfirm);
    r.Register<BossHpBar>().Method("Test", &BossHpBar::Test);
    r.Register<EnemyAtk_Bar>();
    r.Register<WorldLabel>();
    r.Register<StackedLabel>();
    r.Register<HeroHpBar>();
    r.Register<TrickLegend>();
    r.Register<BreakBar>();
    r.Register<SpriteGroup>();
    r.Register<Aim>();
    r.Register<Enemy>();
    r.Register<SmallFish>();
    r.Register<SpawnEnemyManager>();
    r.Register<AnimationEvent>()
        .Method("AnimationEventOnAtk1", &AnimationEvent::AnimationEventOnAtk1)
        .Method("AnimationEventOnAtk2", &AnimationEvent::AnimationEventOnAtk2);
    r.Register<SimpleLifeTimeScope>();
    // HitManager registers these same four But_ names, so a name identifies a method only together
    // with its component type.
    r.Register<Tutorial>()
        .Method("But_Left", &Tutorial::But_Left)
        .Method("But_Right", &Tutorial::But_Right)
        .Method("But_UP", &Tutorial::But_UP)
        .Method("But_Down", &Tutorial::But_Down);
    r.Register<TutorialStep1>();
    r.Register<TutorialStep2>();
    r.Register<TutorialStep3>();
    r.Register<TutorialStep4>();
    r.Register<SwipeCheck>();
    r.Register<Engine::UnpausedGroup>();
    r.Register<Engine::SafeArea>();
    r.Register<MusicPlayer>();
    r.Register<PadPrompt>();
    // Declaring a method in PauseMenu does not register it. A new menu action that is to be
    // reached by name needs its own entry in this chain.
    r.Register<PauseMenu>()
        .Method("Pause", &PauseMenu::Pause)
        .Method("Resume", &PauseMenu::Resume)
        .Method("ShowMenu", &PauseMenu::ShowMenu)
        .Method("ShowHowToPlay", &PauseMenu::ShowHowToPlay)
        .Method("ShowSettings", &PauseMenu::ShowSettings)
        .Method("NextPage", &PauseMenu::NextPage)
        .Method("PreviousPage", &PauseMenu::PreviousPage)
        .Method("Quit", &PauseMenu::Quit)
        .Method("MusicUp", &PauseMenu::MusicUp)
        .Method("MusicDown", &PauseMenu::MusicDown)
        .Method("EffectsUp", &PauseMenu::EffectsUp)
        .Method("EffectsDown", &PauseMenu::EffectsDown)
        .Method("ToggleReduceShakeAndFlash", &PauseMenu::ToggleReduceShakeAndFlash)
        .Method("ToggleFullScreen", &PauseMenu::ToggleFullScreen)
        .Method("ToggleSwipeCheck", &PauseMenu::ToggleSwipeCheck)
        .Method("ReplayTutorial", &PauseMenu::ReplayTutorial);
}

}  // namespace Game
