/*
 * Builds live objects from JSON in two stages: BuildObject walks the tree depth-first, creating
 * objects and queuing each component with its JSON, and Finish reads the queued fields, then binds
 * the references and events put off meanwhile. A nested prefab goes through both stages in its own
 * builder before the outer file continues, sharing the outer BuildSession with its object count,
 * prefab chain and list of made parts. The queues point into the JSON, so it must outlive Finish.
 * CheckPrefab makes a trial build in a scratch scene and keeps the outcome on the asset, so later
 * checks can skip it.
 */
#include "platform/data/TreeBuilder.h"

#include <algorithm>
#include <array>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/data/Asset.h"
#include "platform/data/AssetDatabase.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/EventList.h"
#include "platform/data/Prefab.h"
#include "platform/data/PrefabAsset.h"
#include "platform/data/RefNamer.h"

namespace Engine {

namespace {

// Deeper trees than this are taken for a broken or hostile file rather than a stack overflow.
constexpr int kMaxDepth = 200;

constexpr std::array<const char*, 10> kObjectKeys = {"name",  "tag",  "active",     "position", "rotation",
                                                     "scale", "rect", "components", "children", "prefab"};
constexpr std::array<const char*, 5> kRectKeys = {"anchorMin", "anchorMax", "pivot", "anchoredPosition",
                                                  "sizeDelta"};
// AddComponents consumes these two keys; Finish passes the list to the field reader, which goes
// over the same JSON object again.
constexpr std::array<const char*, 2> kComponentKeys = {"type", "enabled"};

template <std::size_t N>
bool OneOf(const std::string& key, const std::array<const char*, N>& keys) {
    return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
}

// Joins the keys for error texts: the component keys give "type, enabled".
template <std::size_t N>
std::string Listed(const std::array<const char*, N>& keys) {
    std::string out;
    for (const char* k : keys)
        out += (out.empty() ? "" : ", ") + std::string(k);
    return out;
}

// Looks at direct children only, since Resolve calls it once per path segment. Null means no
// match, which Resolve turns into a fault.
GameObject* ChildNamed(const GameObject& parent, const std::string& name) {
    for (Transform* c : parent.transform().Children())
        if (c->gameObject().name() == name) return &c->gameObject();  // the first of equal names wins
    return nullptr;
}

// Pops the prefab chain on every way out.
struct ChainEntry {
    BuildSession& session;
    ~ChainEntry() { session.prefabChain.pop_back(); }
};

}  // namespace

TreeBuilder::TreeBuilder(BuildSession& session, std::string file, const PrefabAsset* prefab)
    : session_(session), file_(std::move(file)), prefab_(prefab) {}

// Never returns, so the code after a failed check can rely on that check: iterators are valid and
// types are right from there on.
void TreeBuilder::Fail(const std::string& pointer, const std::string& what) const {
    throw DataFault(file_, pointer, what);
}

// The object's own keys are applied after creation, so on a prefab copy they override what the
// prefab file set, while listed components and children are added to those the copy already has.
// Each object is complete in this pass before its children are built, and siblings keep their file
// order.
GameObject* TreeBuilder::BuildObject(const Json& object, const std::string& pointer, Scene& scene,
                                     Transform* parent, bool top, int depth) {
    if (!object.is_object()) Fail(pointer, "expected an object, got " + JsonKind(object));
    // The root of a file has depth 0, so depth 200 still passes and 201 fails. A nested prefab
    // copy starts again at 0.
    if (depth > kMaxDepth)
        Fail(pointer, "objects are nested more than " + std::to_string(kMaxDepth) + " deep");
    for (const auto& [key, value] : object.items())
        if (!OneOf(key, kObjectKeys))
            Fail(PointerKey(pointer, key),
                 "unknown key '" + key + "' (an object has " + Listed(kObjectKeys) + ")");
    // Counted before anything is created. An object that names a prefab counts once here and the
    // prefab's root counts again in its own builder, so one use of a three-object prefab adds 4.
    if (++session_.objects > kMaxObjectsPerBuild)
        Fail(pointer, "expands to more than " + std::to_string(kMaxObjectsPerBuild) +
                          " objects (nested prefabs multiply)");

    GameObject* go = object.contains("prefab") ? CreateFromPrefab(object, pointer, scene, parent, top)
                                               : CreatePlain(object, pointer, scene, parent, top);
    // Registered at depth 0 only: Resolve starts its paths from these. A prefab file has one root,
    // a scene file may have several.
    if (depth == 0) fileRoots_.push_back(go);
    ApplyObjectKeys(*go, object, pointer);
    if (const auto it = object.find("components"); it != object.end())
        AddComponents(*go, *it, PointerKey(pointer, "components"));
    // A prefab that refers to itself checks its root type against this copy while it is being checked.
    if (depth == 0 && prefab_ && prefab_->check == PrefabAsset::Check::Running && !prefab_->checkRoot)
        prefab_->checkRoot = go;
    if (const auto it = object.find("children"); it != object.end()) {
        const std::string cp = PointerKey(pointer, "children");
        if (!it->is_array()) Fail(cp, "expected an array of objects, got " + JsonKind(*it));
        for (std::size_t i = 0; i < it->size(); ++i)
            BuildObject((*it)[i], PointerIndex(cp, i), scene, &go->transform(), false, depth + 1);
    }
    return go;
}

// A plain object must bring its name, whereas a prefab copy may leave it out and keep the one from
// its prefab.
GameObject* TreeBuilder::CreatePlain(const Json& object, const std::string& pointer, Scene& scene,
                                     Transform* parent, bool top) {
    const auto name = object.find("name");
    if (name == object.end()) Fail(pointer, "an object needs a \"name\"");
    if (!name->is_string()) Fail(PointerKey(pointer, "name"), "expected a string, got " + JsonKind(*name));
    GameObject* go = scene.CreateObject(name->get<std::string>());
    // Recorded before any later step can throw, so a caller that asked for the list also sees the
    // parts of a build that failed halfway.
    if (session_.made) session_.made->push_back({go, nullptr});
    // Construction begins before the object is attached, so it joins the parent already marked as
    // under construction.
    if (top) go->BeginConstruction();
    if (parent) go->transform().SetParent(parent, false);
    return go;
}

GameObject* TreeBuilder::CreateFromPrefab(const Json& object, const std::string& pointer, Scene& scene,
                                          Transform* parent, bool top) {
    const std::string pp = PointerKey(pointer, "prefab");
    const Json& ref = object["prefab"];
    if (!ref.is_string()) Fail(pp, "expected a prefab path (\"prefabs/Name.json\"), got " + JsonKind(ref));
    // Held here for the whole nested build, because that builder points into the asset's JSON
    // until its Finish is done.
    std::shared_ptr<const PrefabAsset> asset;
    try {
        asset = session_.assets.Load<PrefabAsset>(ref.get<std::string>());
        return BuildPrefab(session_, *asset, scene, parent, top);
    } catch (const SceneFault& e) {
        // Rethrown with the place of the "prefab" key in this file, so with nested prefabs the
        // message shows the way from the outer file to the faulty one.
        Fail(pp, e.what());
    }
}

void TreeBuilder::ApplyObjectKeys(GameObject& go, const Json& object, const std::string& pointer) {
    // Gives nothing for an absent key, so the object keeps its present value; a key with another
    // JSON type is a fault, not an absence.
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = object.find(key);
        if (it == object.end()) return std::nullopt;
        if (!it->is_string()) Fail(PointerKey(pointer, key), "expected a string, got " + JsonKind(*it));
        return it->get<std::string>();
    };
    if (auto name = text("name")) go.SetName(*name);
    if (auto tag = text("tag")) go.SetTag(*tag);
    if (const auto it = object.find("active"); it != object.end()) {
        if (!it->is_boolean())
            Fail(PointerKey(pointer, "active"), "expected true or false, got " + JsonKind(*it));
        go.SetActive(it->get<bool>());
    }

    Transform& t = go.transform();
    if (const auto it = object.find("rect"); it != object.end()) {
        const std::string rp = PointerKey(pointer, "rect");
        if (!it->is_object())
            Fail(rp, "expected an object with " + Listed(kRectKeys) + ", got " + JsonKind(*it));
        // Must come before the position check below, which asks whether the transform is a rect.
        // Only the rect keys present in the file are written; the others keep their values, which
        // on a prefab copy are the prefab's.
        t.MakeRect();
        RectData& r = t.Rect();
        for (const auto& [key, value] : it->items()) {
            if (!OneOf(key, kRectKeys))
                Fail(PointerKey(rp, key), "unknown key '" + key + "' (a rect has " + Listed(kRectKeys) + ")");
            Vector2 v;
            JsonFieldReader(*this, value, PointerKey(rp, key)).Visit(v);
            if (key == "anchorMin")
                r.anchorMin = v;
            else if (key == "anchorMax")
                r.anchorMax = v;
            else if (key == "pivot")
                r.pivot = v;
            else if (key == "anchoredPosition")
                r.anchoredPosition = v;
            else
                r.sizeDelta = v;
        }
    }
    if (const auto it = object.find("position"); it != object.end()) {
        const std::string pp = PointerKey(pointer, "position");
        // This also catches a prefab copy that became a rect in its own file, even when this
        // object has no "rect" key.
        if (t.IsRect()) Fail(pp, "a UI object (one with \"rect\") is placed by rect.anchoredPosition");
        Vector3 p;
        JsonFieldReader(*this, *it, pp).Visit(p);
        t.SetLocalPosition(p);
    }
    if (const auto it = object.find("rotation"); it != object.end()) {
        float degrees = 0;
        JsonFieldReader(*this, *it, PointerKey(pointer, "rotation")).Visit(degrees);
        t.SetLocalEulerZ(degrees);
    }
    if (const auto it = object.find("scale"); it != object.end()) {
        Vector3 s;
        JsonFieldReader(*this, *it, PointerKey(pointer, "scale")).Visit(s);
        if (it->size() == 2) s.z = 1;  // a flat scale leaves depth alone
        t.SetLocalScale(s);
    }
}

// Creates and attaches the components but leaves their fields for Finish, so fields are read only
// when every component of the file exists.
void TreeBuilder::AddComponents(GameObject& go, const Json& list, const std::string& pointer) {
    if (!list.is_array()) Fail(pointer, "expected an array of components, got " + JsonKind(list));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& cj = list[i];
        const std::string cp = PointerIndex(pointer, i);
        if (!cj.is_object()) Fail(cp, "expected a component {\"type\": ...}, got " + JsonKind(cj));
        const auto type = cj.find("type");
        if (type == cj.end()) Fail(cp, "a component needs a \"type\"");
        if (!type->is_string()) Fail(PointerKey(cp, "type"), "expected a string, got " + JsonKind(*type));
        const std::string typeName = type->get<std::string>();
        // Refused before the registry is asked, so a file cannot ask for a second Transform.
        if (typeName == Transform::kTypeName)
            Fail(PointerKey(cp, "type"), "every object has its Transform; set it with the object's own keys");
        std::unique_ptr<Component> c = ComponentRegistry::Instance().Create(typeName);
        if (!c) Fail(PointerKey(cp, "type"), "unknown component type '" + typeName + "'");
        if (const auto en = cj.find("enabled"); en != cj.end()) {
            if (!en->is_boolean())
                Fail(PointerKey(cp, "enabled"), "expected true or false, got " + JsonKind(*en));
            // Set before the component is attached, so the object receives it with its final
            // enabled state.
            c->SetEnabled(en->get<bool>());
        }
        // The object takes ownership here; the raw pointer serves the queues and stays usable only
        // as long as the component lives.
        Component* raw = go.AddComponent(std::move(c));
        if (session_.made) session_.made->push_back({&go, raw});
        components_.push_back({raw, &cj, cp});
    }
}

// The order matters: reading fields fills refs_ and events_, so both loops below need it finished.
// Components of nested copies are not in these queues, since their own builders have already
// finished them. Prefab checks set off by a field use separate builders, so components_ does not
// grow while it is walked.
void TreeBuilder::Finish() {
    for (const PendingComponent& pc : components_)
        JsonFieldReader(*this, *pc.json, pc.pointer).ReadComponent(*pc.component, kComponentKeys);

    for (const PendingRef& r : refs_) {
        GameObject* target = Resolve(r.path, r.pointer);
        // The binder reports false when the target object lacks the component type the reference
        // needs.
        if (!r.binder->bind(*r.ref, target))
            Fail(r.pointer, "'" + r.path + "' has no " + r.binder->typeName + " component");
    }

    for (const PendingEvent& ev : events_) {
        // The event is found by list and index, so the entry is looked up afresh here instead of
        // through a pointer kept since the reading.
        EventList::Entry& e = ev.list->Entries()[ev.index];
        GameObject* target = Resolve(e.targetPath, PointerKey(ev.pointer, "target"));
        Component* found = nullptr;
        // Matches the exact type name, and the first such component wins when the object has
        // several.
        for (const auto& c : target->Components()) {
            if (e.componentType == c->TypeName()) {
                found = c.get();
                break;
            }
        }
        if (!found)
            Fail(PointerKey(ev.pointer, "component"),
                 "'" + e.targetPath + "' has no " + e.componentType + " component");
        // Checked against the component type and whether an argument was given; the fault points
        // at "arg" or "method", depending on which is wrong.
        if (const auto problem = EventList::CheckMethod(e.componentType, e.method, e.argument.has_value()))
            Fail(PointerKey(ev.pointer, problem->aboutArgument ? "arg" : "method"), problem->what);
        e.target = found;
    }

    for (const PendingComponent& pc : components_)
        NameRefs(*pc.component);
}

// Walks a path one name at a time. For "Menu/Title", a scene file looks for a root called Menu and
// then its child Title; a prefab file starts at its root and looks for a child Menu, then Title
// below it.
GameObject* TreeBuilder::Resolve(const std::string& path, const std::string& pointer) const {
    const auto dangling = [&](const std::string& why) {
        Fail(pointer, "no object at path '" + path + "'" + (why.empty() ? std::string() : " (" + why + ")"));
    };
    if (prefab_ && path == ".") return fileRoots_.empty() ? nullptr : fileRoots_.front();
    std::vector<std::string> parts;
    // For "A/B" the first slash is at 1, giving "A", and the search resumes at 2, giving "B" and
    // the end. A leading, trailing or doubled slash yields an empty name and fails.
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (parts.back().empty()) Fail(pointer, "bad path '" + path + "': empty name between slashes");
        if (slash == std::string::npos) break;
        start = slash + 1;
    }

    GameObject* at = nullptr;
    std::size_t i = 0;
    if (prefab_) {
        at = fileRoots_.front();
    } else {
        for (GameObject* r : fileRoots_) {
            if (r->name() == parts[0]) {
                at = r;
                break;
            }
        }
        if (!at) dangling("the file has no root object '" + parts[0] + "'");
        // The first name was spent on choosing the root; in a prefab the root is implied, so there
        // the walk begins with name 0.
        i = 1;
    }
    for (; i < parts.size(); ++i) {
        GameObject* next = ChildNamed(*at, parts[i]);
        // A prefab's root is shown as "." because that is how paths in the file refer to it.
        if (!next)
            dangling("'" + (at == fileRoots_.front() && prefab_ ? std::string(".") : at->name()) +
                     "' has no child '" + parts[i] + "'");
        at = next;
    }
    return at;
}

// Keeps the address of the reference, so its component must stay alive and in place until Finish
// binds it.
void TreeBuilder::DeferRef(RefBase& ref, const RefBinder& binder, const std::string& path,
                           const std::string& pointer) {
    refs_.push_back({&ref, &binder, path, pointer});
}

void TreeBuilder::DeferEvent(EventList& list, std::size_t index, const std::string& pointer) {
    events_.push_back({&list, index, pointer});
}

void TreeBuilder::LoadAsset(AssetBase& asset, const std::string& relativePath, const std::string& pointer) {
    try {
        asset.Load(session_.assets, relativePath);
    } catch (const SceneFault& e) {
        Fail(pointer, e.what());
    }
}

void TreeBuilder::LoadPrefab(PrefabBase& prefab, const std::string& relativePath,
                             const std::string& pointer) {
    try {
        auto asset = session_.assets.Load<PrefabAsset>(relativePath);
        // Checked before it is stored, so a prefab that fails never reaches the field.
        CheckPrefab(session_.assets, *asset, prefab.RootType());
        prefab.Set(std::move(asset));
    } catch (const SceneFault& e) {
        Fail(pointer, e.what());
    }
}

GameObject* BuildPrefab(BuildSession& session, const PrefabAsset& prefab, Scene& scene, Transform* parent,
                        bool top) {
    const auto& chain = session.prefabChain;
    // Compares assets by address. With the chain S, A, B and a new request for A, the search
    // starts the message at A and gives "A -> B -> A", leaving out S, which is not part of the
    // cycle.
    if (std::find(chain.begin(), chain.end(), &prefab) != chain.end()) {
        std::string cycle;
        for (auto it = std::find(chain.begin(), chain.end(), &prefab); it != chain.end(); ++it)
            cycle += (*it)->path + " -> ";
        throw SceneFault("prefab cycle: " + cycle + prefab.path);
    }
    session.prefabChain.push_back(&prefab);
    // Created after the push, so it removes exactly that entry, also when the build throws.
    ChainEntry pop{session};
    // Nothing of a copy under construction is awoken: the live part of the trees is the same.
    GameObject::QuietLive quiet;
    TreeBuilder builder(session, prefab.file, &prefab);
    GameObject* root = builder.BuildObject(prefab.root, "", scene, parent, top);
    builder.Finish();
    return root;
}

namespace {
std::string NoRootType(const PrefabAsset& prefab, const PrefabRootType& type) {
    return "the root of prefab '" + prefab.path + "' has no " + type.typeName + " component";
}
// A null typeName asks for no particular component, so any root will do. Otherwise the type must
// already be on the prefab's list, compared by address.
bool Confirmed(const PrefabAsset& prefab, const PrefabRootType& type) {
    return !type.typeName ||
           std::find(prefab.rootTypesOk.begin(), prefab.rootTypesOk.end(), &type) != prefab.rootTypesOk.end();
}
}  // namespace

// The result is cached per prefab and per root type: a finished prefab asked about a new type is
// built once more, because the earlier copy is gone.
void CheckPrefab(AssetDatabase& assets, const PrefabAsset& prefab, const PrefabRootType& rootType) {
    using Check = PrefabAsset::Check;
    if (prefab.check == Check::Running) {
        // Referred to from inside its own check: the copy's root and its components already exist.
        if (Confirmed(prefab, rootType) || !prefab.checkRoot) return;
        if (!rootType.matches(*prefab.checkRoot)) throw SceneFault(NoRootType(prefab, rootType));
        prefab.rootTypesOk.push_back(&rootType);
        return;
    }
    if (prefab.check == Check::Done && Confirmed(prefab, rootType)) return;

    // Running while the copy is built, so that references back to this prefab do not build it again.
    const Check before = prefab.check;
    prefab.check = Check::Running;
    prefab.checkRoot = nullptr;
    Scene scratch("(prefab check)", -1);
    try {
        // A fresh session has an empty prefab chain, so the chain cannot see a loop that passes
        // through prefab fields; the Running state stops it instead.
        BuildSession session{assets, {}};
        GameObject* root = BuildPrefab(session, prefab, scratch, nullptr, true);
        if (rootType.typeName) {
            if (!rootType.matches(*root)) throw SceneFault(NoRootType(prefab, rootType));
            prefab.rootTypesOk.push_back(&rootType);
        }
    } catch (...) {
        // Going back to the earlier state keeps a prefab that was Done usable for its confirmed
        // types. From None, types confirmed during this attempt are dropped, as they came from a
        // copy that failed.
        prefab.check = before;
        if (before == Check::None) prefab.rootTypesOk.clear();
        prefab.checkRoot = nullptr;
        throw;
    }
    prefab.check = Check::Done;
    // The root belongs to the scratch scene, which ends with this function, so the pointer must
    // not outlive it.
    prefab.checkRoot = nullptr;
}

}  // namespace Engine
