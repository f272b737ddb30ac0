/*
 * Makes the body type and the three collider types known to the registry passed in; each further
 * component type needs its own Register line here.
 */
#include "platform/physics/RegisterPhysicsComponents.h"

#include "platform/data/ComponentRegistry.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/PolygonCollider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace Engine {

void RegisterPhysicsComponents(ComponentRegistry& r) {
    r.Register<Rigidbody2D>();
    r.Register<BoxCollider2D>();
    r.Register<CircleCollider2D>();
    r.Register<PolygonCollider2D>();
}

}  // namespace Engine
