/*
 * Writes the combo value into the label, restarting the animation from a stop when it is nonzero.
 */
#include "battle/ComboText.h"

#include <string>

namespace Game {

void ComboText::SetCombo(int value) {
    if (value != 0) {
        if (m_Animation->IsPlaying()) m_Animation->Stop();
        m_Animation->Play();
    }
    m_ComboLabel->SetText(std::to_string(value));
}

}  // namespace Game
