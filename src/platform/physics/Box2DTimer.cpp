// Box2D's profile timer, made free. The packaged library reads the wall clock about 120 times a step
// (each island, each time-of-impact query) only to fill b2World::GetProfile(), which nothing here
// reads: that was a tenth of a battle frame. Its calls to these three go through the PLT, so these
// definitions take their place; Box2D's own build does the same where it knows no clock. Nothing
// Box2D computes depends on them. The desktop build forces this file in (CMakeLists.txt).
#include <box2d/b2_timer.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

b2Timer::b2Timer() {}

void b2Timer::Reset() {}

float b2Timer::GetMilliseconds() const {
    return 0.0f;
}

#endif
