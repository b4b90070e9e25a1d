// What builds a class's table (ClassBuilder, the field conversions) and VELTO_REGISTER.
// Only .cpp files include it: the registration file of a directory (engine/engine_classes.cpp,
// game/<dir>/<dir>_classes.cpp, scenes/scene_classes.cpp), a .cpp that defines a `reflect` or
// the conversion of a type of its own (a FieldTraits specialisation), and the automation.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/field_text.h"
#include "engine/registry.h"

namespace velto {

/// Path of an object or of a component's object ("" when gone); defined by the engine.
std::string pathOfTracked(const Tracked* t);
/// Resolves a path in the current engine's scene; nullptr when absent.
GameObject* resolvePath(std::string_view path);
/// The current engine's template under a resource path; nullptr when absent.
GameObject* resolveResource(std::string_view path);

// --- Field value conversion -----------------------------------------------------------------


/// Path of an object or of a component's object ("" when gone); defined by the engine.
std::string pathOfTracked(const Tracked* t);
/// Resolves a path in the current engine's scene; nullptr when absent.
GameObject* resolvePath(std::string_view path);
/// The current engine's template under a resource path; nullptr when absent.
GameObject* resolveResource(std::string_view path);

// Numbers are range-checked before any conversion: a value the field cannot hold is an
// error, never an infinity or an undefined cast.
template <>
struct FieldTraits<int> {
  static Json to(int v) { return v; }
  /// Integers in the 32-bit range; a float is truncated toward zero.
  static int from(const Json& j) {
    if (!j.is_number()) throw std::invalid_argument("expected an integer");
    if (j.is_number_unsigned()) {
      if (j.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)) throw std::invalid_argument("integer out of range");
      return static_cast<int>(j.get<uint64_t>());
    }
    if (j.is_number_integer()) {
      int64_t v = j.get<int64_t>();
      if (v < INT32_MIN || v > INT32_MAX) throw std::invalid_argument("integer out of range");
      return static_cast<int>(v);
    }
    double d = j.get<double>();
    if (!(d > -2147483649.0 && d < 2147483648.0)) throw std::invalid_argument("integer out of range");
    return static_cast<int>(d);
  }
};
template <>
struct FieldTraits<double> {
  static Json to(double v) { return v; }
  /// Finite numbers.
  static double from(const Json& j) {
    if (!j.is_number()) throw std::invalid_argument("expected a number");
    double d = j.get<double>();
    if (!std::isfinite(d)) throw std::invalid_argument("number out of range");
    return d;
  }
};
template <>
struct FieldTraits<float> {
  static Json to(float v) { return v; }
  /// Finite numbers within the float range.
  static float from(const Json& j) {
    double d = FieldTraits<double>::from(j);
    if (std::fabs(d) > FLT_MAX) throw std::invalid_argument("number out of range");
    return static_cast<float>(d);
  }
};
template <>
struct FieldTraits<bool> {
  static Json to(bool v) { return v; }
  static bool from(const Json& j) {
    if (!j.is_boolean()) throw std::invalid_argument("expected a boolean");
    return j.get<bool>();
  }
};
template <>
struct FieldTraits<std::string> {
  static Json to(const std::string& v) { return v; }
  static std::string from(const Json& j) {
    if (!j.is_string()) throw std::invalid_argument("expected a string");
    return j.get<std::string>();
  }
};
template <>
struct FieldTraits<Vec3> {
  static Json to(Vec3 v) { return Json::array({v.x, v.y, v.z}); }
  static Vec3 from(const Json& j) {
    if (!j.is_array() || j.size() != 3) throw std::invalid_argument("expected [x, y, z]");
    return {FieldTraits<float>::from(j[0]), FieldTraits<float>::from(j[1]), FieldTraits<float>::from(j[2])};
  }
};
template <>
struct FieldTraits<Vec2> {
  static Json to(Vec2 v) { return Json::array({v.x, v.y}); }
  static Vec2 from(const Json& j) {
    if (!j.is_array() || j.size() != 2) throw std::invalid_argument("expected [x, y]");
    return {FieldTraits<float>::from(j[0]), FieldTraits<float>::from(j[1])};
  }
};
template <>
struct FieldTraits<Color> {
  static Json to(Color c) { return Json::array({c.r, c.g, c.b, c.a}); }
  static Color from(const Json& j) {
    if (!j.is_array() || j.size() != 4) throw std::invalid_argument("expected [r, g, b, a]");
    return {FieldTraits<float>::from(j[0]), FieldTraits<float>::from(j[1]), FieldTraits<float>::from(j[2]),
            FieldTraits<float>::from(j[3])};
  }
};
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static Json to(E v) { return static_cast<int>(v); }
  static E from(const Json& j) { return static_cast<E>(FieldTraits<int>::from(j)); }
};
template <class T>
struct FieldTraits<Ref<T>> {
  static Json to(const Ref<T>& r) {
    auto* p = r.get();
    if (!p) return nullptr;
    return pathOfTracked(p);
  }
  static Ref<T> from(const Json& j) {
    if (j.is_null()) return {};
    if (!j.is_string()) throw std::invalid_argument("expected a path or null");
    GameObject* o = resolvePath(j.get<std::string>());
    if (!o) throw std::invalid_argument("no object at " + j.get<std::string>());
    if constexpr (std::is_same_v<T, GameObject>) {
      return Ref<T>(o);
    } else {
      T* c = o->get<T>();
      if (!c) throw std::invalid_argument("object has no such component");
      return Ref<T>(c);
    }
  }
  static void remap(Ref<T>& r, const RemapTable& t) {
    if (Tracked* n = t.find(r.id())) r.setId(n->id());
  }
};
template <class T>
struct FieldTraits<std::vector<T>> {
  static Json to(const std::vector<T>& v) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(FieldTraits<T>::to(e));
    return a;
  }
  static std::vector<T> from(const Json& j) {
    if (!j.is_array()) throw std::invalid_argument("expected an array");
    std::vector<T> v;
    for (auto& e : j) v.push_back(FieldTraits<T>::from(e));
    return v;
  }
  static void remap(std::vector<T>& v, const RemapTable& t) {
    if constexpr (requires(T& x) { FieldTraits<T>::remap(x, t); })
      for (auto& e : v) FieldTraits<T>::remap(e, t);
  }
};

// The engine's own value types (rendering.h, audio.h); defined with their classes' tables.
struct Material;
struct AudioClip;
template <>
struct FieldTraits<std::shared_ptr<Material>> {
  static Json to(const std::shared_ptr<Material>& m);
  static std::shared_ptr<Material> from(const Json& j);
};
template <>
struct FieldTraits<AudioClip> {
  static Json to(const AudioClip& c);
  static AudioClip from(const Json& j);
};
template <>
struct FieldText<std::shared_ptr<Material>> {
  static void write(const std::shared_ptr<Material>& m, TextSink& out);
};
template <>
struct FieldText<AudioClip> {
  static void write(const AudioClip& c, TextSink& out);
};

/// Template fields (what a spawner copies): null or a resource path, never a live object,
/// so no spawner can copy itself or the scene it runs in.
template <class T>
struct TemplateTraits;
template <class T>
struct TemplateTraits<Ref<T>> {
  static Ref<T> from(const Json& j) {
    if (j.is_null()) return {};
    if (!j.is_string()) throw std::invalid_argument("expected a resource path or null");
    const std::string& p = j.get_ref<const std::string&>();
    GameObject* o = resolveResource(p);
    if (!o) {
      if (resolvePath(p)) throw std::invalid_argument("\"" + p + "\" is a live object of the scene, not a template");
      throw std::invalid_argument("no template at " + p);
    }
    if constexpr (std::is_same_v<T, GameObject>) {
      return Ref<T>(o);
    } else {
      T* c = o->get<T>();
      if (!c) throw std::invalid_argument("template has no such component");
      return Ref<T>(c);
    }
  }
};
template <class T>
struct TemplateTraits<std::vector<T>> {
  static std::vector<T> from(const Json& j) {
    if (!j.is_array()) throw std::invalid_argument("expected an array");
    std::vector<T> v;
    for (auto& e : j) v.push_back(TemplateTraits<T>::from(e));
    return v;
  }
};

template <class T>
using Decay = std::remove_cvref_t<T>;

/// A value's JSON text into `out`: by its writer, else through its JSON value.
template <class T>
void fieldText(const T& v, TextSink& out) {
  if constexpr (HasFieldText<T>) FieldText<T>::write(v, out);
  else field_text::json(FieldTraits<T>::to(v), out);
}

/// Builds a class's table; handed to T::reflect.
template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  /// A field of a base struct (a definition struct the class extends).
  template <class M, class B>
    requires(std::is_base_of_v<B, C> && !std::is_same_v<B, C>)
  ClassBuilder& field(std::string name, M B::*member) {
    return field(std::move(name), static_cast<M C::*>(member));
  }
  /// A field read and written through its member pointer.
  template <class M>
  ClassBuilder& field(std::string name, M C::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.get = [member](const Component& c) { return FieldTraits<M>::to(static_cast<const C&>(c).*member); };
    f.text = [member](const Component& c, TextSink& out) { fieldText(static_cast<const C&>(c).*member, out); };
    f.set = [member](Component& c, const Json& j) -> std::string {
      try {
        static_cast<C&>(c).*member = FieldTraits<M>::from(j);
        return {};
      } catch (const std::exception& e) {
        return e.what();
      }
    };
    if constexpr (requires(M& m, const RemapTable& t) { FieldTraits<M>::remap(m, t); })
      f.remap = [member](Component& c, const RemapTable& t) { FieldTraits<M>::remap(static_cast<C&>(c).*member, t); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  /// A bounded field of a base struct.
  template <class M, class B>
    requires(std::is_base_of_v<B, C> && !std::is_same_v<B, C>)
  ClassBuilder& field(std::string name, M B::*member, Range r) {
    return field(std::move(name), static_cast<M C::*>(member), r);
  }
  /// A numeric field (or vector or list of numbers) whose every number must lie in `r`.
  template <class M>
  ClassBuilder& field(std::string name, M C::*member, Range r) {
    field(std::move(name), member);
    FieldInfo& f = info_.fields.back();
    f.range = r;
    f.set = [member, r](Component& c, const Json& j) -> std::string {
      try {
        M v = FieldTraits<M>::from(j);  // the type error first: "expected a number" beats a range
        if (std::string e = rangeError(j, r); !e.empty()) return e;
        static_cast<C&>(c).*member = std::move(v);
        return {};
      } catch (const std::exception& e) {
        return e.what();
      }
    };
    return *this;
  }

  /// A template reference (or list of them) that a behaviour copies: `set` takes null or a
  /// resource path, never a live object of the scene.
  template <class M>
  ClassBuilder& templateField(std::string name, M C::*member) {
    field(std::move(name), member);
    FieldInfo& f = info_.fields.back();
    f.templateOnly = true;
    f.set = [member](Component& c, const Json& j) -> std::string {
      try {
        static_cast<C&>(c).*member = TemplateTraits<M>::from(j);
        return {};
      } catch (const std::exception& e) {
        return e.what();
      }
    };
    return *this;
  }

  /// A read-only value computed by a getter (shown by the inspector).
  template <class G>
  ClassBuilder& readout(std::string name, G getter) {
    FieldInfo f;
    f.name = std::move(name);
    f.get = [getter](const Component& c) {
      using R = Decay<decltype(getter(static_cast<const C&>(c)))>;
      return FieldTraits<R>::to(getter(static_cast<const C&>(c)));
    };
    f.text = [getter](const Component& c, TextSink& out) { fieldText(getter(static_cast<const C&>(c)), out); };
    f.set = [](Component&, const Json&) -> std::string { return "read-only field"; };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  /// The class's execution order (kOrderInput, kOrderDefault, kOrderFollow, kOrderView).
  ClassBuilder& order(int o) {
    info_.order = o;
    return *this;
  }

  /// An operation by name: a member function with up to three arguments of field types.
  template <class R, class... A>
  ClassBuilder& op(std::string name, R (C::*fn)(A...)) {
    OpInfo o;
    o.name = std::move(name);
    o.arity = sizeof...(A);
    o.call = [fn](Component& c, const Json& args) -> Json {
      if (!args.is_array() || args.size() != sizeof...(A))
        throw std::invalid_argument("expected " + std::to_string(sizeof...(A)) + " argument(s)");
      return invoke(static_cast<C&>(c), fn, args, std::index_sequence_for<A...>{});
    };
    info_.ops.push_back(std::move(o));
    return *this;
  }

  /// An operation whose numeric arguments must lie in their ranges (nullopt: unbounded);
  /// a call outside them runs nothing and is refused as bad arguments.
  template <class R, class... A>
  ClassBuilder& op(std::string name, R (C::*fn)(A...), std::vector<std::optional<Range>> ranges) {
    op(std::move(name), fn);
    OpInfo& o = info_.ops.back();
    o.argRanges = ranges;
    o.call = [fn, ranges = std::move(ranges)](Component& c, const Json& args) -> Json {
      if (!args.is_array() || args.size() != sizeof...(A))
        throw std::invalid_argument("expected " + std::to_string(sizeof...(A)) + " argument(s)");
      for (size_t i = 0; i < ranges.size() && i < args.size(); ++i)
        if (ranges[i])
          if (std::string e = rangeError(args[i], *ranges[i]); !e.empty())
            throw std::invalid_argument("argument " + std::to_string(i + 1) + " " + e);
      return invoke(static_cast<C&>(c), fn, args, std::index_sequence_for<A...>{});
    };
    return *this;
  }

 private:
  template <class R, class... A, size_t... I>
  static Json invoke(C& c, R (C::*fn)(A...), const Json& args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      (c.*fn)(FieldTraits<Decay<A>>::from(args[I])...);
      return nullptr;
    } else {
      return FieldTraits<Decay<R>>::to((c.*fn)(FieldTraits<Decay<A>>::from(args[I])...));
    }
  }
  ClassInfo& info_;
};

/// The next dense class number (ClassInfo::index).
uint32_t nextClassIndex();

/// Whether T, or a class between it and Component, overrides the moment `fn` of type `Sig`.
/// An override the registry cannot see (not public, or overloaded) counts as defined.
#define VELTO_DEFINES_MOMENT(T, fn, Sig)                                                 \
  ([] {                                                                                  \
    if constexpr (requires { &T::fn; }) return !std::is_same_v<decltype(&T::fn), Sig>; \
    else return true;                                                                    \
  }())

/// Builds and registers a class's table from T::reflect under `name`.
template <class T, class Base = typename T::BehaviourBase>
const ClassInfo* buildClassInfo(std::string name) {
  auto* ci = new ClassInfo();  // lives for the program, like the type itself
  ci->name = std::move(name);
  ci->index = nextClassIndex();
  if constexpr (!std::is_same_v<Base, Component> && requires { typename Base::BehaviourClass; })
    if constexpr (std::is_same_v<typename Base::BehaviourClass, Base>) ci->base = &Base::staticInfo();
  using Plain = void (Component::*)();
  using Touch = void (Component::*)(Collider&);
  ci->moments = static_cast<uint8_t>(
      (VELTO_DEFINES_MOMENT(T, onUpdate, Plain) ? kMomentUpdate : 0) |
      (VELTO_DEFINES_MOMENT(T, onLateUpdate, Plain) ? kMomentLateUpdate : 0) |
      (VELTO_DEFINES_MOMENT(T, onFixedUpdate, Plain) ? kMomentFixedUpdate : 0) |
      (VELTO_DEFINES_MOMENT(T, onTriggerEnter, Touch) ? kMomentTriggerEnter : 0) |
      (VELTO_DEFINES_MOMENT(T, onTriggerStay, Touch) ? kMomentTriggerStay : 0) |
      (VELTO_DEFINES_MOMENT(T, onTriggerExit, Touch) ? kMomentTriggerExit : 0));
  if (ci->base) ci->order = ci->base->order;
  ClassBuilder<T> b(*ci);
  if constexpr (requires { T::reflect(b); }) T::reflect(b);
  ClassRegistry::add(ci);
  return ci;
}


/// Builds the table of `Name` (a class in this namespace, named with VELTO_CLASS) from its
/// `reflect` and registers it before main runs. Write it once per class, in a .cpp, inside the
/// class's namespace.
#define VELTO_REGISTER(Name)                                                            \
  const ::velto::ClassInfo* veltoClassTable(Name*) {                                    \
    return ::velto::buildClassInfo<Name>(Name::className);                              \
  }                                                                                     \
  [[maybe_unused]] static const ::velto::ClassInfo& veltoRegistered##Name = Name::staticInfo();

}  // namespace velto
