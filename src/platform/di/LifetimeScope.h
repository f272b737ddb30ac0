#pragma once
// LifetimeScope: a scene component that owns a dependency-injection Container for as long as it
// lives. When it wakes it lets the derived scope register what it provides (Configure), builds the
// container and starts the entry points, once; the container goes with the component. A scope in a
// scene that is loaded again builds a new container: once per scope, not once per process.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/di/Container.h"

namespace Engine {

class ScopeBuilder : public ContainerBuilder {
  public:
    explicit ScopeBuilder(const GameObject& scopeObject) : scopeObject_(scopeObject) {}

    // Registers the first T in the scope's scene, root by root and depth first, inactive objects
    // included (a hidden panel is still there to be wired). Throws DiError when there is none.
    template <class T>
    ScopeBuilder& RegisterComponentInHierarchy() {
        T* found = nullptr;
        if (Scene* scene = scopeObject_.scene()) {
            for (GameObject* root : scene->Roots())
                if ((found = root->GetComponentInChildren<T>(true))) break;
        } else {
            found = scopeObject_.GetComponentInChildren<T>(true);
        }
        if (!found)
            throw DiError("dependency scope: no " + TypeName<T>() + " in the scene of " +
                          scopeObject_.name());
        RegisterInstance<T>(*found);
        return *this;
    }

  private:
    const GameObject& scopeObject_;
};

class LifetimeScope : public Component {
  public:
    // Null before the scope has woken.
    Container* container() const { return container_.get(); }

  protected:
    virtual void Configure(ScopeBuilder& builder) = 0;

    void Awake() override;
    void OnDestroy() override;

  private:
    std::unique_ptr<Container> container_;
};

}  // namespace Engine
