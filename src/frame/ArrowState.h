#pragma once
#include "platform/data/FieldVisitor.h"

namespace Game {

// The trick an enemy played on a slot of the row.
enum class ArrowState : int { None = 0, Reverse = 1, Barrage = 2, Dispear = 3, Swap = 4 };

}  // namespace Game

AR_ENUM_NAMES(Game::ArrowState, "None", "Reverse", "Barrage", "Dispear", "Swap");
