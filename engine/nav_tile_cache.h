// Walkable-mesh tiles kept in a file between runs. A tile is a pure function of its input
// triangles, its settings and the code that builds it (this program and the Recast and Detour
// libraries, told apart by their build ids), so a tile found under the key of the same inputs
// is the tile the builder would make, byte for byte.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/nav_tiles.h"

namespace velto::nav {

class TileCache {
 public:
  struct Key {
    uint64_t a = 0, b = 0;
    bool operator==(const Key&) const = default;
  };

  /// The cache file; empty turns the cache off. The file is read at the first lookup.
  void setPath(std::string path);
  bool enabled() const { return !path_.empty() && identity_ != 0; }
  const std::string& path() const { return path_; }

  /// The key of one tile's inputs.
  Key keyOf(const TileSettings& s, int tx, int ty, const std::vector<float>& verts,
            const std::vector<unsigned char>& areas, float ymin, float ymax) const;
  /// The tile kept under `key`: true when there is one, with `data` a copy the caller owns
  /// (dtFree; nullptr for a tile with nothing walkable) and `size` its length. Any trouble
  /// reading the file is left in `problem` once (then the cache starts empty).
  bool find(const Key& key, unsigned char*& data, int& size, std::string& problem);
  /// Keeps a tile just built (copied); `data` nullptr for a tile with nothing walkable.
  void put(const Key& key, const unsigned char* data, int size);
  /// Writes the file when a tile was put since it was read; "" or what went wrong.
  std::string save();

  /// Most bytes of tiles the file keeps: those used last are kept first.
  static constexpr size_t kMaxBytes = 32u << 20;

 private:
  struct KeyHash {
    size_t operator()(const Key& k) const { return static_cast<size_t>(k.a); }
  };
  struct Entry {
    std::vector<unsigned char> data;
    uint64_t used = 0;  // order of last use (a later use, a higher number)
  };
  void load(std::string& problem);

  std::string path_;
  uint64_t identity_ = 0;
  bool loaded_ = false, dirty_ = false;
  uint64_t clock_ = 0;
  std::unordered_map<Key, Entry, KeyHash> entries_;
};

/// A digest of the code that builds tiles: the build ids of this program and of the loaded
/// Recast and Detour libraries; 0 when this program has none (then nothing is cached).
uint64_t builderIdentity();

}  // namespace velto::nav
