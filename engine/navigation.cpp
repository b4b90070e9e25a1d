// Navigation life cycle and mesh queries; markers and tiles are in nav_mesh.cpp, agents in
// nav_crowd.cpp.
#include "engine/log.h"
#include "engine/nav_impl.h"

namespace velto {

using namespace nav;

// Staged tile data is freed here because the mesh has not taken it over. The crowd and the query
// point into the mesh, so they go before it. The pointers are cleared so that a second call does
// no harm.
void Navigation::Impl::freeAll() {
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

// Copies the NavMeshDef part of the navigation and raises a too small tile edge: 4 becomes 8.
nav::TileSettings Navigation::Impl::settings() const {
  nav::TileSettings s;
  static_cast<NavMeshDef&>(s) = nav;
  s.tileCells = std::max(8, nav.tileCells);
  return s;
}

// Tries the search boxes in turn and takes the first hit. Detour can succeed without finding a
// polygon, so `ref` is reset and tested each time.
bool Navigation::Impl::nearest(Vec3 p, dtPolyRef& ref, Vec3& out) const {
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

// Sums the distances between path corners: (0,0,0), (3,0,0), (3,0,4) give 7. Without a usable path
// it returns the direct distance and adds nothing to `pts`. `straight` is scratch space that the
// next call overwrites.
float Navigation::Impl::straightLength(const float* from, const float* to, const dtPolyRef* path, int n, std::vector<Vec3>* pts) const {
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

Navigation::Navigation(Engine& e) : engine_(e), impl_(std::make_unique<Impl>(*this, e)) {}

// Components may outlive the navigation, so their pointers back to it are cleared.
Navigation::~Navigation() {
  for (NavFloor* f : impl_->floors) f->nav_.owner = nullptr;
  for (NavObstacle* o : impl_->obstacles) o->nav_.owner = nullptr;
  for (NavAgent* a : impl_->agents) {
    a->nav_.owner = nullptr;
    a->nav_.crowdIndex = -1;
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
  m.tilesBuilt = 0;
  m.buildAll();
  for (NavAgent* a : m.agents) {
    // The index belonged to the crowd that freeAll() destroyed; agents join only once the new
    // tiles are built.
    a->nav_.crowdIndex = -1;
    if (!m.join(a, a->owner()->position()))
      engine_.log.warning("navigation: " + a->owner()->path() + " is not near the walkable mesh");
  }
}

void Navigation::update(float dt) { impl_->update(dt); }

// Agents and markers stay registered; only the mesh and what agents derived from it go. Losing the
// mesh counts as a change, so the version rises.
void Navigation::reset() {
  for (NavAgent* a : impl_->agents) {
    a->nav_.crowdIndex = -1;
    impl_->dropPath(a);
    a->nav_.velocity = {};
  }
  impl_->freeAll();
  impl_->replanAll = false;
  ++impl_->version;
}

bool Navigation::samplePosition(Vec3 p, float maxDistance, Vec3& out) const {
  if (!impl_->query) return false;
  float ext[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float pt[3];
  if (dtStatusFailed(impl_->query->findNearestPoly(fp(p), ext, &impl_->filter, &ref, pt)) || !ref) return false;
  // The search box reaches further at its corners than `maxDistance`: with 2, a point offset by
  // (2, 0, 2) is in the box but 2.83 away.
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
  // Detour sets `t` to a huge value when nothing blocks the line; otherwise it is the fraction
  // walked from the snapped start `p`.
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
  // When the target cannot be reached, the path ends at another polygon, so the length is measured
  // to that polygon's closest point instead of returning -1.
  if (path[n - 1] != b) m.query->closestPointOnPoly(path[n - 1], fp(pb), &end.x, nullptr);
  return m.straightLength(fp(pa), fp(end), path.data(), n, nullptr);
}

bool Navigation::ready() const { return impl_->started && impl_->mesh; }

}  // namespace velto
