/*
 * Remembers the driver, so that derived steps can reach it later.
 */
#include "tutorial/TutorialStep.h"

#include "tutorial/Tutorial.h"

namespace Game {

void TutorialStep::Init(Tutorial& driver) {
    tutorial = &driver;
}

}  // namespace Game
