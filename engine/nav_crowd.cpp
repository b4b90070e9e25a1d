// Navigation agents on DetourCrowd: joining and leaving, destinations, braking for the end of
// a path, arrival, turning, and the read-outs the game sees.
#include "engine/log.h"
#include "engine/nav_impl.h"
#include "engine/time.h"

namespace velto {

using namespace nav;

// --- Agent -----------------------------------------------------------------------------------

bool NavAgent::setDestination(Vec3 target) { return engine().navigation().requestDestination(this, target); }
bool NavAgent::warp(Vec3 pos) { return engine().navigation().warpAgent(this, pos); }
void NavAgent::resetPath() {
  if (nav_.owner) nav_.owner->resetAgentPath(this);
  else { nav_.hasTarget = nav_.pending = nav_.hasPath = nav_.arrived = false; }
}
bool NavAgent::pathPending() const { return nav_.pending; }
float NavAgent::remainingDistance() const {
  if (!nav_.owner) return nav_.hasTarget ? distance(owner()->position(), nav_.destination) : 0.0f;
  return nav_.owner->agentRemaining(this);
}
std::vector<Vec3> NavAgent::corners() const {
  std::vector<Vec3> out;
  corners(out);
  return out;
}
void NavAgent::corners(std::vector<Vec3>& out) const {
  if (!nav_.owner) out.push_back(owner()->position());
  else nav_.owner->agentCorners(this, out);
}
void NavAgent::onEnable() { engine().navigation().addAgent(this); }
void NavAgent::onDisable() { if (nav_.owner) nav_.owner->removeAgent(this); }
void NavAgent::onDestroy() { if (nav_.owner) nav_.owner->removeAgent(this); }
NavAgent::~NavAgent() { if (nav_.owner) nav_.owner->removeAgent(this); }

dtCrowdAgentParams Navigation::Impl::params(const NavAgent& a, const dtCrowdAgent* ag) const {
  dtCrowdAgentParams p{};
  p.radius = std::max(0.01f, a.radius);
  p.height = std::max(0.01f, a.height);
  p.maxAcceleration = std::max(0.0f, a.acceleration);
  p.pathOptimizationRange = p.radius * 30;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  p.userData = const_cast<NavAgent*>(&a);
  const bool standing = !a.nav_.hasTarget || a.nav_.arrived || a.isStopped || a.speed <= 0.01f;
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
  // Avoidance costs its samples times the neighbours and walls it weighs: an agent that had
  // no other agent near at the last update samples coarsely (walls only need a few).
  const float near = p.collisionQueryRange * kAvoidNearShare;
  const bool crowded = !ag || (ag->nneis > 0 && ag->neis[0].dist < near * near);
  p.obstacleAvoidanceType = crowded ? kAvoidCrowded : kAvoidAlone;
  return p;
}

bool Navigation::Impl::sameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
  return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
         a.maxSpeed == b.maxSpeed && a.collisionQueryRange == b.collisionQueryRange &&
         a.pathOptimizationRange == b.pathOptimizationRange && a.separationWeight == b.separationWeight &&
         a.updateFlags == b.updateFlags && a.obstacleAvoidanceType == b.obstacleAvoidanceType &&
         a.userData == b.userData;
}

void Navigation::Impl::writeObject(NavAgent* a, Vec3 p) {
  a->owner()->setPosition(p);
  a->nav_.lastWritten = a->owner()->position();
}

void Navigation::Impl::dropPath(NavAgent* a) {
  a->nav_.hasTarget = a->nav_.pending = a->nav_.hasPath = a->nav_.arrived = false;
  a->nav_.remainingFrame = ~0ull;
}

// Puts the agent into the crowd at the walkable point nearest `at`.
bool Navigation::Impl::join(NavAgent* a, Vec3 at) {
  if (!crowd || a->nav_.crowdIndex >= 0) return a->nav_.crowdIndex >= 0;
  dtPolyRef ref;
  Vec3 p;
  if (!nearest(at, ref, p)) return false;
  dtCrowdAgentParams prm = params(*a, nullptr);
  int idx = crowd->addAgent(fp(p), &prm);
  if (idx < 0) {
    eng.log.warning("navigation: more agents than maxAgents (" + std::to_string(nav.maxAgents) + ")");
    return false;
  }
  a->nav_.crowdIndex = idx;
  a->nav_.velocity = {};
  writeObject(a, p);
  if (a->nav_.hasTarget && !a->nav_.arrived) submit(a, a->nav_.requested);
  return true;
}

void Navigation::Impl::leave(NavAgent* a) {
  if (crowd && a->nav_.crowdIndex >= 0) crowd->removeAgent(a->nav_.crowdIndex);
  a->nav_.crowdIndex = -1;
  a->nav_.velocity = {};
}

// Sends the agent towards `target` (already a walkable point when possible).
bool Navigation::Impl::submit(NavAgent* a, Vec3 target) {
  dtPolyRef ref;
  Vec3 p;
  if (!nearest(target, ref, p)) return false;
  a->nav_.destination = p;
  a->nav_.pathEnd = p;
  if (a->nav_.crowdIndex >= 0) crowd->requestMoveTarget(a->nav_.crowdIndex, ref, fp(p));
  return true;
}

void Navigation::Impl::teleport(NavAgent* a, Vec3 to, bool keepTarget) {
  leave(a);
  if (!keepTarget) dropPath(a);
  a->nav_.arrived = false;
  if (!join(a, to)) writeObject(a, to);
}

float Navigation::Impl::remaining(const NavAgent* a) const {
  if (!a->nav_.hasTarget) return 0;
  uint64_t frame = eng.time.frameCount;
  if (a->nav_.remainingFrame == frame) return a->nav_.remainingCache;
  float d;
  if (a->nav_.crowdIndex < 0 || !crowd) {
    d = distance(a->owner()->position(), a->nav_.destination);
  } else {
    const dtCrowdAgent* ag = crowd->getAgent(a->nav_.crowdIndex);
    if (a->nav_.pending) {
      d = dtVdist(ag->npos, fp(a->nav_.destination));
    } else if (a->nav_.arrived) {
      d = std::min(dtVdist(ag->npos, fp(a->nav_.pathEnd)), a->stoppingDistance);
    } else if (ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
      d = dtVdist(ag->npos, ag->cornerVerts);
      for (int i = 1; i < ag->ncorners; ++i) d += dtVdist(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
    } else {
      d = straightLength(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(),
                         nullptr);
    }
  }
  a->nav_.remainingCache = d;
  a->nav_.remainingFrame = frame;
  return d;
}

void Navigation::Impl::turn(NavAgent* a, Vec3 vel, float dt) {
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

void Navigation::Impl::update(float dt) {
  if (!started) return;
  processTiles();
  if (!crowd) return;
  if (replanAll) {
    replanAll = false;
    for (NavAgent* a : agents) {
      if (a->nav_.crowdIndex < 0) {
        join(a, a->owner()->position());
        continue;
      }
      // Re-plan to the point asked for, not its old substitute: an agent that stands at the
      // nearest reachable point walks on once a shown floor or a hidden obstacle lets it
      // reach the point itself.
      if (!a->nav_.hasTarget) continue;
      if (a->nav_.arrived) {
        dtPolyRef ref;
        Vec3 p;
        if (!nearest(a->nav_.requested, ref, p) || distance(p, a->nav_.pathEnd) < 0.05f) continue;
        a->nav_.arrived = false;
        a->nav_.remainingFrame = ~0ull;
      }
      submit(a, a->nav_.requested);
    }
  }
  if (!(dt > 0) || agents.empty()) return;  // the crowd walks every slot it has, used or not
  // The game moved an agent's object itself: the agent follows (like a warp that keeps
  // the destination).
  for (NavAgent* a : agents) {
    if (a->nav_.crowdIndex < 0) continue;
    Vec3 p = a->owner()->position();
    if ((p - a->nav_.lastWritten).lengthSq() > 1e-6f) teleport(a, p, true);
  }
  for (NavAgent* a : agents) {
    if (a->nav_.crowdIndex < 0) continue;
    const dtCrowdAgent* ag = crowd->getAgent(a->nav_.crowdIndex);
    dtCrowdAgentParams p = params(*a, ag);
    if (!sameParams(p, ag->params)) crowd->updateAgentParameters(a->nav_.crowdIndex, &p);
  }
  crowd->update(dt, nullptr);
  const uint64_t frame = eng.time.frameCount;
  for (NavAgent* a : agents) {
    if (a->nav_.crowdIndex < 0) continue;
    dtCrowdAgent* ag = crowd->getEditableAgent(a->nav_.crowdIndex);
    a->nav_.remainingFrame = ~0ull;
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
      // Its ground went away (a floor hidden under it): back onto the nearest walkable point.
      teleport(a, v3(ag->npos), true);
      continue;
    }
    if (a->nav_.hasTarget && !a->nav_.arrived && ag->ncorners >= 2 && ((frame + a->nav_.crowdIndex) & 3) == 0) {
      // Shortcut to the corner after next when it is in plain view. The crowd's own
      // shortcut casts its ray a fixed range past that corner and so fails whenever a wall
      // stands behind it, leaving detours of the first path (one of them can be a corner
      // an agent standing in a queue occupies).
      const float* next = &ag->cornerVerts[3];
      float d = dtVdist2D(ag->npos, next);
      if (d > 0.01f) ag->corridor.optimizePathVisibility(next, d, query, &filter);
    }
    if (a->nav_.hasTarget && !a->nav_.arrived) {
      switch (ag->targetState) {
        case DT_CROWDAGENT_TARGET_VALID:
          a->nav_.pending = false;
          a->nav_.hasPath = true;
          dtVcopy(&a->nav_.pathEnd.x, ag->corridor.getTarget());
          break;
        case DT_CROWDAGENT_TARGET_NONE:
        case DT_CROWDAGENT_TARGET_FAILED:
          // No way to plan from here: it gives up where it stands.
          a->nav_.pending = false;
          a->nav_.hasPath = false;
          a->nav_.arrived = true;
          dtVcopy(&a->nav_.pathEnd.x, ag->npos);
          crowd->resetMoveTarget(a->nav_.crowdIndex);
          break;
        default: break;
      }
      if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
          (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) &&
          remaining(a) <= std::max(a->stoppingDistance, kArriveTolerance)) {
        a->nav_.arrived = true;
        crowd->resetMoveTarget(a->nav_.crowdIndex);
        a->nav_.remainingFrame = ~0ull;
      }
    }
    if (a->nav_.arrived || a->isStopped) {
      if (dtVlenSqr(ag->vel) < 1e-6f) dtVset(ag->vel, 0, 0, 0);
    }
    a->nav_.velocity = v3(ag->vel);
    writeObject(a, v3(ag->npos));
    if (a->updateRotation) turn(a, a->nav_.velocity, dt);
  }
}

void Navigation::addAgent(NavAgent* a) {
  if (a->nav_.owner) return;
  a->nav_.owner = this;
  a->nav_.crowdIndex = -1;
  // A destination set while hidden is kept; anything else starts afresh.
  a->nav_.arrived = a->nav_.hasPath = false;
  a->nav_.pending = a->nav_.hasTarget;
  impl_->agents.push_back(a);
  if (impl_->started) impl_->join(a, a->owner()->position());
}

void Navigation::removeAgent(NavAgent* a) {
  if (a->nav_.owner != this) return;
  impl_->leave(a);
  impl_->dropPath(a);
  a->nav_.owner = nullptr;
  std::erase(impl_->agents, a);
}

bool Navigation::requestDestination(NavAgent* a, Vec3 target) {
  Impl& m = *impl_;
  a->nav_.requested = target;
  a->nav_.remainingFrame = ~0ull;
  a->nav_.arrived = false;
  if (m.started && a->nav_.owner == this && a->nav_.crowdIndex < 0 && !m.join(a, a->owner()->position())) {
    engine_.log.warning("navigation: " + a->owner()->path() + " is not near the walkable mesh");
    m.dropPath(a);
    a->nav_.destination = target;
    return false;
  }
  if (!m.started || a->nav_.crowdIndex < 0) {
    // Not on the mesh yet (scene still starting, or the object hidden): kept for when it is.
    a->nav_.destination = target;
    a->nav_.hasTarget = a->nav_.pending = true;
    a->nav_.hasPath = false;
    return true;
  }
  if (!m.submit(a, target)) {
    engine_.log.warning("navigation: no walkable point near the destination of " + a->owner()->path());
    m.dropPath(a);
    a->nav_.destination = target;
    return false;
  }
  a->nav_.hasTarget = a->nav_.pending = true;
  a->nav_.hasPath = false;
  return true;
}

bool Navigation::warpAgent(NavAgent* a, Vec3 pos) {
  if (a->nav_.owner != this || !impl_->started) {
    impl_->dropPath(a);
    a->owner()->setPosition(pos);
    a->nav_.lastWritten = a->owner()->position();
    return false;
  }
  impl_->teleport(a, pos, false);
  return a->nav_.crowdIndex >= 0;
}

void Navigation::resetAgentPath(NavAgent* a) {
  if (impl_->crowd && a->nav_.crowdIndex >= 0) impl_->crowd->resetMoveTarget(a->nav_.crowdIndex);
  impl_->dropPath(a);
}

float Navigation::agentRemaining(const NavAgent* a) const { return impl_->remaining(a); }

bool Navigation::agentCrowdPending(const NavAgent* a) const { return a->nav_.pending; }

void Navigation::agentCorners(const NavAgent* a, std::vector<Vec3>& out) const {
  out.push_back(a->owner()->position());
  if (!impl_->crowd || a->nav_.crowdIndex < 0 || !a->nav_.hasTarget || a->nav_.arrived) return;
  const dtCrowdAgent* ag = impl_->crowd->getAgent(a->nav_.crowdIndex);
  impl_->straightLength(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(), &out);
}

int Navigation::agentCount() const {
  int n = 0;
  for (NavAgent* a : impl_->agents) n += a->nav_.crowdIndex >= 0;
  return n;
}

}  // namespace velto
