/*
 * Stores built navigation tiles under a 128-bit digest of their inputs, in memory and in one file,
 * so that a tile with unchanged inputs can skip Recast. Setting a path empties the memory; the
 * first find then reads the file, find and put copy tiles out and in, and save writes the file
 * when something has changed. A put or save ahead of that first find would work without the stored
 * tiles. The file's contents must pass a checksum and match Detour's tile layout, and one bad spot
 * drops them all.
 */
#include "engine/nav_tile_cache.h"

#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>

namespace velto::nav {

namespace {

constexpr char kMagic[8] = {'V', 'N', 'A', 'V', 'T', 'C', '1', '\0'};
// Larger files are not ours (the writer keeps kMaxBytes of tiles).
constexpr size_t kMaxFileBytes = TileCache::kMaxBytes + (8u << 20);

// Each step can be undone, so different inputs stay different.
uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

/// Two independent 64-bit lanes over a byte stream: 128 bits keep two inputs apart.
struct Digest {
  uint64_t a = 0x9e3779b97f4a7c15ull, b = 0x6a09e667f3bcc909ull;
  void word(uint64_t w) {
    // A multiplication carries a change only towards the higher bits; the rotation here and the
    // shift in the other lane bring it back down for the next word.
    a = (a ^ w) * 0x100000001b3ull;
    a = (a << 29) | (a >> 35);
    b = (b + w) * 0xc2b2ae3d27d4eb4full;
    b ^= b >> 31;
  }
  void bytes(const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    // The length goes in first, so the same bytes split differently over several calls give a
    // different stream. 12 bytes add the length, one full word and a zero-padded tail.
    word(n);
    for (; n >= 8 && c; n -= 8, c += 8) {
      uint64_t w;
      std::memcpy(&w, c, 8);
      word(w);
    }
    uint64_t tail = 0;
    if (n) std::memcpy(&tail, c, n);  // c may be null when nothing is left
    word(tail);
  }
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
  TileCache::Key key() const { return {mix(a), mix(b ^ a)}; }
};

/// The length Detour's tile builder gives a tile with this header's counts; -1 if they are
/// out of range.
long long detourTileBytes(const dtMeshHeader& h) {
  const int counts[] = {h.vertCount,      h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  for (int c : counts)
    if (c < 0 || c > (1 << 20)) return -1;
  auto a4 = [](long long x) { return (x + 3) & ~3ll; };
  return a4(sizeof(dtMeshHeader)) + a4(sizeof(float) * 3ll * h.vertCount) + a4(sizeof(dtPoly) * 1ll * h.polyCount) +
         a4(sizeof(dtLink) * 1ll * h.maxLinkCount) + a4(sizeof(dtPolyDetail) * 1ll * h.detailMeshCount) +
         a4(sizeof(float) * 3ll * h.detailVertCount) + a4(4ll * h.detailTriCount) +
         a4(sizeof(dtBVNode) * 1ll * h.bvNodeCount) + a4(sizeof(dtOffMeshConnection) * 1ll * h.offMeshConCount);
}

/// A stored tile is Detour's own layout: its header's magic, version and counts account for
/// every byte (an empty entry is a tile with nothing walkable).
bool plausibleTile(const std::vector<unsigned char>& d) {
  if (d.empty()) return true;
  if (d.size() < sizeof(dtMeshHeader)) return false;
  dtMeshHeader h;
  std::memcpy(&h, d.data(), sizeof h);
  // Detour finds a tile's arrays from these counts, so counts that did not fit the size would send
  // it past the end of the buffer.
  return h.magic == DT_NAVMESH_MAGIC && h.version == DT_NAVMESH_VERSION &&
         detourTileBytes(h) == static_cast<long long>(d.size());
}

struct Reader {
  const std::vector<char>& buf;
  size_t at = 0;
  bool ok = true;
  template <class T>
  T get() {
    T v{};
    // A read past the end returns zero and leaves `ok` false for good, so callers can read several
    // values and test once.
    if (at + sizeof v > buf.size()) { ok = false; return v; }
    std::memcpy(&v, buf.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
};

template <class T>
void append(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

// Digests the GNU build IDs of the program and of the Recast and Detour libraries loaded with it,
// so a changed binary gets keys of its own. 0 means the program has no such ID; the | 1 keeps a
// real identity from being 0.
uint64_t builderIdentity() {
  struct Acc {
    Digest d;
    bool self = false;
  } acc;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* p) {
        auto& acc = *static_cast<Acc*>(p);
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        const bool self = name.empty();  // the program itself
        if (!self && name.find("libRecast") == std::string::npos && name.find("libDetour") == std::string::npos)
          return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_NOTE) continue;
          const auto* c = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
          for (size_t at = 0; at + sizeof(ElfW(Nhdr)) <= ph.p_memsz;) {
            ElfW(Nhdr) n;
            std::memcpy(&n, c + at, sizeof n);
            // Name and descriptor are padded to 4 bytes: after the 12-byte header and the name
            // "GNU" with its zero (4 bytes) an ID starts at 16, and one of 20 bytes ends at 36.
            const size_t nameAt = at + sizeof n, descAt = nameAt + ((n.n_namesz + 3) & ~3u);
            if (n.n_type == NT_GNU_BUILD_ID && descAt + n.n_descsz <= ph.p_memsz) {
              acc.d.bytes(c + descAt, n.n_descsz);
              acc.self = acc.self || self;
            }
            at = descAt + ((n.n_descsz + 3) & ~3u);
          }
        }
        return 0;
      },
      &acc);
  return acc.self ? acc.d.key().a | 1 : 0;
}

void TileCache::setPath(std::string path) {
  path_ = std::move(path);
  identity_ = path_.empty() ? 0 : builderIdentity();
  loaded_ = dirty_ = false;
  entries_.clear();
}

TileCache::Key TileCache::keyOf(const TileSettings& s, int tx, int ty, const std::vector<float>& verts,
                                const std::vector<unsigned char>& areas, float ymin, float ymax) const {
  Digest d;
  d.value(identity_);
  // Every field a tile's build reads, one by one (the struct's padding is not data).
  d.value(s.agentRadius);
  d.value(s.agentHeight);
  d.value(s.maxClimb);
  d.value(s.maxSlope);
  d.value(s.cellSize);
  d.value(s.cellHeight);
  d.value(s.tileCells);
  d.value(tx);
  d.value(ty);
  d.value(ymin);
  d.value(ymax);
  // The raw bytes count, order included: the same boxes gathered in another marker order give
  // another key, which means a new build of the tile.
  d.bytes(verts.data(), verts.size() * sizeof(float));
  d.bytes(areas.data(), areas.size());
  return d.key();
}

void TileCache::load(std::string& problem) {
  // Set first, so a missing or damaged file is not tried again at every find.
  loaded_ = true;
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path_, ec);
  if (ec) return;  // none yet
  auto damaged = [&](const std::string& why) {
    problem = "the tile cache " + path_ + " is damaged (" + why + "); its tiles are built again";
    entries_.clear();
    dirty_ = true;  // written anew at the next save
  };
  if (bytes > kMaxFileBytes) return damaged("too large");
  std::ifstream f(path_, std::ios::binary);
  std::vector<char> buf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (buf.size() != bytes) return damaged("unreadable");
  if (buf.size() < sizeof kMagic + 8 + 4 + 8 || std::memcmp(buf.data(), kMagic, sizeof kMagic) != 0)
    return damaged("not a tile cache");
  Digest sum;
  sum.bytes(buf.data(), buf.size() - 8);
  uint64_t stored = 0;
  std::memcpy(&stored, buf.data() + buf.size() - 8, 8);
  if (stored != sum.key().a) return damaged("checksum");
  Reader r{buf, sizeof kMagic};
  // The writer's identity. Tiles of other builds stay (their keys hold their builds' identity,
  // so they never match this one's): several builds of the game may share the file.
  r.get<uint64_t>();
  const uint32_t count = r.get<uint32_t>();
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    Key k{r.get<uint64_t>(), r.get<uint64_t>()};
    const uint32_t size = r.get<uint32_t>();
    // The last 8 bytes are the checksum, so no tile may reach into them.
    if (!r.ok || r.at + size > buf.size() - 8) return damaged("truncated");
    Entry e;
    e.data.assign(buf.begin() + static_cast<std::ptrdiff_t>(r.at), buf.begin() + static_cast<std::ptrdiff_t>(r.at + size));
    r.at += size;
    if (!plausibleTile(e.data)) return damaged("a tile of the wrong shape");
    e.used = count - i;  // the file lists the last used first
    entries_[k] = std::move(e);
  }
  if (!r.ok || r.at != buf.size() - 8) return damaged("truncated");
  // Above every `used` just read, so what is found or stored from now on ranks as newer: 3 tiles
  // hold 3, 2 and 1, and the next use gets 5.
  clock_ = count + 1;
}

bool TileCache::find(const Key& key, unsigned char*& data, int& size, std::string& problem) {
  data = nullptr;
  size = 0;
  if (!enabled()) return false;
  if (!loaded_) load(problem);
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  it->second.used = ++clock_;  // kept in the file by this order when it is next written
  const std::vector<unsigned char>& d = it->second.data;
  if (d.empty()) return true;
  // The mesh releases tiles with dtFree, so the copy must come from dtAlloc; the entry keeps its
  // own bytes.
  data = static_cast<unsigned char*>(dtAlloc(d.size(), DT_ALLOC_PERM));
  if (!data) return false;
  std::memcpy(data, d.data(), d.size());
  size = static_cast<int>(d.size());
  return true;
}

void TileCache::put(const Key& key, const unsigned char* data, int size) {
  if (!enabled()) return;
  Entry& e = entries_[key];
  // Null data becomes an empty entry, which find reports as found without data.
  e.data.assign(data, data + (data && size > 0 ? size : 0));
  e.used = ++clock_;
  dirty_ = true;
}

std::string TileCache::save() {
  if (!enabled() || !dirty_) return "";
  std::vector<std::pair<uint64_t, const std::pair<const Key, Entry>*>> order;
  for (const auto& kv : entries_) order.push_back({kv.second.used, &kv});
  std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  std::string out(kMagic, sizeof kMagic);
  append(out, identity_);
  const size_t countAt = out.size();
  // Holds the place of the count, which is known only after the loop.
  append(out, uint32_t{0});
  uint32_t count = 0;
  size_t kept = 0;
  for (const auto& [used, kv] : order) {
    const std::vector<unsigned char>& d = kv->second.data;
    // Stops at the first tile that does not fit, so it and all those used less recently are left
    // out of the file; they stay in memory.
    if (kept + d.size() > kMaxBytes) break;
    append(out, kv->first.a);
    append(out, kv->first.b);
    append(out, static_cast<uint32_t>(d.size()));
    out.append(reinterpret_cast<const char*>(d.data()), d.size());
    kept += d.size();
    ++count;
  }
  std::memcpy(out.data() + countAt, &count, sizeof count);
  Digest sum;
  sum.bytes(out.data(), out.size());
  append(out, sum.key().a);
  // Whole or not at all: written beside the file, then put in its place.
  std::error_code ec;
  const std::filesystem::path target(path_);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // The process number keeps two processes that share the file from writing to the same temporary
  // one.
  const std::string tmp = path_ + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f) {
      std::filesystem::remove(tmp, ec);
      return "cannot write the tile cache " + path_;
    }
  }
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return "cannot write the tile cache " + path_;
  }
  // Reached only after the rename: a failed save leaves the flag set, so the next one tries again.
  dirty_ = false;
  return "";
}

}  // namespace velto::nav
