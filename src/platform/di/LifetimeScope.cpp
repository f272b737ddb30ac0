/*
 * Builds the container on first wake, storing it before entry points start; later wakes change
 * nothing.
 */
#include "platform/di/LifetimeScope.h"

namespace Engine {

void LifetimeScope::Awake() {
    if (container_) return;
    ScopeBuilder builder(gameObject());
    Configure(builder);
    container_ = builder.Build();
    container_->StartEntryPoints();
}

void LifetimeScope::OnDestroy() {
    container_.reset();
}

}  // namespace Engine
