#include "platform/render/Gizmos.h"

namespace Engine {

namespace {
bool g_enabled = false;
std::vector<GizmoLine>& Buffer() {
    static std::vector<GizmoLine> lines;
    return lines;
}
}  // namespace

bool Gizmos::Enabled() { return g_enabled; }

void Gizmos::SetEnabled(bool enabled) {
    g_enabled = enabled;
    if (!enabled) Clear();
}

void Gizmos::DrawLine(Vector3 from, Vector3 to, Color color) {
    if (g_enabled) Buffer().push_back({from.XY(), to.XY(), color});
}

const std::vector<GizmoLine>& Gizmos::Lines() { return Buffer(); }

void Gizmos::Clear() { Buffer().clear(); }

}  // namespace Engine
