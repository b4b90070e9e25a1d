// The engine: owns the scene, the frame loop and every service a behaviour uses.
//
// One Engine exists at a time (Engine::current()). All calls are main-thread only; the
// one door for other threads is mainQueue, drained at the start of each frame.
// The order of moments within a frame is written in Engine::frame and in
// docs/architecture.md.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/reachability.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace velto {

using Json = nlohmann::json;

// The services below are named here and defined in their own headers: a file includes the
// header of each service it uses (engine/log.h for engine().log, engine/tween.h for tweens).
struct Time;
class Input;
class Log;
class Random;
class Device;
class Tweens;
class MainThreadQueue;
class Prefs;
class Physics;
class Navigation;
class AudioBackend;
class AudioSource;
class Button;
class Camera;
struct OpInfo;
struct SceneDef;

/// A read-only view of the engine's live components of one class (Engine::live).
template <class T>
class LiveList {
 public:
  explicit LiveList(const std::vector<Component*>* v) : v_(v) {}
  struct iterator {
    Component* const* p;
    T* operator*() const { return static_cast<T*>(*p); }
    iterator& operator++() {
      ++p;
      return *this;
    }
    bool operator!=(const iterator& o) const { return p != o.p; }
  };
  iterator begin() const { return {v_ ? v_->data() : nullptr}; }
  iterator end() const { return {v_ ? v_->data() + v_->size() : nullptr}; }
  size_t size() const { return v_ ? v_->size() : 0; }
  bool empty() const { return size() == 0; }
  T* operator[](size_t i) const { return static_cast<T*>((*v_)[i]); }

 private:
  const std::vector<Component*>* v_;
};
namespace ads { class Sdk; }
namespace consent { class Sdk; }

struct EngineConfig {
  uint64_t seed = 1;
  /// Saved progress file; ":memory:" for none.
  std::string savePath = ":memory:";
  /// Screen size in pixels.
  Vec2 screen{540, 960};
  Reachability network = Reachability::Local;
  int memoryMb = 4096;
};

class Engine {
  // Owns the services the references below name; declared first, so it is built before them.
  struct Services;
  std::unique_ptr<Services> services_;

 public:
  explicit Engine(EngineConfig cfg = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The running engine (nullptr when none).
  static Engine* current();

  // --- Services ----------------------------------------------------------------------------
  Time& time;
  Input& input;
  Log& log;
  Random& random;
  Device& device;
  Tweens& tweens;
  MainThreadQueue& mainQueue;
  Prefs& prefs() { return *prefs_; }
  Physics& physics() { return *physics_; }
  Navigation& navigation() { return *navigation_; }
  ads::Sdk& adsSdk() { return *ads_; }
  /// The simulated consent SDK (consent information and form); keeps the choice in prefs().
  consent::Sdk& consentSdk() { return *consent_; }
  /// Sound output; nullptr headless (sounds are still reported as events).
  AudioBackend* audio = nullptr;
  /// Screen size in pixels (window size in the front-end).
  Vec2 screenSize{540, 960};

  // --- Objects -----------------------------------------------------------------------------
  /// A new scene object at the root (or under `parent`), at the origin.
  GameObject* create(std::string name, GameObject* parent = nullptr);
  /// A template: belongs to no live scene, runs no moments. Freed with the scene.
  GameObject* createTemplate(std::string name);
  /// Makes a template reachable by a resource path such as "Customers/Customer 0".
  void addResource(std::string path, GameObject* tmpl);
  GameObject* resource(std::string_view path) const;
  /// Copy of a template's tree at a world position and rotation, under `parent` or at the root.
  GameObject* instantiate(const GameObject& tmpl, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  /// Copy under `parent` keeping the template's local placement.
  GameObject* instantiate(const GameObject& tmpl, GameObject* parent);
  /// Destroys at the end of this frame, or `delay` seconds of game time later.
  void destroy(GameObject* o, float delay = 0);
  void destroy(Component* c, float delay = 0);
  /// Keeps a root object (with its tree) through scene loads.
  void dontDestroyOnLoad(GameObject* o);

  // --- Finding -----------------------------------------------------------------------------
  /// Every live component of class T or of a class that extends it, in creation order: on
  /// shown and hidden objects, enabled or not, those being destroyed included until the end
  /// of the frame. Kept as components go live and are freed, so reading it costs nothing
  /// per component of other classes (behaviours that look for their partners every frame
  /// use it). T is a class with a Behaviour of its own.
  template <class T>
  LiveList<T> live() const {
    static_assert(std::is_same_v<typename T::BehaviourClass, T>, "live<T>() needs T's own Behaviour");
    const uint32_t i = T::staticInfo().index;
    return LiveList<T>(i < live_.size() ? &live_[i] : nullptr);
  }
  /// Every component of type T on shown objects, enabled or not, in creation order.
  template <class T>
  std::vector<T*> findAll() const {
    std::vector<T*> out;
    findAll(out);
    return out;
  }
  /// The same into `out` (cleared first; its capacity is reused).
  template <class T>
  void findAll(std::vector<T*>& out) const {
    out.clear();
    if constexpr (hasOwnList<T>()) {
      for (T* t : live<T>())
        if (!t->pendingDestroy() && t->owner()->activeInHierarchy()) out.push_back(t);
    } else {
      for (Component* c : comps_)
        if (c && !c->pendingDestroy_ && c->owner()->activeInHierarchy())
          if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
  }
  /// The first such component, or nullptr.
  template <class T>
  T* findOne() const {
    if constexpr (hasOwnList<T>()) {
      for (T* t : live<T>())
        if (!t->pendingDestroy() && t->owner()->activeInHierarchy()) return t;
    } else {
      for (Component* c : comps_)
        if (c && !c->pendingDestroy_ && c->owner()->activeInHierarchy())
          if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
  }
  /// Every component (of any type) whose class name is `type`, as findAll.
  std::vector<Component*> findAllByType(std::string_view type) const;
  /// First shown object with this collider tag.
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  /// The same into `out` (cleared first; its capacity is reused).
  void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
  /// First shown object with this name.
  GameObject* find(std::string_view name) const;
  /// Object at a path ("Canvas/WinPanel", "DontDestroy/Ads", "Row/Cell#2"), shown or not.
  GameObject* findPath(std::string_view path) const;
  /// The first shown, enabled camera marked main.
  Camera* mainCamera() const;
  /// Every live object in creation order (inspection, rendering).
  const std::vector<GameObject*>& objects() const { return objs_; }
  const std::vector<Component*>& components() const { return comps_; }
  GameObject& sceneRoot() { return *sceneRoot_; }

  // --- Routines ----------------------------------------------------------------------------
  RoutineHandle startRoutine(Component* owner, Routine r);
  void stopRoutine(RoutineHandle h);
  void stopAllRoutines(const Component* owner);
  bool isRunning(RoutineHandle h) const;
  size_t routineCount() const;

  // --- Calls by name -----------------------------------------------------------------------
  /// Calls `owner`'s registered operation `op` after `delay` seconds of game time, then
  /// every `repeatRate` seconds when that is positive.
  void invoke(Component* owner, std::string_view op, float delay, float repeatRate = 0);
  /// Cancels the owner's pending calls of `op` (all of them when op is empty).
  void cancelInvoke(const Component* owner, std::string_view op = {});
  bool isInvoking(const Component* owner, std::string_view op = {}) const;

  // --- Scenes ------------------------------------------------------------------------------
  /// Loads at the end of this frame. Unknown scenes are an error line; the current scene goes on.
  void loadScene(std::string_view name);
  void loadScene(int buildIndex);
  /// Loads immediately (start-up, tests).
  bool loadSceneNow(std::string_view name);
  const std::string& activeSceneName() const { return activeName_; }
  int activeSceneIndex() const { return activeIndex_; }
  bool building() const { return building_; }
  /// Scenes loaded since the engine was made (a reload of the same scene counts): a front-end
  /// compares it to find the first frame of a scene.
  uint64_t sceneLoads() const { return sceneLoads_; }

  // --- Interface ---------------------------------------------------------------------------
  /// The interface's selected object (the last clicked button).
  Ref<GameObject> selectedObject;
  /// Whether the current press began over the interface (a button or a raycast-target image
  /// on an active canvas). Set on the frame the pointer goes down, before any update runs;
  /// kept through the frame of its release, false between presses.
  bool interfaceHasPress() const { return uiPress_; }

  // --- Frame -------------------------------------------------------------------------------
  /// Runs one frame of `dt` unscaled seconds.
  void frame(double dt);

  // --- Events (automation stream) ----------------------------------------------------------
  using EventListener = std::function<void(const Json&)>;
  /// Adds a listener; returns its id for removeEventListener.
  int addEventListener(EventListener l) {
    listeners_.emplace_back(nextListener_, std::move(l));
    return nextListener_++;
  }
  void removeEventListener(int id) {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
  }
  /// Whether anyone listens (callers skip building events nobody reads).
  bool hasEventListeners() const { return !listeners_.empty(); }
  /// Stamps `ev` with frame and time and hands it to every listener.
  void emit(Json ev);

  /// A number that changes whenever a component goes live or is freed anywhere, or an object
  /// is re-parented (readers that cache what an object carries compare it).
  uint64_t componentEpoch() const { return componentEpoch_; }

  /// Writes the state hash of the scene (names, transforms, fields) for determinism checks.
  uint64_t stateHash() const;

 private:
  friend class GameObject;
  friend class Component;
  // Deadlines are met within a microsecond: sums of 1/60 s steps and float delays (0.1f is
  // a hair above 0.1) must not slip a whole frame.
  static constexpr double kTimeEpsilon = 1e-6;
  template <class T>
  static constexpr bool hasOwnList() {
    if constexpr (requires { typename T::BehaviourClass; }) return std::is_same_v<typename T::BehaviourClass, T>;
    else return false;
  }
  struct RoutineEntry {
    uint64_t id;
    Routine::Handle h;
    ObjectId owner;
    bool stopped;
  };
  struct InvokeEntry {
    ObjectId owner;
    const OpInfo* op;  // the class table's entry: it lives for the program
    double due;
    double repeat;
    bool alive;
  };
  struct DelayedDestroy {
    ObjectId target;
    double due;
  };

  void goLive(GameObject* root);
  void registerTree(GameObject* o);
  void registerComponent(Component* c);
  void activateTree(GameObject* o);
  void deactivateTree(GameObject* o);
  void runCreate(Component* c);
  void endOfFrame();
  void destroyNow(std::vector<GameObject*>& objs, std::vector<Component*>& comps);
  void unloadScene();
  void placeNewComponents();
  void runRoutines();
  void runInvokes();
  void scheduleDestroy(ObjectId target, float delay);
  void runDelayedDestroys();
  void routeInterfacePointer();
  void doLoad(const SceneDef* def);

  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<Navigation> navigation_;
  std::unique_ptr<ads::Sdk> ads_;
  std::unique_ptr<consent::Sdk> consent_;
  std::unique_ptr<GameObject> sceneRoot_, persistentRoot_, templateRoot_;
  std::vector<std::pair<std::string, Ref<GameObject>>> resources_;
  std::vector<GameObject*> objs_;
  std::vector<Component*> comps_;
  // Live components by class (ClassInfo::index; a class's list holds those of the classes
  // that extend it too), and the components whose class defines each per-frame moment.
  // All in creation order, except the per-frame moment lists: those are in execution order
  // (ClassInfo::order, then creation). Freed components leave them in the destroy phase.
  mutable std::vector<std::vector<Component*>> live_;
  std::vector<Component*> updates_, lateUpdates_, fixedUpdates_;
  std::vector<Component*> unplaced_;  // registered, not yet in the per-frame lists
  std::vector<uint32_t> liveTouched_;  // classes that lost components in this destroy phase
  // A component became enabled without having started: the first-frame scan has work.
  bool startsPending_ = false;
  uint64_t componentEpoch_ = 0;
  std::vector<RoutineEntry> routines_;
  std::vector<InvokeEntry> invokes_;
  std::vector<DelayedDestroy> delayed_;
  std::vector<GameObject*> destroyObjs_;
  std::vector<Component*> destroyComps_;
  // Scratch of the destroy phase, kept between frames so that destroying allocates nothing.
  std::vector<GameObject*> dyingObjs_, allDyingObjs_, dyingTops_;
  std::vector<Component*> dyingComps_, allDyingComps_;
  std::vector<std::pair<int, EventListener>> listeners_;
  int nextListener_ = 1;
  std::vector<Component*> scratch_;
  std::vector<AudioSource*> audioScratch_;
  const SceneDef* pendingLoad_ = nullptr;
  std::string activeName_;
  int activeIndex_ = -1;
  uint64_t sceneLoads_ = 0;
  bool building_ = false;
  bool listsDirty_ = false;
  bool uiPress_ = false;
  Ref<Button> pressedButton_;
  uint64_t nextSerial_ = 1;
  uint64_t nextRoutine_ = 1;
  double fixedAccumulator_ = 0;
};

}  // namespace velto
