// Engine-private: the navigation's state, shared by its three parts — navigation.cpp (life
// cycle and queries), nav_mesh.cpp (markers and tile building) and nav_crowd.cpp (agents).
#pragma once
#include <algorithm>
#include <cmath>
#include <set>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include "engine/rendering.h"
#include "engine/engine.h"
#include "engine/nav_tile_cache.h"
#include "engine/nav_tiles.h"
#include "engine/navigation.h"
#include "engine/physics.h"

namespace velto {

namespace nav {
inline constexpr int kMaxPathPolys = 256;
// Below this a destination counts as reached even with a stopping distance of 0: the crowd
// slows agents down towards the very end of a path and would otherwise crawl.
inline constexpr float kArriveTolerance = 0.05f;
// Slowest speed while braking for the end of a path, so the last stretch does not crawl.
inline constexpr float kMinBrakeSpeed = 0.5f;
// Range a standing agent looks for neighbours in: nothing, so nobody shoves it.
inline constexpr float kStandingQueryRange = 1e-4f;
// Obstacle-avoidance settings by crowd: an agent with another within this share of its
// neighbour range samples finely, one alone coarsely.
inline constexpr unsigned char kAvoidCrowded = 0, kAvoidAlone = 1;
inline constexpr float kAvoidNearShare = 0.5f;

// Nearest-polygon search boxes, tried in turn: close to the point, then wider.
inline constexpr float kSearchSteps[][3] = {{1.0f, 2.5f, 1.0f}, {8.0f, 8.0f, 8.0f}, {64.0f, 64.0f, 64.0f}};

// Tile indices are clamped to this magnitude before any float-to-int conversion.
inline constexpr int kMaxTileIndex = 1 << 20;

inline const float* fp(const Vec3& v) { return &v.x; }
inline Vec3 v3(const float* f) { return {f[0], f[1], f[2]}; }
}  // namespace nav

struct Navigation::Impl {
  struct Key {
    int x = 0, y = 0;
    auto operator<=>(const Key&) const = default;
  };
  struct Staged {
    Key key;
    unsigned char* data;
    int size;
  };

  Navigation& nav;
  Engine& eng;
  rcContext ctx{false};
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  dtQueryFilter filter;
  nav::TileSettings built;  // settings the current mesh was made with
  bool started = false;
  bool replanAll = false;
  int version = 0;
  nav::TileCache tileCache;
  int tilesBuilt = 0;  // by Recast since the scene started (the rest came from the cache)

  std::vector<NavFloor*> floors;
  std::vector<NavObstacle*> obstacles;
  std::vector<NavAgent*> agents;

  std::vector<Key> queue;
  size_t queueHead = 0;
  std::set<Key> queued;
  std::vector<Staged> staged;

  std::vector<float> geomVerts;
  std::vector<unsigned char> geomAreas;
  mutable std::vector<float> straight;
  mutable std::vector<Vec3> debugTris;
  mutable int debugVersion = -1;

  Impl(Navigation& n, Engine& e) : nav(n), eng(e) {
    straight.resize(nav::kMaxPathPolys * 3);
    agents.reserve(64);
  }
  ~Impl() { freeAll(); }

  // --- Life cycle and queries (navigation.cpp) ---------------------------------------------
  void freeAll();
  nav::TileSettings settings() const;
  bool nearest(Vec3 p, dtPolyRef& ref, Vec3& out) const;
  float straightLength(const float* from, const float* to, const dtPolyRef* path, int n, std::vector<Vec3>* pts) const;

  // --- Mesh building (nav_mesh.cpp) ----------------------------------------------------------
  bool createMesh();
  void addBoxTriangles(std::vector<float>& verts, std::vector<unsigned char>& areas, const Mat4& m, Vec3 c, Vec3 s,
                       bool floor, float cosSlope, float& ymin, float& ymax);
  /// The triangles that shape tile k (floors first); false when no floor reaches it.
  bool gatherTile(Key k, std::vector<float>& verts, std::vector<unsigned char>& areas, float& ymin, float& ymax);
  unsigned char* buildTile(Key k, int& size);
  /// The cached tile for these inputs: true with `data`/`size` set (data may be nullptr: no
  /// walkable ground there); false when it must be built.
  bool cachedTile(const nav::TileCache::Key& key, Key k, unsigned char*& data, int& size);
  void placeTile(Key k, unsigned char* data, int size);
  void tileRange(const NavBounds& bb, float grow, int& x0, int& z0, int& x1, int& z1) const;
  // Tiles a change of this box rebuilds.
  long long tilesTouched(const NavBounds& bb) const;
  void markDirty(const NavBounds& bb);
  void buildAll();
  // Builds a few queued tiles; swaps them all in once the queue is empty, so agents never
  // see a half-updated mesh.
  void processTiles();

  // --- Crowd (nav_crowd.cpp) -----------------------------------------------------------------
  dtCrowdAgentParams params(const NavAgent& a, const dtCrowdAgent* ag) const;
  static bool sameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b);
  void writeObject(NavAgent* a, Vec3 p);
  void dropPath(NavAgent* a);
  // Puts the agent into the crowd at the walkable point nearest `at`.
  bool join(NavAgent* a, Vec3 at);
  void leave(NavAgent* a);
  // Sends the agent towards `target` (already a walkable point when possible).
  bool submit(NavAgent* a, Vec3 target);
  void teleport(NavAgent* a, Vec3 to, bool keepTarget);
  float remaining(const NavAgent* a) const;
  void turn(NavAgent* a, Vec3 vel, float dt);
  void update(float dt);
};

}  // namespace velto
