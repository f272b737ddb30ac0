#include "battle/ComboText.h"

#include <string>

namespace Game {

// The pop clip on a non-zero value comes with the clip player.
void ComboText::SetCombo(int value) { m_ComboLabel->SetText(std::to_string(value)); }

}  // namespace Game
