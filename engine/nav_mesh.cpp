// Navigation markers and the walkable mesh: floor and obstacle boxes, tiles built by Recast
// (all at scene start, a few per frame after a marker changes) and swapped in together.
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "engine/log.h"
#include "engine/nav_impl.h"
#include "engine/rendering.h"

namespace velto {

using namespace nav;

namespace {

// Visits the world-space boxes of a marker: f(matrix, local centre, local size).
template <class F>
void forMeshOrCollider(GameObject& o, Vec3 center, Vec3 size, bool collidersFirst, F&& f) {
  Mat4 m = o.localToWorld();
  if (size.x != 0 || size.y != 0 || size.z != 0) {
    f(m, center, size);
    return;
  }
  auto fromRenderer = [&]() {
    if (auto* r = o.get<MeshRenderer>()) {
      f(m, r->center, r->size);
      return true;
    }
    return false;
  };
  // Uses the matrix of the object that holds the collider, since the walk below also reaches
  // children with transforms of their own. A sphere of radius 0.5 gives a 1 x 1 x 1 box, and so
  // does a capsule of radius 0.5 and height 0.3.
  auto colliderBox = [&](GameObject& g, Collider& c) {
    Mat4 gm = g.localToWorld();
    switch (c.shape) {
      case ColliderShape::Box: f(gm, c.center, c.size); break;
      case ColliderShape::Sphere: f(gm, c.center, Vec3{2, 2, 2} * c.radius); break;
      case ColliderShape::Capsule:
        f(gm, c.center, Vec3{2 * c.radius, std::max(c.height, 2 * c.radius), 2 * c.radius});
        break;
    }
  };
  if (!collidersFirst) {
    if (fromRenderer()) return;
    if (auto* c = o.get<Collider>()) {
      colliderBox(o, *c);
      return;
    }
    f(m, Vec3{}, Vec3{1, 1, 1});
    return;
  }
  // Obstacles: every solid collider of the object and its shown children.
  bool any = false;
  // A lambda cannot name itself, so it gets itself as a parameter to recurse. An inactive child is
  // left out with its whole subtree, while an object with only triggers still has its children
  // visited.
  auto walk = [&](auto& self, GameObject& g) -> void {
    for (auto& comp : g.components())
      if (auto* c = dynamic_cast<Collider*>(comp.get()); c && !c->isTrigger && c->enabled()) {
        colliderBox(g, *c);
        any = true;
      }
    for (auto& ch : g.children())
      if (ch->activeSelf()) self(self, *ch);
  };
  walk(walk, o);
  if (any) return;
  if (fromRenderer()) return;
  f(m, Vec3{}, Vec3{1, 1, 1});
}

// The bits of the index pick the side: bit 0 for +x, bit 1 for +y, bit 2 for +z, so corner 5 is
// (+x, -y, +z). kFaces in addBoxTriangles relies on this numbering.
void boxCorners(const Mat4& m, Vec3 c, Vec3 s, Vec3 out[8]) {
  Vec3 h = s * 0.5f;
  for (int i = 0; i < 8; ++i) {
    Vec3 l{c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)};
    out[i] = m.transformPoint(l);
  }
}

void growBounds(NavBounds& b, Vec3 p) {
  b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
  b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
}

/// Tiles a build thread should have to be worth starting.
constexpr size_t kTilesPerThread = 8;

NavBounds emptyBounds() { return {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}}; }

template <class M>
NavBounds markerBounds(M& m, bool collidersFirst) {
  NavBounds b = emptyBounds();
  forMeshOrCollider(m.gameObject(), m.center, m.size, collidersFirst, [&](const Mat4& mat, Vec3 c, Vec3 s) {
    Vec3 p[8];
    boxCorners(mat, c, s, p);
    for (auto& q : p) growBounds(b, q);
  });
  return b;
}

bool overlapsXZ(const NavBounds& b, float x0, float z0, float x1, float z1) {
  return b.max.x >= x0 && b.min.x <= x1 && b.max.z >= z0 && b.min.z <= z1;
}

}  // namespace

// --- Markers ---------------------------------------------------------------------------------

void NavFloor::onEnable() { engine().navigation().addFloor(this); }
// No owner means the marker was refused or is already out, so there is nothing to undo. The
// destructor relies on the same test after onDisable has run.
void NavFloor::onDisable() { if (nav_.owner) nav_.owner->removeFloor(this); }
NavFloor::~NavFloor() { if (nav_.owner) nav_.owner->removeFloor(this); }
void NavFloor::refresh() {
  // A shown marker the mesh refused (too large) is offered again.
  if (!nav_.owner) {
    if (enabled() && gameObject().activeInHierarchy()) engine().navigation().addFloor(this);
    return;
  }
  Navigation* n = nav_.owner;
  if (!n->admits(*this, markerBounds(*this, false))) return;  // keeps its last box
  // Out before in, because addMarker returns at once for a marker that still has an owner. The
  // removal queues the tiles of the old box and the addition those of the new one, so both places
  // are rebuilt. Removal clears nav_.owner, hence the local `n`.
  n->removeFloor(this);
  n->addFloor(this);
}

void NavObstacle::onEnable() { engine().navigation().addObstacle(this); }
void NavObstacle::onDisable() { if (nav_.owner) nav_.owner->removeObstacle(this); }
NavObstacle::~NavObstacle() { if (nav_.owner) nav_.owner->removeObstacle(this); }
void NavObstacle::refresh() {
  // A shown marker the mesh refused (too large) is offered again.
  if (!nav_.owner) {
    if (enabled() && gameObject().activeInHierarchy()) engine().navigation().addObstacle(this);
    return;
  }
  Navigation* n = nav_.owner;
  if (!n->admits(*this, markerBounds(*this, true))) return;  // keeps its last box
  n->removeObstacle(this);
  n->addObstacle(this);
}

bool Navigation::Impl::createMesh() {
  // Tile size, borders and cache keys are all taken from this copy, so tiles built later fit the
  // grid even if the navigation's settings have changed since.
  built = settings();
  mesh = dtAllocNavMesh();
  dtNavMeshParams p{};
  p.orig[0] = p.orig[1] = p.orig[2] = 0;
  p.tileWidth = p.tileHeight = built.tileWorld();
  p.maxTiles = kMaxMarkerTiles;
  // The two limits decide how many bits of a polygon reference go to tile and polygon; 4096 takes
  // 12. With 32-bit references Detour's init fails when fewer than 10 bits are left for the salt.
  p.maxPolys = 4096;
  if (!mesh || dtStatusFailed(mesh->init(&p))) return false;
  query = dtAllocNavMeshQuery();
  if (!query || dtStatusFailed(query->init(mesh, 4096))) return false;
  crowd = dtAllocCrowd();
  if (!crowd || !crowd->init(std::max(1, nav.maxAgents), 1.0f, mesh)) return false;
  dtObstacleAvoidanceParams ap = *crowd->getObstacleAvoidanceParams(0);
  ap.velBias = 0.5f;
  ap.adaptiveDivs = 5;
  ap.adaptiveRings = 2;
  ap.adaptiveDepth = 2;
  crowd->setObstacleAvoidanceParams(kAvoidCrowded, &ap);
  // Nobody near: one pass of one ring (a third of the samples) is enough to keep off walls.
  ap.adaptiveRings = 1;
  ap.adaptiveDepth = 1;
  crowd->setObstacleAvoidanceParams(kAvoidAlone, &ap);
  return true;
}

// Appends 12 triangles to what is there: 36 unshared vertices (108 floats, no index list) and one
// area per triangle. ymin and ymax are widened, not reset, so the caller must start them.
void Navigation::Impl::addBoxTriangles(std::vector<float>& verts, std::vector<unsigned char>& areas, const Mat4& m,
                                       Vec3 c, Vec3 s, bool floor, float cosSlope, float& ymin, float& ymax) {
  // Each row goes round one face, so its first and third corners span a diagonal that splits it in
  // two. The rows do not all wind the same way, which is why the normal is turned outwards below.
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  Vec3 p[8];
  boxCorners(m, c, s, p);
  Vec3 mid = m.transformPoint(c);
  for (auto& q : p) {
    ymin = std::min(ymin, q.y);
    ymax = std::max(ymax, q.y);
  }
  for (auto& f : kFaces) {
    unsigned char area = nav::kBlocked;
    if (floor) {
      Vec3 a = p[f[0]], b = p[f[1]], d = p[f[2]];
      Vec3 n = cross(b - a, d - a).normalized();
      // The middle of the diagonal is the middle of the face, and its direction from the box's
      // centre tells outside from inside. The underside of a level box thus gets n.y = -1 and is
      // blocked.
      Vec3 fc = (p[f[0]] + p[f[2]]) * 0.5f;
      float side = dot(n, fc - mid);
      if (std::fabs(side) < 1e-6f) n.y = std::fabs(n.y);  // flat box: its face looks up
      else if (side < 0) n = -n;
      // With maxSlope at 45 degrees cosSlope is about 0.707: a face tilted by 30 degrees (n.y
      // about 0.866) is walkable, one tilted by 60 (0.5) is not.
      area = n.y >= cosSlope ? nav::kWalkable : nav::kBlocked;
    }
    const int tri[2][3] = {{f[0], f[1], f[2]}, {f[0], f[2], f[3]}};
    for (auto& t : tri) {
      for (int k : t) {
        verts.push_back(p[k].x);
        verts.push_back(p[k].y);
        verts.push_back(p[k].z);
      }
      areas.push_back(area);
    }
  }
}

bool Navigation::Impl::gatherTile(Key k, std::vector<float>& verts, std::vector<unsigned char>& areas, float& ymin,
                                  float& ymax) {
  const nav::TileSettings& s = built;
  const float tw = s.tileWorld(), b = s.borderWorld();
  // The tile's square plus its border, as what lies just outside also shapes the tile's edge. With
  // tiles 10 wide and a border of 1, tile 2 gathers from 19 to 31. k.y counts along z.
  const float x0 = k.x * tw - b, z0 = k.y * tw - b, x1 = (k.x + 1) * tw + b, z1 = (k.y + 1) * tw + b;
  verts.clear();
  areas.clear();
  ymin = 1e30f;
  ymax = -1e30f;
  const float cosSlope = std::cos(s.maxSlope * kDeg2Rad);
  // Floors first: see nav::kWalkable.
  for (NavFloor* f : floors) {
    // The test is on the marker as a whole: once it overlaps, all its boxes go in, even those away
    // from this tile, and they count for ymin, ymax and the cache key.
    if (!overlapsXZ(markerBounds(*f, false), x0, z0, x1, z1)) continue;
    forMeshOrCollider(f->gameObject(), f->center, f->size, false, [&](const Mat4& m, Vec3 c, Vec3 sz) {
      addBoxTriangles(verts, areas, m, c, sz, true, cosSlope, ymin, ymax);
    });
  }
  if (areas.empty()) return false;
  for (NavObstacle* o : obstacles) {
    if (!overlapsXZ(markerBounds(*o, true), x0, z0, x1, z1)) continue;
    forMeshOrCollider(o->gameObject(), o->center, o->size, true, [&](const Mat4& m, Vec3 c, Vec3 sz) {
      addBoxTriangles(verts, areas, m, c, sz, false, cosSlope, ymin, ymax);
    });
  }
  return true;
}

bool Navigation::Impl::cachedTile(const nav::TileCache::Key& key, Key k, unsigned char*& data, int& size) {
  std::string problem;
  const bool found = tileCache.find(key, data, size, problem);
  if (!problem.empty()) eng.log.warning("navigation: " + problem);
  if (!found) return false;
  if (data) {
    // Stored under this tile's inputs, so it is this tile; its place is checked all the same.
    const auto* h = reinterpret_cast<const dtMeshHeader*>(data);
    if (h->x != k.x || h->y != k.y) {
      dtFree(data);
      data = nullptr;
      size = 0;
      return false;
    }
  }
  return true;
}

unsigned char* Navigation::Impl::buildTile(Key k, int& size) {
  size = 0;
  float ymin = 0, ymax = 0;
  // geomVerts and geomAreas are members reused from tile to tile, so this must run on one thread
  // at a time; buildAll gives each job its own buffers.
  if (!gatherTile(k, geomVerts, geomAreas, ymin, ymax)) return nullptr;
  nav::TileCache::Key key;
  unsigned char* data = nullptr;
  if (tileCache.enabled()) {
    key = tileCache.keyOf(built, k.x, k.y, geomVerts, geomAreas, ymin, ymax);
    if (cachedTile(key, k, data, size)) return data;
  }
  ++tilesBuilt;
  data = nav::buildTile(ctx, built, k.x, k.y, geomVerts, geomAreas, ymin, ymax, size);
  // A null result is stored too, so a tile without walkable ground is not built again either. The
  // cache copies the bytes; `data` stays with the caller.
  tileCache.put(key, data, size);
  return data;
}

void Navigation::Impl::placeTile(Key k, unsigned char* data, int size) {
  // Detour refuses a tile where one already stands, so the old one goes first. With null data the
  // place then stays empty.
  if (dtTileRef old = mesh->getTileRefAt(k.x, k.y, 0)) mesh->removeTile(old, nullptr, nullptr);
  // DT_TILE_FREE_DATA hands the bytes to the mesh, which frees them with the tile; a failed add
  // leaves them here. Either way the caller must not use `data` afterwards.
  if (data && dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(data);
}

void Navigation::Impl::tileRange(const NavBounds& bb, float grow, int& x0, int& z0, int& x1, int& z1) const {
  const float tw = built.tileWorld();
  // Clamped before the cast: a far or huge box must not overflow the tile index.
  auto index = [tw](float v) {
    // Rounds down rather than towards zero, so negative coordinates land in the right tile: with
    // tiles 10 wide, a box from -3 to 12 covers -1 to 1, both included.
    return static_cast<int>(std::clamp(std::floor(v / tw), -float(nav::kMaxTileIndex), float(nav::kMaxTileIndex)));
  };
  x0 = index(bb.min.x - grow);
  z0 = index(bb.min.z - grow);
  x1 = index(bb.max.x + grow);
  z1 = index(bb.max.z + grow);
}

long long Navigation::Impl::tilesTouched(const NavBounds& bb) const {
  if (!bb.valid()) return 0;
  int x0, z0, x1, z1;
  tileRange(bb, built.borderWorld() + built.cellSize, x0, z0, x1, z1);
  // In 64 bits, because the clamped range still allows 2,097,153 tiles a side, which multiplied
  // overflows an int.
  return (static_cast<long long>(x1) - x0 + 1) * (static_cast<long long>(z1) - z0 + 1);
}

void Navigation::Impl::markDirty(const NavBounds& bb) {
  if (!started || !bb.valid()) return;
  int x0, z0, x1, z1;
  // Grown by the border because gatherTile reads that far beyond a tile, so a change just outside
  // still alters it. The margin must match tilesTouched, which decides whether a box is admitted.
  tileRange(bb, built.borderWorld() + built.cellSize, x0, z0, x1, z1);
  for (int y = z0; y <= z1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (queued.insert({x, y}).second) queue.push_back({x, y});
}

void Navigation::Impl::buildAll() {
  // The tiles under each floor (floors far apart do not fill the space between them).
  std::set<Key> keys;
  for (NavFloor* f : floors) {
    NavBounds b = markerBounds(*f, false);
    if (!b.valid()) continue;
    int x0, z0, x1, z1;
    tileRange(b, 0, x0, z0, x1, z1);
    for (int y = z0; y <= z1; ++y)
      for (int x = x0; x <= x1; ++x) keys.insert({x, y});
  }
  if (keys.empty()) return;
  // The scene's tiles are independent: their triangles are gathered here (they read the scene),
  // built by Recast on up to a few cores, and placed in key order, so the mesh and its tile
  // references are the same as from one thread.
  struct Job {
    Key key;
    std::vector<float> verts;
    std::vector<unsigned char> areas;
    float ymin = 0, ymax = 0;
    bool build = false;  // a floor reaches it and the cache does not hold it
    nav::TileCache::Key cacheKey;
    unsigned char* data = nullptr;
    int size = 0;
  };
  std::vector<Job> jobs;
  jobs.reserve(keys.size());
  size_t toBuild = 0;
  for (Key k : keys) {
    Job& j = jobs.emplace_back();
    j.key = k;
    j.build = gatherTile(k, j.verts, j.areas, j.ymin, j.ymax);
    if (j.build && tileCache.enabled()) {
      j.cacheKey = tileCache.keyOf(built, k.x, k.y, j.verts, j.areas, j.ymin, j.ymax);
      j.build = !cachedTile(j.cacheKey, k, j.data, j.size);
    }
    toBuild += j.build;
  }
  std::atomic<size_t> next{0};
  auto work = [&](rcContext& c) {
    // Every fetch_add gives a different index, so each job belongs to one thread, which alone
    // writes its data and size. No lock is needed.
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      Job& j = jobs[i];
      if (j.build) j.data = nav::buildTile(c, built, j.key.x, j.key.y, j.verts, j.areas, j.ymin, j.ymax, j.size);
    }
  };
  // This thread works too, hence the - 1. If buildThreads() gives 4 and 30 tiles need building, 30
  // / 8 is 3 and 2 helpers start; with 5 tiles the result is -1 and the loop below does not run.
  const int helpers = std::min<int>(nav::buildThreads(), static_cast<int>(toBuild / kTilesPerThread)) - 1;
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<rcContext>> contexts;
  for (int t = 0; t < helpers; ++t) {
    // Each helper logs and times through a context of its own. It sits behind a pointer because a
    // growing vector must not move one that a running thread refers to.
    contexts.push_back(std::make_unique<rcContext>(false));
    try {
      threads.emplace_back(work, std::ref(*contexts.back()));
    } catch (const std::system_error&) {
      break;  // no thread to be had: this one builds the rest
    }
  }
  work(ctx);
  for (std::thread& t : threads) t.join();
  for (Job& j : jobs) {
    if (j.build) {
      ++tilesBuilt;
      // Must come before placeTile, which gives the bytes away and may free them. It runs after
      // the joins because put takes no lock.
      tileCache.put(j.cacheKey, j.data, j.size);
    }
    placeTile(j.key, j.data, j.size);
  }
  ++version;
  if (std::string err = tileCache.save(); !err.empty()) eng.log.warning("navigation: " + err);
}

// Builds a few queued tiles; swaps them all in once the queue is empty, so agents never
// see a half-updated mesh.
void Navigation::Impl::processTiles() {
  int budget = std::max(1, nav.tilesPerFrame);
  while (queueHead < queue.size() && budget-- > 0) {
    Key k = queue[queueHead++];
    // Taken off before it is built, so a marker that changes from now on can queue the tile again.
    queued.erase(k);
    int size = 0;
    unsigned char* data = buildTile(k, size);
    staged.push_back({k, data, size});
  }
  if (queueHead < queue.size()) return;
  queue.clear();
  queueHead = 0;
  if (staged.empty()) return;
  // Placed in the order they were built: a tile queued again and staged twice ends with its later
  // data, as placeTile removes the earlier one.
  for (auto& s : staged) placeTile(s.key, s.data, s.size);
  staged.clear();
  ++version;
  // Replacing a tile makes the polygon references into it stale, and a crowd agent's path is made
  // of such references.
  replanAll = true;
}

bool Navigation::admits(const Component& marker, const NavBounds& bounds) {
  long long n = impl_->tilesTouched(bounds);
  if (n <= kMaxMarkerTiles) return true;
  engine_.log.error("navigation: " + marker.owner()->path() + " spans " + std::to_string(n) + " tiles, more than " +
                    std::to_string(kMaxMarkerTiles) + "; its box is not taken");
  return false;
}

template <class M>
void Navigation::addMarker(M* m, std::vector<M*>& list, bool collidersFirst) {
  if (m->nav_.owner) return;
  NavBounds bounds = markerBounds(*m, collidersFirst);
  if (!admits(*m, bounds)) return;
  m->nav_.owner = this;
  list.push_back(m);
  m->nav_.bounds = bounds;
  impl_->markDirty(m->nav_.bounds);
}

template <class M>
void Navigation::removeMarker(M* m, std::vector<M*>& list) {
  if (m->nav_.owner != this) return;
  m->nav_.owner = nullptr;
  std::erase(list, m);
  // The stored box, not the present one: the object may have moved since, and the tiles that hold
  // its shape are those of the box it was added with.
  impl_->markDirty(m->nav_.bounds);
}

// Floors take their box from the renderer first, obstacles from their solid colliders.
void Navigation::addFloor(NavFloor* f) { addMarker(f, impl_->floors, false); }
void Navigation::removeFloor(NavFloor* f) { removeMarker(f, impl_->floors); }
void Navigation::addObstacle(NavObstacle* o) { addMarker(o, impl_->obstacles, true); }
void Navigation::removeObstacle(NavObstacle* o) { removeMarker(o, impl_->obstacles); }

const std::vector<Vec3>& Navigation::debugTriangles() const {
  Impl& m = *impl_;
  // debugVersion starts at -1 and version at 0, so the first call does not stop here.
  if (m.debugVersion == m.version) return m.debugTris;
  m.debugVersion = m.version;
  m.debugTris.clear();
  if (!m.mesh) return m.debugTris;
  const dtNavMesh* mesh = m.mesh;
  for (int i = 0; i < mesh->getMaxTiles(); ++i) {
    const dtMeshTile* t = mesh->getTile(i);
    if (!t || !t->header) continue;
    for (int p = 0; p < t->header->polyCount; ++p) {
      const dtPoly& poly = t->polys[p];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const dtPolyDetail& pd = t->detailMeshes[p];
      for (int j = 0; j < pd.triCount; ++j) {
        const unsigned char* tri = &t->detailTris[(pd.triBase + j) * 4];
        for (int k = 0; k < 3; ++k) {
          // Numbers below the polygon's vertex count are its own corners, the others detail
          // vertices: with 4 corners, 5 means detail vertex vertBase + 1.
          const float* v = tri[k] < poly.vertCount ? &t->verts[poly.verts[tri[k]] * 3]
                                                   : &t->detailVerts[(pd.vertBase + tri[k] - poly.vertCount) * 3];
          m.debugTris.push_back(v3(v));
        }
      }
    }
  }
  return m.debugTris;
}

int Navigation::tileCount() const {
  if (!impl_->mesh) return 0;
  int n = 0;
  const dtNavMesh* mesh = impl_->mesh;
  for (int i = 0; i < mesh->getMaxTiles(); ++i)
    if (const dtMeshTile* t = mesh->getTile(i); t && t->header) ++n;
  return n;
}

int Navigation::pendingTiles() const {
  // Built tiles count until they are swapped in: with 10 queued and 4 of them built this is 6 + 4
  // = 10, and the swap brings it to 0.
  return static_cast<int>(impl_->queue.size() - impl_->queueHead + impl_->staged.size());
}

int Navigation::meshVersion() const { return impl_->version; }
void Navigation::setTileCache(std::string path) { impl_->tileCache.setPath(std::move(path)); }
int Navigation::tilesBuilt() const { return impl_->tilesBuilt; }

}  // namespace velto
