#include "engine/field_text.h"

#include <charconv>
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

bool plainAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) return false;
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

void string(std::string_view s, TextSink& out) {
  if (!plainAscii(s)) return json(nlohmann::json(std::string(s)), out);  // escapes, other scripts
  out.put('"');
  out.write(s.data(), s.size());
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
