/*
 * Steers the runner by pressing and releasing Space so that it follows a planned height. LoadPlan
 * checks the points, TargetAt interpolates between them, and BeforeFrame compares the height there
 * with where the player is heading. Seeded random lapses can override that choice for a few
 * frames. The last key state sent is remembered, so input is queued only when it changes.
 */
#include "app/RunnerPilot.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "runner/RunPlayer.h"
#include "stage/RunDemoV2.h"

namespace Game {

namespace {
// How far ahead the pilot looks (world units), and how much of its vertical speed it counts on.
constexpr float kLookAhead = 0.6f;
constexpr float kSpeedLead = 0.2f;
// At skill 0 a lapse begins about twice a second; each lasts 0.1 to 0.4 s.
constexpr double kLapsesPerFrameAtZero = 2.0 / 60.0;
constexpr int kShortestLapse = 6, kLongestLapse = 24;
}  // namespace

RunnerPilot::RunnerPilot(std::vector<Engine::Vector2> plan, double skill, std::uint64_t seed)
    : plan_(std::move(plan)), skill_(skill), random_(seed ^ 0xC2B2AE3D27D4EB4Full) {}

std::vector<Engine::Vector2> RunnerPilot::LoadPlan(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file + ": cannot read the flight plan");
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file + ": not JSON: " + e.what());
    }
    if (!doc.is_object() || !doc.contains("plan") || !doc["plan"].is_array() || doc["plan"].empty())
        throw std::runtime_error(file + ": expected {\"plan\": [[x, y], ...]}");
    std::vector<Engine::Vector2> plan;
    for (std::size_t i = 0; i < doc["plan"].size(); ++i) {
        const auto& p = doc["plan"][i];
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
            throw std::runtime_error(file + ": /plan/" + std::to_string(i) + ": expected [x, y]");
        const Engine::Vector2 v{p[0].get<float>(), p[1].get<float>()};
        // TargetAt divides by the gap between neighbouring x values, so equal ones must not get
        // in. The test is on the floats, which also refuses two numbers that round to the same
        // float.
        if (!plan.empty() && !(v.x > plan.back().x))
            throw std::runtime_error(file + ": /plan/" + std::to_string(i) + ": x must increase");
        plan.push_back(v);
    }
    return plan;
}

float RunnerPilot::TargetAt(float x) const {
    if (x <= plan_.front().x) return plan_.front().y;
    for (std::size_t i = 1; i < plan_.size(); ++i)
        if (x <= plan_[i].x) {
            const Engine::Vector2 a = plan_[i - 1], b = plan_[i];
            return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        }
    return plan_.back().y;
}

void RunnerPilot::BeforeFrame(Engine::World& world) {
    RunPlayer* player = RunPlayer::runPlayer.Get();
    bool want = false;
    if (player && !RunPlayer::PlayerDead && RunDemoV2::status == Status::Run && player->rigidbody2D) {
        const Engine::Vector3 at = player->transform().position();
        const float vy = player->rigidbody2D->velocity().y;
        // Counting on part of the speed lets go of the key early: at height 1 rising at 2, the
        // compared height is 1.4, so a target of 1.3 already releases it.
        want = at.y + vy * kSpeedLead < TargetAt(at.x + kLookAhead);
        // Every draw is taken each flying frame, so the lapses depend only on the seed.
        const double roll = std::uniform_real_distribution<double>(0, 1)(random_);
        const int length = std::uniform_int_distribution<int>(kShortestLapse, kLongestLapse)(random_);
        const bool hold = std::bernoulli_distribution(0.5)(random_);
        // At skill 1 the limit is 0 and no roll lies below it, so no lapse starts. At 0.5 it is
        // about 0.0167 per frame.
        if (lapseFrames_ == 0 && roll < (1 - skill_) * kLapsesPerFrameAtZero) {
            lapseFrames_ = length;
            lapseHold_ = hold;
        }
        // The frame that starts a lapse also counts, so a length of 6 overrides exactly 6 frames.
        if (lapseFrames_ > 0) {
            --lapseFrames_;
            want = lapseHold_;
        }
    } else {
        // Out of flight `want` stays false, so a held key is released below and the next flight
        // starts without an old lapse.
        lapseFrames_ = 0;
    }
    if (want == held_) return;
    world.Get<Engine::Input>().QueueKey(Engine::KeyCode::Space, want);
    held_ = want;
}

}  // namespace Game
