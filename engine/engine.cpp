/*
 * Owns a tree-shaped game world and advances it one frame() at a time. Objects hang below a scene
 * root, a persistent root or a template root; once an object goes live, registerTree and
 * registerComponent enter it in flat lists that the finders and the frame loop walk. Moments run
 * in the order onCreate, onEnable, onStart, then the per-frame ones, gated by the flags created_,
 * enabledCalled_ and started_. destroy() and loadScene() only queue work, which endOfFrame carries
 * out, while loadSceneNow acts at once. While a scene is being built, building_ holds back the
 * creation moments.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/ads_sdk.h"
#include "engine/field_text.h"
#include "engine/audio.h"
#include "engine/consent_sdk.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/main_thread_queue.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/registry.h"
#include "engine/rendering.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/widgets.h"

namespace velto {

struct Engine::Services {
  Time time;
  Input input;
  Log log;
  Random random;
  Device device;
  Tweens tweens;
  MainThreadQueue mainQueue;
};

namespace {
// The engine constructed last, or null. With A and then B alive, destroying A leaves B current,
// while destroying B leaves none.
Engine* gCurrent = nullptr;
}  // namespace

Engine* Engine::current() { return gCurrent; }

// Members are initialised in declaration order, so services_ has to be declared ahead of the
// references bound to it here. In the body, prefs_ must exist before the consent SDK, which
// receives its pointer, and the roots are set up before Physics and Navigation receive this
// engine.
Engine::Engine(EngineConfig cfg)
    : services_(std::make_unique<Services>()),
      time(services_->time),
      input(services_->input),
      log(services_->log),
      random(services_->random),
      device(services_->device),
      tweens(services_->tweens),
      mainQueue(services_->mainQueue) {
  gCurrent = this;
  random.reseed(cfg.seed);
  screenSize = cfg.screen;
  device.network = cfg.network;
  device.memoryMb = cfg.memoryMb;
  device.log = &log;
  device.onHaptic = [this](int ms) {
    if (hasEventListeners()) emit({{"event", "haptic"}, {"ms", ms}});
  };
  device.onUrl = [this](const std::string& url) { emit({{"event", "url"}, {"url", url}}); };
  prefs_ = std::make_unique<Prefs>(cfg.savePath, &log);
  prefs_->setListener([this](const std::string* key, const Prefs::Value* v) {
    if (!hasEventListeners()) return;  // a purchase every frame builds no event nobody reads
    Json ev{{"event", "pref"}};
    ev["key"] = key ? Json(*key) : Json(nullptr);
    if (!v) ev["deleted"] = true;
    else if (auto* i = std::get_if<int>(v)) ev["value"] = *i;
    else if (auto* f = std::get_if<float>(v)) ev["value"] = *f;
    else ev["value"] = std::get<std::string>(*v);
    emit(std::move(ev));
  });
  sceneRoot_ = std::make_unique<GameObject>("Scene");
  persistentRoot_ = std::make_unique<GameObject>("DontDestroy");
  templateRoot_ = std::make_unique<GameObject>("Templates");
  for (auto* r : {sceneRoot_.get(), persistentRoot_.get(), templateRoot_.get()}) {
    r->isSceneRoot_ = true;
    r->engine_ = this;
  }
  // The template root stays not live, so what hangs below it gets no serial number, no list entry
  // and no moments.
  sceneRoot_->live_ = persistentRoot_->live_ = true;
  persistentRoot_->dontDestroy_ = true;
  physics_ = std::make_unique<Physics>(*this);
  navigation_ = std::make_unique<Navigation>(*this);
  ads_ = std::make_unique<ads::Sdk>(mainQueue);
  consent_ = std::make_unique<consent::Sdk>(mainQueue, prefs_.get());
  objs_.reserve(1024);
  comps_.reserve(4096);
  updates_.reserve(512);
  lateUpdates_.reserve(256);
  fixedUpdates_.reserve(256);
  unplaced_.reserve(256);
  liveTouched_.reserve(64);
  routines_.reserve(256);
  invokes_.reserve(64);
}

Engine::~Engine() {
  // Tear the scene down with its moments so that subsystems see every leave.
  building_ = true;  // no creation moments from here on
  // A coroutine handle does not free its frame by itself. This is done first, while the components
  // a frame may refer to still exist.
  for (auto& r : routines_) if (r.h) r.h.destroy();
  routines_.clear();
  invokes_.clear();
  tweens.clear();
  sceneRoot_.reset();
  persistentRoot_.reset();
  templateRoot_.reset();
  objs_.clear();
  comps_.clear();
  live_.clear();
  updates_.clear();
  lateUpdates_.clear();
  fixedUpdates_.clear();
  unplaced_.clear();
  ads_.reset();
  // The consent SDK needs mainQueue and prefs_ to outlive it, so it goes before the queue is
  // cleared.
  consent_.reset();
  navigation_.reset();
  physics_.reset();
  mainQueue.clear();
  if (gCurrent == this) gCurrent = nullptr;
}

void Engine::emit(Json ev) {
  if (listeners_.empty()) return;
  ev["frame"] = time.frameCount;
  ev["time"] = time.time;
  for (auto& [id, l] : listeners_) l(ev);
}

// --- Objects ---------------------------------------------------------------------------------

GameObject* Engine::create(std::string name, GameObject* parent) {
  auto o = std::make_unique<GameObject>(std::move(name));
  GameObject* raw = o.get();
  GameObject* p = parent ? parent : sceneRoot_.get();
  raw->parent_ = p;
  raw->engine_ = this;
  raw->dontDestroy_ = p->dontDestroy_;
  p->children_.push_back(std::move(o));
  // Under a live parent the object is registered and activated at once. During a build it is left
  // alone and doLoad registers the finished tree, so that an onCreate can already see everything
  // the builder made.
  if (p->live_ && !building_) goLive(raw);
  return raw;
}

GameObject* Engine::createTemplate(std::string name) {
  auto o = std::make_unique<GameObject>(std::move(name));
  GameObject* raw = o.get();
  raw->parent_ = templateRoot_.get();
  raw->engine_ = this;
  templateRoot_->children_.push_back(std::move(o));
  return raw;
}

void Engine::addResource(std::string path, GameObject* tmpl) {
  // A path already present gets the new template in place; a second entry would never be reached,
  // since resource() returns the first match.
  for (auto& [p, r] : resources_)
    if (p == path) { r = tmpl; return; }
  resources_.emplace_back(std::move(path), Ref<GameObject>(tmpl));
}

GameObject* Engine::resource(std::string_view path) const {
  for (auto& [p, r] : resources_)
    if (p == path) return r.get();
  return nullptr;
}

GameObject* Engine::instantiate(const GameObject& tmpl, Vec3 position, Quat rotation, GameObject* parent) {
  auto copy = tmpl.cloneTree();
  GameObject* raw = copy.get();
  GameObject* p = parent ? parent : sceneRoot_.get();
  raw->parent_ = p;
  p->children_.push_back(std::move(copy));
  // Placed after parent_ is set but before goLive, so that onCreate and onEnable see the final
  // position and rotation.
  raw->setPosition(position);
  raw->setRotation(rotation);
  // During a build, a copy put directly under a live parent is registered here without moments;
  // the later registerTree pass in doLoad finds live_ set and does not enter it twice.
  if (p->live_ && !building_) goLive(raw);
  else registerTree(raw);
  return raw;
}

GameObject* Engine::instantiate(const GameObject& tmpl, GameObject* parent) {
  auto copy = tmpl.cloneTree();
  GameObject* raw = copy.get();
  GameObject* p = parent ? parent : sceneRoot_.get();
  raw->parent_ = p;
  p->children_.push_back(std::move(copy));
  if (p->live_ && !building_) goLive(raw);
  else registerTree(raw);
  return raw;
}

// Sets engine and serial numbers on a tree (and records live objects).
void Engine::registerTree(GameObject* o) {
  o->engine_ = this;
  o->dontDestroy_ = o->parent_ && o->parent_->dontDestroy_;
  // Liveness spreads downwards: an object is marked before the recursion reaches its children, so
  // one call takes in the whole tree. The test of the object's own live_ keeps a second call from
  // giving new serial numbers or duplicate entries.
  if (o->parent_ && o->parent_->live_ && !o->live_) {
    o->live_ = true;
    o->serial_ = nextSerial_++;
    objs_.push_back(o);
    for (auto& c : o->components_) registerComponent(c.get());
  }
  for (auto& ch : o->children_) registerTree(ch.get());
}

void Engine::registerComponent(Component* c) {
  if (c->serial_ != 0) return;
  c->serial_ = nextSerial_++;
  ++componentEpoch_;
  comps_.push_back(c);
  const ClassInfo& ci = c->classInfo();
  // A component is listed under its own class and each base class: with B derived from A, a B
  // enters both lists. destroyNow walks the same chain to take it out.
  for (const ClassInfo* k = &ci; k; k = k->base) {
    if (k->index >= live_.size()) live_.resize(k->index + 1);
    live_[k->index].push_back(c);
  }
  // Into the frame lists before the next per-frame moment runs, never during one: a component
  // made by a moment must not shift the list being walked (it has not started, so it would
  // not run anyway).
  if (ci.defines(static_cast<Moment>(kMomentUpdate | kMomentLateUpdate | kMomentFixedUpdate)))
    unplaced_.push_back(c);
}

// Each per-frame list stays sorted by (class order, creation): a new component goes after every
// component of its order and of lower orders, since it is the newest.
void Engine::placeNewComponents() {
  if (unplaced_.empty()) return;
  auto place = [](std::vector<Component*>& list, Component* c) {
    const int order = c->classInfo().order;
    // upper_bound finds the first entry of a higher order. With orders -10, 0, 0, 5 in the list, a
    // new 0 goes in at index 3, behind both older zeros. unplaced_ is walked in registration
    // order, so newcomers of equal order keep theirs.
    auto at = std::upper_bound(list.begin(), list.end(), order,
                               [](int o, const Component* x) { return o < x->classInfo().order; });
    list.insert(at, c);
  };
  for (Component* c : unplaced_) {
    const ClassInfo& ci = c->classInfo();
    if (ci.defines(kMomentUpdate)) place(updates_, c);
    if (ci.defines(kMomentLateUpdate)) place(lateUpdates_, c);
    if (ci.defines(kMomentFixedUpdate)) place(fixedUpdates_, c);
  }
  unplaced_.clear();
}

void Engine::goLive(GameObject* root) {
  registerTree(root);
  if (root->activeInHierarchy()) activateTree(root);
}

// Runs onCreate once in a component's life, then onEnable if it may be enabled now. The conditions
// are read after onCreate because that moment may have disabled, hidden or destroyed the
// component. One that is enabled again after it has started does not set startsPending_, since
// onStart is not repeated.
void Engine::runCreate(Component* c) {
  if (!c->created_) {
    c->created_ = true;
    c->onCreate();
  }
  if (c->enabled_ && !c->enabledCalled_ && !c->pendingDestroy_ && c->owner_->activeInHierarchy()) {
    c->enabledCalled_ = true;
    if (!c->started_) startsPending_ = true;
    c->onEnable();
  }
}

// Creation and enable moments for a tree that has just become shown, parents first.
void Engine::activateTree(GameObject* o) {
  if (!o->live_ || !o->activeInHierarchy()) return;
  // Index loops: a moment may add components or children.
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    // An earlier moment may have hidden the object; its remaining components then wait for the
    // next activation.
    if (!o->activeInHierarchy()) return;
    runCreate(c);
  }
  for (size_t i = 0; i < o->children_.size(); ++i) activateTree(o->children_[i].get());
}

// Stops routines and undoes onEnable from the parent down. Calls by name stay queued here;
// destroyNow drops both. enabledCalled_ is cleared before onDisable, so a moment that hides the
// object again cannot cause a second onDisable.
void Engine::deactivateTree(GameObject* o) {
  if (!o->live_) return;
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    stopAllRoutines(c);
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->onDisable();
    }
  }
  for (size_t i = 0; i < o->children_.size(); ++i) {
    GameObject* ch = o->children_[i].get();
    // A child hidden by its own flag is skipped: hiding the parent changes nothing for it.
    if (ch->activeSelf_) deactivateTree(ch);
  }
}

// A positive delay only schedules the id. Otherwise the object is flagged and queued, but stays in
// the lists and goes on receiving its per-frame moments until endOfFrame. A second call finds
// pendingDestroy_ set and queues nothing; null and the three roots are ignored.
void Engine::destroy(GameObject* o, float delay) {
  if (!o || o->isSceneRoot_) return;
  if (delay > 0) {
    scheduleDestroy(o->id(), delay);
    return;
  }
  if (o->pendingDestroy_) return;
  o->pendingDestroy_ = true;
  destroyObjs_.push_back(o);
}

void Engine::destroy(Component* c, float delay) {
  if (!c) return;
  if (delay > 0) {
    scheduleDestroy(c->id(), delay);
    return;
  }
  if (c->pendingDestroy_) return;
  c->pendingDestroy_ = true;
  destroyComps_.push_back(c);
}

void Engine::dontDestroyOnLoad(GameObject* o) {
  if (!o) return;
  while (o->parent_ && !o->parent_->isSceneRoot_) o = o->parent_;  // the whole root tree survives
  if (o->parent_ == persistentRoot_.get()) return;
  // detach hands over ownership, so from here `self` alone keeps the tree alive until it is pushed
  // below persistentRoot_.
  auto self = o->parent_->detach(o);
  if (!self) return;
  self->parent_ = persistentRoot_.get();
  self->moved();
  persistentRoot_->children_.push_back(std::move(self));
  // New objects take dontDestroy_ from their parent, but this tree exists already, so the flag is
  // set on each of its objects here.
  std::vector<GameObject*> st{o};
  while (!st.empty()) {
    GameObject* g = st.back();
    st.pop_back();
    g->dontDestroy_ = true;
    for (auto& ch : g->children_) st.push_back(ch.get());
  }
}

namespace {
void collectTree(GameObject* o, std::vector<GameObject*>& objs, std::vector<Component*>& comps) {
  objs.push_back(o);
  for (auto& c : o->components()) comps.push_back(c.get());
  for (auto& ch : o->children()) collectTree(ch.get(), objs, comps);
}
}  // namespace

// Disable and destroy moments for everything in the lists, then frees the objects.
void Engine::destroyNow(std::vector<GameObject*>& objs, std::vector<Component*>& comps) {
  // The scratch lists are borrowed (swapped out and back), so that a destroy moment that
  // loads a scene, and with it destroys everything, works on lists of its own.
  std::vector<GameObject*> allObjs, tops;
  std::vector<Component*> allComps;
  allObjs.swap(allDyingObjs_);
  allComps.swap(allDyingComps_);
  tops.swap(dyingTops_);
  for (GameObject* o : objs) {
    bool covered = false;  // a destroyed ancestor already takes this one along
    for (GameObject* p = o->parent_; p; p = p->parent_)
      if (p->pendingDestroy_) { covered = true; break; }
    if (!covered) collectTree(o, allObjs, allComps);
  }
  for (Component* c : comps)
    if (!c->owner_->pendingDestroy_) allComps.push_back(c);
  // Descendants are flagged too, because the erase passes below go by pendingDestroy_ alone.
  for (GameObject* o : allObjs) o->pendingDestroy_ = true;
  // The whole batch gets its onDisable before the first onDestroy, so a destroy moment meets the
  // others disabled but not yet freed. A component that never had its onCreate gets no onDestroy
  // either.
  for (Component* c : allComps) {
    c->pendingDestroy_ = true;
    stopAllRoutines(c);
    cancelInvoke(c);
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->onDisable();
    }
  }
  for (Component* c : allComps)
    if (c->created_) c->onDestroy();
  // Drop them from the frame lists before freeing anything.
  ++componentEpoch_;
  auto dying = [](Component* c) { return c->pendingDestroy_; };
  std::erase_if(comps_, dying);
  bool update = false, late = false, fixed = false;
  for (Component* c : allComps) {
    const ClassInfo& ci = c->classInfo();
    update |= ci.defines(kMomentUpdate);
    late |= ci.defines(kMomentLateUpdate);
    fixed |= ci.defines(kMomentFixedUpdate);
    // Gathers each class index once, so that only lists that can hold a dying component are
    // scanned. Ten components of one class with a single base cost two scans, not twenty.
    for (const ClassInfo* k = &ci; k; k = k->base)
      if (k->index < live_.size() && std::find(liveTouched_.begin(), liveTouched_.end(), k->index) == liveTouched_.end())
        liveTouched_.push_back(k->index);
  }
  if (!unplaced_.empty()) std::erase_if(unplaced_, dying);
  if (update) std::erase_if(updates_, dying);
  if (late) std::erase_if(lateUpdates_, dying);
  if (fixed) std::erase_if(fixedUpdates_, dying);
  for (uint32_t k : liveTouched_) std::erase_if(live_[k], dying);
  liveTouched_.clear();
  std::erase_if(objs_, [](GameObject* o) { return o->pendingDestroy_; });
  for (Component* c : allComps) {
    if (c->owner_->pendingDestroy_) continue;  // freed with its object
    auto& v = c->owner_->components_;
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it->get() == c) { v.erase(it); break; }
  }
  // Free only the tops of the destroyed trees: each frees what is below it.
  for (GameObject* o : allObjs) {
    bool covered = false;
    for (GameObject* p = o->parent_; p; p = p->parent_)
      if (p->pendingDestroy_) { covered = true; break; }
    if (!covered && o->parent_) tops.push_back(o);
  }
  for (GameObject* o : tops) o->parent_->detach(o).reset();
  allObjs.clear();
  allComps.clear();
  tops.clear();
  allDyingObjs_.swap(allObjs);
  allDyingComps_.swap(allComps);
  dyingTops_.swap(tops);
}

void Engine::endOfFrame() {
  runDelayedDestroys();
  // Destroy moments may destroy more; keep going until nothing is left.
  while (!destroyObjs_.empty() || !destroyComps_.empty()) {
    // Swapped out first, so that destroys requested by the moments land in the emptied queues and
    // are handled by the next round, still in this frame.
    dyingObjs_.swap(destroyObjs_);
    dyingComps_.swap(destroyComps_);
    destroyNow(dyingObjs_, dyingComps_);
    dyingObjs_.clear();
    dyingComps_.clear();
  }
  if (pendingLoad_) {
    const SceneDef* def = pendingLoad_;
    // Cleared before the load, so that a loadScene call from the new scene's first moments is kept
    // for the next endOfFrame instead of being wiped.
    pendingLoad_ = nullptr;
    doLoad(def);
  }
}

// --- Finding ---------------------------------------------------------------------------------

std::vector<Component*> Engine::findAllByType(std::string_view type) const {
  std::vector<Component*> out;
  // The exact class name is compared, so components of derived classes are left out, unlike in the
  // live_ lists.
  for (Component* c : comps_)
    if (!c->pendingDestroy_ && c->owner()->activeInHierarchy() && c->classInfo().name == type) out.push_back(c);
  return out;
}

// Walks objs_ in registration order, so the object registered first wins when several share a tag;
// hidden objects and those flagged for destruction are passed over.
GameObject* Engine::findWithTag(std::string_view tag) const {
  for (GameObject* o : objs_)
    if (!o->pendingDestroy_ && o->tag == tag && o->activeInHierarchy()) return o;
  return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  findAllWithTag(tag, out);
  return out;
}

void Engine::findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  out.clear();
  for (GameObject* o : objs_)
    if (!o->pendingDestroy_ && o->tag == tag && o->activeInHierarchy()) out.push_back(o);
}

GameObject* Engine::find(std::string_view name) const {
  for (GameObject* o : objs_)
    if (!o->pendingDestroy_ && o->name == name && o->activeInHierarchy()) return o;
  return nullptr;
}

// Walks down from the scene root, or from the persistent root after a leading "DontDestroy/", one
// child name per segment. In "Room/Door#1" the suffix picks the second Door below Room, since
// counting starts at 0; without a suffix the first is taken. Unlike find(), it also returns hidden
// objects. An empty path or a segment without a match gives null.
GameObject* Engine::findPath(std::string_view path) const {
  if (path.empty()) return nullptr;
  const GameObject* cur = sceneRoot_.get();
  size_t start = 0;
  if (path == "DontDestroy") return persistentRoot_.get();
  if (path.rfind("DontDestroy/", 0) == 0) {
    cur = persistentRoot_.get();
    start = std::strlen("DontDestroy/");
  }
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    int k = 0;
    if (auto h = seg.rfind('#'); h != std::string_view::npos) {
      std::string_view num = seg.substr(h + 1);
      // Only one to six digits count as an index, which keeps std::stoi within range; "Door#" or
      // "Door#a" stays a plain name.
      bool digits = !num.empty() && num.size() < 7 &&
                    std::all_of(num.begin(), num.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
      if (digits) {
        k = std::stoi(std::string(num));
        seg = seg.substr(0, h);
      }
    }
    const GameObject* next = nullptr;
    int seen = 0;
    // seen++ is reached only when the name matches, so it counts namesakes, not children.
    for (auto& ch : cur->children_)
      if (ch->name == seg && seen++ == k) { next = ch.get(); break; }
    if (!next) return nullptr;
    cur = next;
    if (end == path.size()) break;
    start = end + 1;
  }
  return const_cast<GameObject*>(cur);
}

Camera* Engine::mainCamera() const {
  for (Camera* cam : live<Camera>())
    if (cam->isMain && cam->enabled() && !cam->pendingDestroy_ && cam->owner()->activeInHierarchy()) return cam;
  return nullptr;
}

// --- Scenes ----------------------------------------------------------------------------------

void Engine::loadScene(std::string_view name) {
  const SceneDef* d = SceneRegistry::find(name);
  if (!d) {
    log.error("scene \"" + std::string(name) + "\" does not exist; staying in \"" + activeName_ + "\"");
    return;
  }
  // Only noted here; endOfFrame does the load. Of two calls in one frame the later wins, and an
  // unknown name leaves an earlier request standing.
  pendingLoad_ = d;
}

void Engine::loadScene(int index) {
  const SceneDef* d = SceneRegistry::find(index);
  if (!d) {
    log.error("no scene has build index " + std::to_string(index) + "; staying in \"" + activeName_ + "\"");
    return;
  }
  pendingLoad_ = d;
}

// Replaces the scene before it returns, so pointers the caller holds to objects of the old scene
// are dead afterwards.
bool Engine::loadSceneNow(std::string_view name) {
  const SceneDef* d = SceneRegistry::find(name);
  if (!d) {
    log.error("scene \"" + std::string(name) + "\" does not exist");
    return false;
  }
  doLoad(d);
  return true;
}

void Engine::unloadScene() {
  std::vector<GameObject*> roots;
  for (auto& ch : sceneRoot_->children_) roots.push_back(ch.get());
  for (GameObject* r : roots) {
    if (!r->pendingDestroy_) {
      r->pendingDestroy_ = true;
      destroyObjs_.push_back(r);
    }
  }
  delayed_.clear();
  while (!destroyObjs_.empty() || !destroyComps_.empty()) {
    std::vector<GameObject*> objs;
    std::vector<Component*> comps;
    objs.swap(destroyObjs_);
    comps.swap(destroyComps_);
    destroyNow(objs, comps);
  }
  sceneRoot_->children_.clear();
  // Templates and resources go after the destroy moments, which can still use them; the next
  // builder has to register its own.
  templateRoot_->children_.clear();
  resources_.clear();
  navigation_->reset();
  pressedButton_.reset();
  uiPress_ = false;
}

// The order matters. The old scene's destroy moments run while its name is still the active one,
// and layers are reset before the builder runs. Listeners hear of the new scene only after its
// creation moments and after navigation has been told.
void Engine::doLoad(const SceneDef* def) {
  unloadScene();
  activeName_ = def->name;
  activeIndex_ = def->buildIndex;
  ++sceneLoads_;
  physics_->resetLayers();
  building_ = true;
  def->build(*this);
  building_ = false;
  // Creation moments for everything the builder made, in creation order.
  std::vector<GameObject*> roots;
  // A copy, because an onCreate may add children to sceneRoot_; building_ is off again, so those
  // go live by themselves. All roots are registered before the first is activated, so an early
  // onCreate can find active objects of later roots by name or tag.
  for (auto& ch : sceneRoot_->children_) roots.push_back(ch.get());
  for (GameObject* r : roots) registerTree(r);
  for (GameObject* r : roots) if (r->activeInHierarchy()) activateTree(r);
  navigation_->sceneStarted();
  emit({{"event", "scene"}, {"name", activeName_}, {"index", activeIndex_}});
}

// --- Frame -----------------------------------------------------------------------------------

void Engine::frame(double dt) {
  // NaN fails the first test and becomes 0, as does a negative value; 5.0 is cut to 1.0.
  if (!(dt >= 0) || dt > 1.0) dt = dt > 1.0 ? 1.0 : 0.0;  // a stalled or broken clock
  // 1. Time.
  time.frameCount++;
  time.unscaledDeltaTime = dt;
  // A negative time scale counts as 0. With dt 0.02 and scale 0.5, time advances by 0.01 and
  // unscaledTime by 0.02.
  time.deltaTime = dt * std::max(0.0, time.timeScale);
  time.time += time.deltaTime;
  time.unscaledTime += dt;
  log.frame = time.frameCount;
  log.time = time.time;
  // 2. Input events queued since the last frame; none while a rewarded video is on screen.
  input.beginFrame(ads_->showing());
  // 3. Call-backs from other threads and the SDK simulations.
  mainQueue.drain();
  // Both SDKs tick on the unscaled dt, so a time scale of 0 does not hold them up. Consent
  // call-backs that fall due in this tick are posted after the drain above and wait for the next
  // one.
  ads_->tick(dt);
  consent_->tick(dt);
  // 4. Physics steps at the fixed interval, each followed by its contacts.
  fixedAccumulator_ += time.deltaTime;
  int steps = 0;
  // The epsilon lets a step run when rounding leaves the accumulator a hair short. With a fixed
  // step of 0.02, 0.05 gathered gives two steps and carries 0.01 over.
  while (fixedAccumulator_ + kTimeEpsilon >= time.fixedDeltaTime && time.fixedDeltaTime > 0) {
    fixedAccumulator_ -= time.fixedDeltaTime;
    // Past the limit the backlog is dropped, so that slow frames cannot pile up ever more steps.
    // With a limit of 5, the sixth round empties the accumulator and runs nothing.
    if (++steps > time.maxFixedStepsPerFrame) { fixedAccumulator_ = 0; break; }
    // Only classes that define a moment are in its list, in execution order.
    placeNewComponents();
    size_t n = fixedUpdates_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = fixedUpdates_[i];
      if (c->started_ && c->enabledCalled_) c->onFixedUpdate();
    }
    physics_->step();
  }
  // 5. Pointer: the interface first, then colliders under the pointer.
  if (!input.pointerHeld() && !input.pointerUp()) uiPress_ = false;  // the last press ended
  routeInterfacePointer();
  physics_->pointerEvents(uiPress_);
  // 6. First-frame moments, then every-frame moments. Components made during this phase
  //    start next frame.
  // The scan runs only when something became enabled without having started since the last
  // one (a component enabled during it, behind the scan's position, sets the flag again).
  if (startsPending_) {
    startsPending_ = false;
    size_t n = comps_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = comps_[i];
      if (!c->started_ && c->created_ && c->enabledCalled_) {
        c->started_ = true;
        c->onStart();
      }
    }
  }
  placeNewComponents();
  size_t n = updates_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = updates_[i];
    if (c->started_ && c->enabledCalled_) c->onUpdate();
  }
  // 7. Calls by name that are due, then routines whose wait is over.
  runInvokes();
  runRoutines();
  // 8. Movement: tweens, then navigation agents.
  tweens.step(static_cast<float>(time.deltaTime));
  navigation_->update(static_cast<float>(time.deltaTime));
  // 9. After-movement moments.
  placeNewComponents();
  n = lateUpdates_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = lateUpdates_[i];
    if (c->started_ && c->enabledCalled_) c->onLateUpdate();
  }
  // 10. Audio back-end: mute and volume follow their sources.
  if (audio) {
    audioScratch_.clear();
    for (AudioSource* s : live<AudioSource>()) audioScratch_.push_back(s);
    audio->update(audioScratch_);
  }
  // 11. Destroys, then a requested scene load.
  endOfFrame();
}

uint64_t Engine::stateHash() const {
  // FNV-1a over every live object's name, flags and transform and every field's text.
  // Fields are fed as their text is written, never built as strings.
  struct Fnv64 final : TextSink {
    uint64_t h = 1469598103934665603ULL;
    void write(const char* p, size_t n) override {
      auto* b = reinterpret_cast<const unsigned char*>(p);
      for (size_t i = 0; i < n; ++i) { h ^= b[i]; h *= 1099511628211ULL; }
    }
  } sink;
  uint64_t& h = sink.h;
  auto mix = [&sink](const void* p, size_t n) { sink.write(static_cast<const char*>(p), n); };
  // The walk follows registration order, so that order affects the hash as well as the content,
  // and hidden live objects count too. Transforms are mixed as raw bytes, so even 0.0 and -0.0
  // differ.
  for (GameObject* o : objs_) {
    mix(o->name.data(), o->name.size());
    mix(o->tag.data(), o->tag.size());
    bool a = o->activeSelf();
    mix(&a, 1);
    Vec3 p = o->localPosition(), s = o->localScale();
    Quat q = o->localRotation();
    mix(&p, sizeof p);
    mix(&q, sizeof q);
    mix(&s, sizeof s);
    for (auto& c : o->components())
      for (auto& f : c->classInfo().fields) f.text(*c, sink);
  }
  mix(&time.time, sizeof time.time);
  return h;
}

// --- Registry glue ---------------------------------------------------------------------------

std::string pathOfTracked(const Tracked* t) {
  if (auto* o = dynamic_cast<const GameObject*>(t)) return o->path();
  // A component without an owner gives an empty path, as does a null pointer.
  if (auto* c = dynamic_cast<const Component*>(t)) return c->owner() ? c->owner()->path() : "";
  return "";
}

// Needs a current engine: without one the answer is null, the same as for a path that matches
// nothing.
GameObject* resolvePath(std::string_view path) {
  Engine* e = Engine::current();
  return e ? e->findPath(path) : nullptr;
}

GameObject* resolveResource(std::string_view path) {
  Engine* e = Engine::current();
  return e ? e->resource(path) : nullptr;
}

}  // namespace velto
