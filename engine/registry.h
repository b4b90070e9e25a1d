// The class registry: every component type lists its fields and operations under their
// public names in one static `reflect` function next to its declaration. Calls by name,
// interface buttons, the inspector and the automation interface all read that table.
//
//   // spinner.h
//   class Spinner : public Behaviour<Spinner> {
//     VELTO_CLASS(Spinner)
//    public:
//     float speed = 90;
//     void Spin(float degrees);
//     static void reflect(auto& c) { c.field("speed", &Spinner::speed).op("Spin", &Spinner::Spin); }
//   };
//   // the directory's registration file (game/store/store_classes.cpp, ...)
//   #include "engine/class_builder.h"
//   VELTO_REGISTER(Spinner)
//
// This header is light (no JSON library, no builder): every behaviour header includes it.
// `reflect` takes `auto&` so that its body is compiled only where VELTO_REGISTER builds the
// table: one file per directory, which includes engine/class_builder.h. (A `reflect` defined
// in the class's .cpp takes `ClassBuilder<Spinner>&` and that .cpp includes the builder.)
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/field_text_fwd.h"
#include "engine/object.h"

namespace velto {

using Json = nlohmann::json;

/// Old id -> new object, built while a template tree is copied.
struct RemapTable {
  std::vector<std::pair<ObjectId, Tracked*>> map;
  Tracked* find(ObjectId id) const {
    for (auto& [k, v] : map)
      if (k == id) return v;
    return nullptr;
  }
};

/// Inclusive bounds of a numeric field or argument (every number of a vector or list).
struct Range {
  double lo, hi;
};

/// Empty when every number inside `j` lies in `r` (other values are left to the type check),
/// else the error text ("must be from LO to HI").
std::string rangeError(const Json& j, Range r);

struct FieldInfo {
  std::string name;
  std::function<Json(const Component&)> get;
  /// Returns an error text, empty on success.
  std::function<std::string(Component&, const Json&)> set;
  std::function<void(Component&, const RemapTable&)> remap;
  /// Writes the text `get(c).dump()` gives without building it (state hashes).
  std::function<void(const Component&, TextSink&)> text;
  /// The values `set` accepts, when the field is bounded.
  std::optional<Range> range;
  /// Takes only templates (resource paths) or null, never a live object of the scene.
  bool templateOnly = false;
};

struct OpInfo {
  std::string name;
  int arity = 0;
  /// Bounds of the numeric arguments, in order (empty: unbounded).
  std::vector<std::optional<Range>> argRanges;
  /// Runs the operation; throws std::invalid_argument on bad arguments (caught by callers).
  std::function<Json(Component&, const Json& args)> call;
};

/// Moments a class defines (bits of ClassInfo::moments); the engine calls only those.
enum Moment : uint8_t {
  kMomentUpdate = 1,
  kMomentLateUpdate = 2,
  kMomentFixedUpdate = 4,
  kMomentTriggerEnter = 8,
  kMomentTriggerStay = 16,
  kMomentTriggerExit = 32,
  kMomentContacts = kMomentTriggerEnter | kMomentTriggerStay | kMomentTriggerExit,
};

/// When a class's per-frame moments (onFixedUpdate, onUpdate, onLateUpdate) run relative to
/// other classes' (ClassInfo::order): lower first; components of one order run in creation
/// order, so a run stays deterministic. A class names its order in its table
/// (`c.order(kOrderInput)`); one that names none takes the order of the class it extends, else
/// kOrderDefault.
inline constexpr int kOrderInput = -100;  ///< reads the frame's input and publishes it (a joystick)
inline constexpr int kOrderDefault = 0;   ///< acts on what was read: movers, game rules
inline constexpr int kOrderFollow = 100;  ///< reads where others ended up (a camera following the avatar)
inline constexpr int kOrderView = 200;    ///< reads the camera's view (walls fading before it, labels placed on it)

struct ClassInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  /// The concrete class this one extends (Behaviour<T, Base>); nullptr when none.
  const ClassInfo* base = nullptr;
  /// Dense number of the class in this program; indexes the engine's lists of live components.
  uint32_t index = 0;
  /// The Moment bits of the moments the class or one it extends defines.
  uint8_t moments = 0;
  /// Execution order of its per-frame moments (kOrderInput ... kOrderView; lower runs first).
  int order = kOrderDefault;
  /// Whether it defines any of the moments in `m`.
  bool defines(Moment m) const { return (moments & m) != 0; }
  const OpInfo* op(std::string_view n) const {
    for (auto& o : ops)
      if (o.name == n) return &o;
    return nullptr;
  }
  const FieldInfo* field(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
};

/// Every component class of the program, by its own name, registered before main runs.
class ClassRegistry {
 public:
  /// The class named `name`; nullptr when there is none.
  static const ClassInfo* find(std::string_view name);
  /// Adds a class; a second class of the same name is ignored.
  static void add(const ClassInfo* info);
  /// Every class, sorted by name.
  static std::vector<const ClassInfo*> all();
};

template <class C>
class ClassBuilder;

/// How a field or argument type converts to and from its JSON form: `static Json to(const T&)`,
/// `static T from(const Json&)` (throws std::invalid_argument), optionally `remap`. The
/// engine's are in engine/class_builder.h; a game type declares its own beside the type and
/// defines it in a .cpp, so that no header needs the JSON library.
template <class T, class = void>
struct FieldTraits;

/// Names a component class: put `VELTO_CLASS(Name)` first in the body of every class that
/// derives from Behaviour<Name>, and `VELTO_REGISTER(Name)` in one .cpp (engine/class_builder.h).
/// The name is the class's own, as written (no compiler spelling), and is what the registry,
/// calls by name and the automation interface use.
#define VELTO_CLASS(Name) VELTO_CLASS_NAMED(Name, #Name)

/// Like VELTO_CLASS, for a class whose public name (registry, saved data, scripts) differs
/// from its C++ name: `VELTO_CLASS_NAMED(Shelf, "FoodPlaceManager")`.
#define VELTO_CLASS_NAMED(Name, PublicName)                       \
 public:                                                          \
  static constexpr const char* className = PublicName;            \
  /* Defined by VELTO_REGISTER(Name); found by argument lookup. */ \
  friend const ::velto::ClassInfo* veltoClassTable(Name*);        \
                                                                  \
 private:

/// Base for every concrete component: gives it its class table and its copy. `Base` is
/// Component, or the concrete component a class extends (it then keeps a table of its own).
/// T must be copy-constructible (field values are copied when a template is spawned) and
/// name itself with VELTO_CLASS. Every such class is registered before main runs (by its
/// VELTO_REGISTER line).
template <class T, class Base = Component>
class Behaviour : public Base {
 public:
  /// The class this Behaviour names (a class derived from T without a Behaviour of its own
  /// still reads T here).
  using BehaviourClass = T;
  /// The concrete class it extends, Component when none.
  using BehaviourBase = Base;
  static const ClassInfo& staticInfo() {
    static const ClassInfo* info = veltoClassTable(static_cast<T*>(nullptr));
    return *info;
  }
  const ClassInfo& classInfo() const override { return staticInfo(); }
  std::unique_ptr<Component> clone() const override {
    return std::make_unique<T>(static_cast<const T&>(*this));
  }

 protected:
  Behaviour() = default;
  Behaviour(const Behaviour& o) = default;
};

/// The empty argument list (shared, so calls without arguments build no list of their own).
const Json& noArguments();
/// Runs a registered operation of any component by name. Unknown names and bad
/// arguments are logged as errors and return null; nothing throws to the caller.
Json callOperation(Component& c, std::string_view op, const Json& args = noArguments());

}  // namespace velto
