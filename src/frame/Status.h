#pragma once
#include "platform/data/FieldVisitor.h"

namespace Game {

// The stage phase every subsystem consults.
enum class Status : int { Tutorial = 0, Run = 1, LastRun = 2, HitBoss = 3, wait = 4 };

}  // namespace Game

AR_ENUM_NAMES(Game::Status, "Tutorial", "Run", "LastRun", "HitBoss", "wait");
