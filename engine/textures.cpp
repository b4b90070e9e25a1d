#include "engine/textures.h"

#include <utility>

namespace velto {

namespace {
struct Entry {
  std::string name;
  TilePattern pattern;
};
// Filled by registrars during static initialisation, read-only afterwards (a front-end's
// picture worker reads it while the main thread runs).
std::vector<Entry>& entries() {
  static std::vector<Entry> list;
  return list;
}
}  // namespace

void TextureRegistry::add(std::string name, const TilePattern& p) {
  for (Entry& e : entries())
    if (e.name == name) { e.pattern = p; return; }
  entries().push_back({std::move(name), p});
}

const TilePattern* TextureRegistry::find(std::string_view name) {
  for (const Entry& e : entries())
    if (e.name == name) return &e.pattern;
  return nullptr;
}

std::vector<std::string> TextureRegistry::names() {
  std::vector<std::string> out;
  for (const Entry& e : entries()) out.push_back(e.name);
  return out;
}

}  // namespace velto
