// A field's value as the compact JSON text the registry's `get` would dump, written piece by
// piece into a sink: the state hashes read every field of a scene each time, and building each
// value and its string would allocate per field. The text is the same byte for byte (numbers by
// the JSON library's own shortest form), so hashes over it keep their values.
#pragma once
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/field_text_fwd.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace velto {

/// Receives text in pieces (a running hash, for instance).
class TextSink {
 public:
  virtual void write(const char* p, size_t n) = 0;
  void put(std::string_view s) { write(s.data(), s.size()); }
  void put(char c) { write(&c, 1); }

 protected:
  ~TextSink() = default;
};

namespace field_text {
void number(double v, TextSink& out);
void integer(long long v, TextSink& out);
/// A JSON array of numbers, as vectors and colours are written.
void numbers(std::initializer_list<float> v, TextSink& out);
/// A string literal: quoted and escaped as the JSON library escapes it.
void string(std::string_view s, TextSink& out);
/// Any value through the JSON library's own writer (types without a writer here).
void json(const nlohmann::json& j, TextSink& out);
/// The path of an object or of a component's object, as a string literal; null when gone.
void path(const Tracked* t, TextSink& out);
}  // namespace field_text


template <>
struct FieldText<int> {
  static void write(int v, TextSink& out) { field_text::integer(v, out); }
};
template <>
struct FieldText<double> {
  static void write(double v, TextSink& out) { field_text::number(v, out); }
};
template <>
struct FieldText<float> {
  static void write(float v, TextSink& out) { field_text::number(v, out); }
};
template <>
struct FieldText<bool> {
  static void write(bool v, TextSink& out) { out.put(v ? std::string_view("true") : std::string_view("false")); }
};
template <>
struct FieldText<std::string> {
  static void write(const std::string& v, TextSink& out) { field_text::string(v, out); }
};
template <>
struct FieldText<Vec3> {
  static void write(Vec3 v, TextSink& out) { field_text::numbers({v.x, v.y, v.z}, out); }
};
template <>
struct FieldText<Vec2> {
  static void write(Vec2 v, TextSink& out) { field_text::numbers({v.x, v.y}, out); }
};
template <>
struct FieldText<Color> {
  static void write(Color c, TextSink& out) { field_text::numbers({c.r, c.g, c.b, c.a}, out); }
};
template <class E>
struct FieldText<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void write(E v, TextSink& out) { field_text::integer(static_cast<int>(v), out); }
};
template <class T>
struct FieldText<Ref<T>> {
  static void write(const Ref<T>& r, TextSink& out) { field_text::path(r.get(), out); }
};

template <class T>
concept HasFieldText = requires(const T& v, TextSink& out) { FieldText<T>::write(v, out); };

template <class T>
  requires HasFieldText<T>
struct FieldText<std::vector<T>> {
  static void write(const std::vector<T>& v, TextSink& out) {
    out.put('[');
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out.put(',');
      FieldText<T>::write(v[i], out);
    }
    out.put(']');
  }
};

}  // namespace velto
