#include "engine/field_text.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include "engine/object.h"

namespace velto::field_text {

namespace {

// The JSON library's writer, pointed at whichever sink asks (main thread, like every hash).
struct SinkAdapter final : nlohmann::detail::output_adapter_protocol<char> {
  TextSink* sink = nullptr;
  void write_character(char c) override { sink->put(c); }
  void write_characters(const char* s, std::size_t n) override { sink->write(s, n); }
};

// Whether `s` is UTF-8 as the JSON library's decoder accepts it (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool validUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  auto cont = [&](const unsigned char* q, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return q < end && *q >= lo && *q <= hi;
  };
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) { ++p; continue; }
    int n = 0;
    bool ok = false;
    if (c >= 0xC2 && c <= 0xDF) n = 1, ok = cont(p + 1);
    else if (c == 0xE0) n = 2, ok = cont(p + 1, 0xA0) && cont(p + 2);
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) n = 2, ok = cont(p + 1) && cont(p + 2);
    else if (c == 0xED) n = 2, ok = cont(p + 1, 0x80, 0x9F) && cont(p + 2);
    else if (c == 0xF0) n = 3, ok = cont(p + 1, 0x90) && cont(p + 2) && cont(p + 3);
    else if (c >= 0xF1 && c <= 0xF3) n = 3, ok = cont(p + 1) && cont(p + 2) && cont(p + 3);
    else if (c == 0xF4) n = 3, ok = cont(p + 1, 0x80, 0x8F) && cont(p + 2) && cont(p + 3);
    if (!ok) return false;
    p += n + 1;
  }
  return true;
}

}  // namespace

void number(double v, TextSink& out) {
  if (!std::isfinite(v)) return out.put("null");
  char buf[64];
  char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
  out.write(buf, static_cast<size_t>(end - buf));
}

void integer(long long v, TextSink& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.write(buf, static_cast<size_t>(r.ptr - buf));
}

void numbers(std::initializer_list<float> v, TextSink& out) {
  out.put('[');
  for (const float* x = v.begin(); x != v.end(); ++x) {
    if (x != v.begin()) out.put(',');
    number(*x, out);
  }
  out.put(']');
}

void string(std::string_view s, TextSink& out) {
  // Text the library would refuse goes through it, so that it fails the same way.
  if (!validUtf8(s)) return json(nlohmann::json(std::string(s)), out);
  out.put('"');
  size_t run = 0;  // bytes copied as they are, written in one piece
  const char* from = s.data();
  auto flush = [&](size_t i) {
    if (i > run) out.write(from + run, i - run);
    run = i + 1;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const char* named = nullptr;
    switch (c) {
      case '"': named = "\\\""; break;
      case '\\': named = "\\\\"; break;
      case '\b': named = "\\b"; break;
      case '\f': named = "\\f"; break;
      case '\n': named = "\\n"; break;
      case '\r': named = "\\r"; break;
      case '\t': named = "\\t"; break;
      default:
        if (c >= 0x20) continue;
    }
    flush(i);
    if (named) {
      out.put(named);
    } else {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      out.write(u, 6);
    }
  }
  flush(s.size());
  out.put('"');
}

void json(const nlohmann::json& j, TextSink& out) {
  static auto adapter = std::make_shared<SinkAdapter>();
  static nlohmann::detail::serializer<nlohmann::json> writer(adapter, ' ');
  TextSink* outer = adapter->sink;  // a writer inside a writer (never today) keeps its sink
  adapter->sink = &out;
  writer.dump(j, false, false, 0);
  adapter->sink = outer;
}

void path(const Tracked* t, TextSink& out) {
  if (!t) return out.put("null");
  const GameObject* o = dynamic_cast<const GameObject*>(t);
  if (!o)
    if (auto* c = dynamic_cast<const Component*>(t)) o = c->owner();
  static std::string buf;  // keeps its room from path to path
  buf.clear();
  if (o) o->appendPath(buf);
  string(buf, out);
}

}  // namespace velto::field_text
