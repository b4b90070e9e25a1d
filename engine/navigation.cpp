#include "engine/navigation.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/nav_tiles.h"
#include "engine/physics.h"

namespace velto {

namespace {

constexpr int kMaxPathPolys = 256;
// Below this a destination counts as reached even with a stopping distance of 0: the crowd
// slows agents down towards the very end of a path and would otherwise crawl.
constexpr float kArriveTolerance = 0.05f;
// Slowest speed while braking for the end of a path, so the last stretch does not crawl.
constexpr float kMinBrakeSpeed = 0.5f;
// Range a standing agent looks for neighbours in: nothing, so nobody shoves it.
constexpr float kStandingQueryRange = 1e-4f;

// Nearest-polygon search boxes, tried in turn: close to the point, then wider.
constexpr float kSearchSteps[][3] = {{1.0f, 2.5f, 1.0f}, {8.0f, 8.0f, 8.0f}, {64.0f, 64.0f, 64.0f}};

inline const float* fp(const Vec3& v) { return &v.x; }
inline Vec3 v3(const float* f) { return {f[0], f[1], f[2]}; }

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
void NavFloor::onDisable() { if (navOwner) navOwner->removeFloor(this); }
NavFloor::~NavFloor() { if (navOwner) navOwner->removeFloor(this); }
void NavFloor::refresh() {
  if (!navOwner) return;
  Navigation* n = navOwner;
  n->removeFloor(this);
  n->addFloor(this);
}

void NavObstacle::onEnable() { engine().navigation().addObstacle(this); }
void NavObstacle::onDisable() { if (navOwner) navOwner->removeObstacle(this); }
NavObstacle::~NavObstacle() { if (navOwner) navOwner->removeObstacle(this); }
void NavObstacle::refresh() {
  if (!navOwner) return;
  Navigation* n = navOwner;
  n->removeObstacle(this);
  n->addObstacle(this);
}

// --- Agent -----------------------------------------------------------------------------------

bool NavAgent::setDestination(Vec3 target) { return engine().navigation().requestDestination(this, target); }
bool NavAgent::warp(Vec3 pos) { return engine().navigation().warpAgent(this, pos); }
void NavAgent::resetPath() {
  if (navOwner) navOwner->resetAgentPath(this);
  else { hasTarget_ = pending_ = hasPath_ = arrived_ = false; }
}
bool NavAgent::pathPending() const { return pending_; }
float NavAgent::remainingDistance() const {
  if (!navOwner) return hasTarget_ ? distance(owner()->position(), destination_) : 0.0f;
  return navOwner->agentRemaining(this);
}
std::vector<Vec3> NavAgent::corners() const {
  std::vector<Vec3> out;
  corners(out);
  return out;
}
void NavAgent::corners(std::vector<Vec3>& out) const {
  if (!navOwner) out.push_back(owner()->position());
  else navOwner->agentCorners(this, out);
}
void NavAgent::onEnable() { engine().navigation().addAgent(this); }
void NavAgent::onDisable() { if (navOwner) navOwner->removeAgent(this); }
void NavAgent::onDestroy() { if (navOwner) navOwner->removeAgent(this); }
NavAgent::~NavAgent() { if (navOwner) navOwner->removeAgent(this); }

// --- Navigation ------------------------------------------------------------------------------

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
    straight.resize(kMaxPathPolys * 3);
    agents.reserve(64);
  }
  ~Impl() { freeAll(); }

  void freeAll() {
    for (auto& s : staged) dtFree(s.data);
    staged.clear();
    queue.clear();
    queueHead = 0;
    queued.clear();
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    crowd = nullptr;
    query = nullptr;
    mesh = nullptr;
    started = false;
  }

  nav::TileSettings settings() const {
    nav::TileSettings s;
    s.cellSize = nav.cellSize;
    s.cellHeight = nav.cellHeight;
    s.agentRadius = nav.agentRadius;
    s.agentHeight = nav.agentHeight;
    s.maxClimb = nav.maxClimb;
    s.maxSlope = nav.maxSlope;
    s.tileCells = std::max(8, nav.tileCells);
    return s;
  }

  bool createMesh() {
    built = settings();
    mesh = dtAllocNavMesh();
    dtNavMeshParams p{};
    p.orig[0] = p.orig[1] = p.orig[2] = 0;
    p.tileWidth = p.tileHeight = built.tileWorld();
    p.maxTiles = 1024;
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
    crowd->setObstacleAvoidanceParams(0, &ap);
    return true;
  }

  // --- Geometry --------------------------------------------------------------------------

  void addBoxTriangles(const Mat4& m, Vec3 c, Vec3 s, bool floor, float cosSlope, float& ymin, float& ymax) {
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
        Vec3 fc = (p[f[0]] + p[f[2]]) * 0.5f;
        float side = dot(n, fc - mid);
        if (std::fabs(side) < 1e-6f) n.y = std::fabs(n.y);  // flat box: its face looks up
        else if (side < 0) n = -n;
        area = n.y >= cosSlope ? nav::kWalkable : nav::kBlocked;
      }
      const int tri[2][3] = {{f[0], f[1], f[2]}, {f[0], f[2], f[3]}};
      for (auto& t : tri) {
        for (int k : t) {
          geomVerts.push_back(p[k].x);
          geomVerts.push_back(p[k].y);
          geomVerts.push_back(p[k].z);
        }
        geomAreas.push_back(area);
      }
    }
  }

  unsigned char* buildTile(Key k, int& size) {
    const nav::TileSettings& s = built;
    const float tw = s.tileWorld(), b = s.borderWorld();
    const float x0 = k.x * tw - b, z0 = k.y * tw - b, x1 = (k.x + 1) * tw + b, z1 = (k.y + 1) * tw + b;
    geomVerts.clear();
    geomAreas.clear();
    float ymin = 1e30f, ymax = -1e30f;
    const float cosSlope = std::cos(s.maxSlope * kDeg2Rad);
    // Floors first: see nav::kWalkable.
    for (NavFloor* f : floors) {
      if (!overlapsXZ(markerBounds(*f, false), x0, z0, x1, z1)) continue;
      forMeshOrCollider(f->gameObject(), f->center, f->size, false, [&](const Mat4& m, Vec3 c, Vec3 sz) {
        addBoxTriangles(m, c, sz, true, cosSlope, ymin, ymax);
      });
    }
    if (geomAreas.empty()) return nullptr;
    for (NavObstacle* o : obstacles) {
      if (!overlapsXZ(markerBounds(*o, true), x0, z0, x1, z1)) continue;
      forMeshOrCollider(o->gameObject(), o->center, o->size, true, [&](const Mat4& m, Vec3 c, Vec3 sz) {
        addBoxTriangles(m, c, sz, false, cosSlope, ymin, ymax);
      });
    }
    return nav::buildTile(ctx, s, k.x, k.y, geomVerts, geomAreas, ymin, ymax, size);
  }

  void placeTile(Key k, unsigned char* data, int size) {
    if (dtTileRef old = mesh->getTileRefAt(k.x, k.y, 0)) mesh->removeTile(old, nullptr, nullptr);
    if (data && dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(data);
  }

  void tileRange(const NavBounds& bb, float grow, int& x0, int& z0, int& x1, int& z1) const {
    const float tw = built.tileWorld();
    x0 = static_cast<int>(std::floor((bb.min.x - grow) / tw));
    z0 = static_cast<int>(std::floor((bb.min.z - grow) / tw));
    x1 = static_cast<int>(std::floor((bb.max.x + grow) / tw));
    z1 = static_cast<int>(std::floor((bb.max.z + grow) / tw));
  }

  void markDirty(const NavBounds& bb) {
    if (!started || !bb.valid()) return;
    int x0, z0, x1, z1;
    tileRange(bb, built.borderWorld() + built.cellSize, x0, z0, x1, z1);
    for (int y = z0; y <= z1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (queued.insert({x, y}).second) queue.push_back({x, y});
  }

  void buildAll() {
    NavBounds all = emptyBounds();
    for (NavFloor* f : floors) {
      NavBounds b = markerBounds(*f, false);
      growBounds(all, b.min);
      growBounds(all, b.max);
    }
    if (!all.valid()) return;
    int x0, z0, x1, z1;
    tileRange(all, 0, x0, z0, x1, z1);
    for (int y = z0; y <= z1; ++y)
      for (int x = x0; x <= x1; ++x) {
        int size = 0;
        unsigned char* data = buildTile({x, y}, size);
        placeTile({x, y}, data, size);
      }
    ++version;
  }

  // Builds a few queued tiles; swaps them all in once the queue is empty, so agents never
  // see a half-updated mesh.
  void processTiles() {
    int budget = std::max(1, nav.tilesPerFrame);
    while (queueHead < queue.size() && budget-- > 0) {
      Key k = queue[queueHead++];
      queued.erase(k);
      int size = 0;
      unsigned char* data = buildTile(k, size);
      staged.push_back({k, data, size});
    }
    if (queueHead < queue.size()) return;
    queue.clear();
    queueHead = 0;
    if (staged.empty()) return;
    for (auto& s : staged) placeTile(s.key, s.data, s.size);
    staged.clear();
    ++version;
    replanAll = true;
  }

  // --- Queries ---------------------------------------------------------------------------

  bool nearest(Vec3 p, dtPolyRef& ref, Vec3& out) const {
    if (!query) return false;
    for (auto& ext : kSearchSteps) {
      ref = 0;
      float pt[3];
      if (dtStatusSucceed(query->findNearestPoly(fp(p), ext, &filter, &ref, pt)) && ref) {
        out = v3(pt);
        return true;
      }
    }
    return false;
  }

  float straightLength(const float* from, const float* to, const dtPolyRef* path, int n, std::vector<Vec3>* pts) const {
    int count = 0;
    if (n <= 0 || dtStatusFailed(query->findStraightPath(from, to, path, n, straight.data(), nullptr, nullptr,
                                                         &count, kMaxPathPolys)))
      return dtVdist(from, to);
    float len = 0;
    const float* prev = from;
    for (int i = 0; i < count; ++i) {
      const float* c = &straight[i * 3];
      len += dtVdist(prev, c);
      prev = c;
      if (pts) pts->push_back(v3(c));
    }
    return len;
  }

  // --- Agents ----------------------------------------------------------------------------

  dtCrowdAgentParams params(const NavAgent& a, const dtCrowdAgent* ag) const {
    dtCrowdAgentParams p{};
    p.radius = std::max(0.01f, a.radius);
    p.height = std::max(0.01f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    p.pathOptimizationRange = p.radius * 30;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.userData = const_cast<NavAgent*>(&a);
    const bool standing = !a.hasTarget_ || a.arrived_ || a.isStopped || a.speed <= 0.01f;
    if (standing) {
      // Keeps still and looks for no neighbours, so walkers steer round it but cannot push it.
      p.maxSpeed = 0;
      p.collisionQueryRange = kStandingQueryRange;
      p.separationWeight = 0;
      p.updateFlags = 0;
      return p;
    }
    float limit = a.speed;
    bool docking = false;
    if (ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
        (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
      // Braking for the end: the speed from which the acceleration stops it at the
      // stopping distance; the crowd's own slow-down near the goal is divided back out.
      float d = dtVdist(ag->npos, ag->cornerVerts);
      for (int i = 1; i < ag->ncorners; ++i) d += dtVdist(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
      const float stopAt = std::max(a.stoppingDistance, kArriveTolerance);
      float brake = std::sqrt(2.0f * std::max(a.acceleration, 0.1f) * std::max(0.0f, d - stopAt));
      limit = std::clamp(brake, std::min(a.speed, kMinBrakeSpeed), a.speed);
      float last = dtVdist(ag->npos, &ag->cornerVerts[(ag->ncorners - 1) * 3]);
      float crowdScale = std::clamp(last / (p.radius * 2), 0.05f, 1.0f);
      if (ag->ncorners == 1) limit = std::min(limit / crowdScale, a.speed * 2);
      docking = d < p.radius * 2 + stopAt;
    }
    p.maxSpeed = limit;
    p.collisionQueryRange = p.radius * 12;
    // No separation force: it acts over the whole query range and would hold an agent off
    // a queue slot next to standing neighbours. Avoidance and collision keep them apart.
    p.separationWeight = 0;
    // The last stretch goes straight in: sampled avoidance at docking speeds dithers round
    // the spot, and collisions still keep agents apart.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    (docking ? 0 : DT_CROWD_OBSTACLE_AVOIDANCE);
    return p;
  }

  static bool sameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
           a.maxSpeed == b.maxSpeed && a.collisionQueryRange == b.collisionQueryRange &&
           a.pathOptimizationRange == b.pathOptimizationRange && a.separationWeight == b.separationWeight &&
           a.updateFlags == b.updateFlags && a.userData == b.userData;
  }

  void writeObject(NavAgent* a, Vec3 p) {
    a->owner()->setPosition(p);
    a->lastWritten_ = a->owner()->position();
  }

  void dropPath(NavAgent* a) {
    a->hasTarget_ = a->pending_ = a->hasPath_ = a->arrived_ = false;
    a->remainingFrame_ = ~0ull;
  }

  // Puts the agent into the crowd at the walkable point nearest `at`.
  bool join(NavAgent* a, Vec3 at) {
    if (!crowd || a->crowdIndex >= 0) return a->crowdIndex >= 0;
    dtPolyRef ref;
    Vec3 p;
    if (!nearest(at, ref, p)) return false;
    dtCrowdAgentParams prm = params(*a, nullptr);
    int idx = crowd->addAgent(fp(p), &prm);
    if (idx < 0) {
      eng.log.warning("navigation: more agents than maxAgents (" + std::to_string(nav.maxAgents) + ")");
      return false;
    }
    a->crowdIndex = idx;
    a->velocity_ = {};
    writeObject(a, p);
    if (a->hasTarget_ && !a->arrived_) submit(a, a->requested_);
    return true;
  }

  void leave(NavAgent* a) {
    if (crowd && a->crowdIndex >= 0) crowd->removeAgent(a->crowdIndex);
    a->crowdIndex = -1;
    a->velocity_ = {};
  }

  // Sends the agent towards `target` (already a walkable point when possible).
  bool submit(NavAgent* a, Vec3 target) {
    dtPolyRef ref;
    Vec3 p;
    if (!nearest(target, ref, p)) return false;
    a->destination_ = p;
    a->pathEnd_ = p;
    if (a->crowdIndex >= 0) crowd->requestMoveTarget(a->crowdIndex, ref, fp(p));
    return true;
  }

  void teleport(NavAgent* a, Vec3 to, bool keepTarget) {
    leave(a);
    if (!keepTarget) dropPath(a);
    a->arrived_ = false;
    if (!join(a, to)) writeObject(a, to);
  }

  float remaining(const NavAgent* a) const {
    if (!a->hasTarget_) return 0;
    uint64_t frame = eng.time.frameCount;
    if (a->remainingFrame_ == frame) return a->remainingCache_;
    float d;
    if (a->crowdIndex < 0 || !crowd) {
      d = distance(a->owner()->position(), a->destination_);
    } else {
      const dtCrowdAgent* ag = crowd->getAgent(a->crowdIndex);
      if (a->pending_) {
        d = dtVdist(ag->npos, fp(a->destination_));
      } else if (a->arrived_) {
        d = std::min(dtVdist(ag->npos, fp(a->pathEnd_)), a->stoppingDistance);
      } else if (ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
        d = dtVdist(ag->npos, ag->cornerVerts);
        for (int i = 1; i < ag->ncorners; ++i) d += dtVdist(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
      } else {
        d = straightLength(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(),
                           nullptr);
      }
    }
    a->remainingCache_ = d;
    a->remainingFrame_ = frame;
    return d;
  }

  void turn(NavAgent* a, Vec3 vel, float dt) {
    float h = std::sqrt(vel.x * vel.x + vel.z * vel.z);
    if (h < 1e-3f) return;
    GameObject* o = a->owner();
    Vec3 f = o->forward();
    float cur = std::atan2(f.x, f.z) * kRad2Deg;
    float want = std::atan2(vel.x, vel.z) * kRad2Deg;
    float delta = deltaAngle(cur, want);
    float step = std::max(0.0f, a->angularSpeed) * dt;
    delta = std::clamp(delta, -step, step);
    if (delta != 0) o->setRotation(Quat::axisAngle(Vec3::up(), delta) * o->rotation());
  }

  void update(float dt) {
    if (!started) return;
    processTiles();
    if (!crowd) return;
    if (replanAll) {
      replanAll = false;
      for (NavAgent* a : agents) {
        if (a->crowdIndex < 0) {
          join(a, a->owner()->position());
          continue;
        }
        // Re-plan to the point asked for, not its old substitute: an agent that stands at
        // the nearest reachable point walks on once a shown floor or a hidden obstacle lets
        // it reach the point itself.
        if (!a->hasTarget_) continue;
        if (a->arrived_) {
          dtPolyRef ref;
          Vec3 p;
          if (!nearest(a->requested_, ref, p) || distance(p, a->pathEnd_) < 0.05f) continue;
          a->arrived_ = false;
          a->remainingFrame_ = ~0ull;
        }
        submit(a, a->requested_);
      }
    }
    if (!(dt > 0)) return;
    // The game moved an agent's object itself: the agent follows (like a warp that keeps
    // the destination).
    for (NavAgent* a : agents) {
      if (a->crowdIndex < 0) continue;
      Vec3 p = a->owner()->position();
      if ((p - a->lastWritten_).lengthSq() > 1e-6f) teleport(a, p, true);
    }
    for (NavAgent* a : agents) {
      if (a->crowdIndex < 0) continue;
      const dtCrowdAgent* ag = crowd->getAgent(a->crowdIndex);
      dtCrowdAgentParams p = params(*a, ag);
      if (!sameParams(p, ag->params)) crowd->updateAgentParameters(a->crowdIndex, &p);
    }
    crowd->update(dt, nullptr);
    const uint64_t frame = eng.time.frameCount;
    for (NavAgent* a : agents) {
      if (a->crowdIndex < 0) continue;
      dtCrowdAgent* ag = crowd->getEditableAgent(a->crowdIndex);
      a->remainingFrame_ = ~0ull;
      if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
        // Its ground went away (a floor hidden under it): back onto the nearest walkable point.
        teleport(a, v3(ag->npos), true);
        continue;
      }
      if (a->hasTarget_ && !a->arrived_ && ag->ncorners >= 2 && ((frame + a->crowdIndex) & 3) == 0) {
        // Shortcut to the corner after next when it is in plain view. The crowd's own
        // shortcut casts its ray a fixed range past that corner and so fails whenever a wall
        // stands behind it, leaving detours of the first path (one of them can be a corner
        // an agent standing in a queue occupies).
        const float* next = &ag->cornerVerts[3];
        float d = dtVdist2D(ag->npos, next);
        if (d > 0.01f) ag->corridor.optimizePathVisibility(next, d, query, &filter);
      }
      if (a->hasTarget_ && !a->arrived_) {
        switch (ag->targetState) {
          case DT_CROWDAGENT_TARGET_VALID:
            a->pending_ = false;
            a->hasPath_ = true;
            dtVcopy(&a->pathEnd_.x, ag->corridor.getTarget());
            break;
          case DT_CROWDAGENT_TARGET_NONE:
          case DT_CROWDAGENT_TARGET_FAILED:
            // No way to plan from here: it gives up where it stands.
            a->pending_ = false;
            a->hasPath_ = false;
            a->arrived_ = true;
            dtVcopy(&a->pathEnd_.x, ag->npos);
            crowd->resetMoveTarget(a->crowdIndex);
            break;
          default: break;
        }
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
            (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) &&
            remaining(a) <= std::max(a->stoppingDistance, kArriveTolerance)) {
          a->arrived_ = true;
          crowd->resetMoveTarget(a->crowdIndex);
          a->remainingFrame_ = ~0ull;
        }
      }
      if (a->arrived_ || a->isStopped) {
        if (dtVlenSqr(ag->vel) < 1e-6f) dtVset(ag->vel, 0, 0, 0);
      }
      a->velocity_ = v3(ag->vel);
      writeObject(a, v3(ag->npos));
      if (a->updateRotation) turn(a, a->velocity_, dt);
    }
  }
};

Navigation::Navigation(Engine& e) : engine_(e), impl_(std::make_unique<Impl>(*this, e)) {}

Navigation::~Navigation() {
  for (NavFloor* f : impl_->floors) f->navOwner = nullptr;
  for (NavObstacle* o : impl_->obstacles) o->navOwner = nullptr;
  for (NavAgent* a : impl_->agents) {
    a->navOwner = nullptr;
    a->crowdIndex = -1;
  }
}

void Navigation::sceneStarted() {
  Impl& m = *impl_;
  m.freeAll();
  if (!m.createMesh()) {
    engine_.log.error("navigation: could not set up the walkable mesh");
    m.freeAll();
    return;
  }
  m.started = true;
  m.buildAll();
  for (NavAgent* a : m.agents) {
    a->crowdIndex = -1;
    if (!m.join(a, a->owner()->position()))
      engine_.log.warning("navigation: " + a->owner()->path() + " is not near the walkable mesh");
  }
}

void Navigation::update(float dt) { impl_->update(dt); }

void Navigation::reset() {
  for (NavAgent* a : impl_->agents) {
    a->crowdIndex = -1;
    impl_->dropPath(a);
    a->velocity_ = {};
  }
  impl_->freeAll();
  impl_->replanAll = false;
  ++impl_->version;
}

void Navigation::addFloor(NavFloor* f) {
  if (f->navOwner) return;
  f->navOwner = this;
  impl_->floors.push_back(f);
  f->registeredBounds = markerBounds(*f, false);
  impl_->markDirty(f->registeredBounds);
}

void Navigation::removeFloor(NavFloor* f) {
  if (f->navOwner != this) return;
  f->navOwner = nullptr;
  std::erase(impl_->floors, f);
  impl_->markDirty(f->registeredBounds);
}

void Navigation::addObstacle(NavObstacle* o) {
  if (o->navOwner) return;
  o->navOwner = this;
  impl_->obstacles.push_back(o);
  o->registeredBounds = markerBounds(*o, true);
  impl_->markDirty(o->registeredBounds);
}

void Navigation::removeObstacle(NavObstacle* o) {
  if (o->navOwner != this) return;
  o->navOwner = nullptr;
  std::erase(impl_->obstacles, o);
  impl_->markDirty(o->registeredBounds);
}

void Navigation::addAgent(NavAgent* a) {
  if (a->navOwner) return;
  a->navOwner = this;
  a->crowdIndex = -1;
  // A destination set while hidden is kept; anything else starts afresh.
  a->arrived_ = a->hasPath_ = false;
  a->pending_ = a->hasTarget_;
  impl_->agents.push_back(a);
  if (impl_->started) impl_->join(a, a->owner()->position());
}

void Navigation::removeAgent(NavAgent* a) {
  if (a->navOwner != this) return;
  impl_->leave(a);
  impl_->dropPath(a);
  a->navOwner = nullptr;
  std::erase(impl_->agents, a);
}

bool Navigation::requestDestination(NavAgent* a, Vec3 target) {
  Impl& m = *impl_;
  a->requested_ = target;
  a->remainingFrame_ = ~0ull;
  a->arrived_ = false;
  if (m.started && a->navOwner == this && a->crowdIndex < 0 && !m.join(a, a->owner()->position())) {
    engine_.log.warning("navigation: " + a->owner()->path() + " is not near the walkable mesh");
    m.dropPath(a);
    a->destination_ = target;
    return false;
  }
  if (!m.started || a->crowdIndex < 0) {
    // Not on the mesh yet (scene still starting, or the object hidden): kept for when it is.
    a->destination_ = target;
    a->hasTarget_ = a->pending_ = true;
    a->hasPath_ = false;
    return true;
  }
  if (!m.submit(a, target)) {
    engine_.log.warning("navigation: no walkable point near the destination of " + a->owner()->path());
    m.dropPath(a);
    a->destination_ = target;
    return false;
  }
  a->hasTarget_ = a->pending_ = true;
  a->hasPath_ = false;
  return true;
}

bool Navigation::warpAgent(NavAgent* a, Vec3 pos) {
  if (a->navOwner != this || !impl_->started) {
    impl_->dropPath(a);
    a->owner()->setPosition(pos);
    a->lastWritten_ = a->owner()->position();
    return false;
  }
  impl_->teleport(a, pos, false);
  return a->crowdIndex >= 0;
}

void Navigation::resetAgentPath(NavAgent* a) {
  if (impl_->crowd && a->crowdIndex >= 0) impl_->crowd->resetMoveTarget(a->crowdIndex);
  impl_->dropPath(a);
}

float Navigation::agentRemaining(const NavAgent* a) const { return impl_->remaining(a); }

bool Navigation::agentCrowdPending(const NavAgent* a) const { return a->pending_; }

void Navigation::agentCorners(const NavAgent* a, std::vector<Vec3>& out) const {
  out.push_back(a->owner()->position());
  if (!impl_->crowd || a->crowdIndex < 0 || !a->hasTarget_ || a->arrived_) return;
  const dtCrowdAgent* ag = impl_->crowd->getAgent(a->crowdIndex);
  impl_->straightLength(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(), &out);
}

bool Navigation::samplePosition(Vec3 p, float maxDistance, Vec3& out) const {
  if (!impl_->query) return false;
  float ext[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float pt[3];
  if (dtStatusFailed(impl_->query->findNearestPoly(fp(p), ext, &impl_->filter, &ref, pt)) || !ref) return false;
  if (dtVdist(pt, fp(p)) > maxDistance) return false;
  out = v3(pt);
  return true;
}

bool Navigation::raycast(Vec3 from, Vec3 to, Vec3& hit) const {
  Impl& m = *impl_;
  dtPolyRef start;
  Vec3 p;
  hit = from;
  if (!m.nearest(from, start, p)) return true;
  float t = 0, normal[3];
  dtPolyRef polys[64];
  int n = 0;
  if (dtStatusFailed(m.query->raycast(start, fp(p), fp(to), &m.filter, &t, normal, polys, &n, 64))) return true;
  if (t > 1) {
    hit = to;
    return false;
  }
  hit = p + (to - p) * t;
  return true;
}

float Navigation::pathLength(Vec3 from, Vec3 to) const {
  Impl& m = *impl_;
  dtPolyRef a, b;
  Vec3 pa, pb;
  if (!m.nearest(from, a, pa) || !m.nearest(to, b, pb)) return -1;
  std::vector<dtPolyRef> path(kMaxPathPolys);
  int n = 0;
  if (dtStatusFailed(m.query->findPath(a, b, fp(pa), fp(pb), &m.filter, path.data(), &n, kMaxPathPolys)) || n == 0)
    return -1;
  Vec3 end = pb;
  if (path[n - 1] != b) m.query->closestPointOnPoly(path[n - 1], fp(pb), &end.x, nullptr);
  return m.straightLength(fp(pa), fp(end), path.data(), n, nullptr);
}

const std::vector<Vec3>& Navigation::debugTriangles() const {
  Impl& m = *impl_;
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
          const float* v = tri[k] < poly.vertCount ? &t->verts[poly.verts[tri[k]] * 3]
                                                   : &t->detailVerts[(pd.vertBase + tri[k] - poly.vertCount) * 3];
          m.debugTris.push_back(v3(v));
        }
      }
    }
  }
  return m.debugTris;
}

bool Navigation::ready() const { return impl_->started && impl_->mesh; }

int Navigation::tileCount() const {
  if (!impl_->mesh) return 0;
  int n = 0;
  const dtNavMesh* mesh = impl_->mesh;
  for (int i = 0; i < mesh->getMaxTiles(); ++i)
    if (const dtMeshTile* t = mesh->getTile(i); t && t->header) ++n;
  return n;
}

int Navigation::pendingTiles() const {
  return static_cast<int>(impl_->queue.size() - impl_->queueHead + impl_->staged.size());
}

int Navigation::agentCount() const {
  int n = 0;
  for (NavAgent* a : impl_->agents) n += a->crowdIndex >= 0;
  return n;
}

int Navigation::meshVersion() const { return impl_->version; }

}  // namespace velto
