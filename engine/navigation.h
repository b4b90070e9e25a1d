// Navigation agents on a walkable mesh: Recast builds the mesh in tiles from the objects
// marked NavFloor and NavObstacle, Detour answers queries, DetourCrowd moves the NavAgents.
//
// The mesh is built when a scene starts. Showing or hiding a marker later queues the tiles
// it touches; they are rebuilt a few per frame and swapped in together, after which every
// walking agent re-plans. See docs/architecture.md ("Navigation") for the agent read-outs.
#pragma once
#include <memory>
#include <vector>

#include "engine/registry.h"

namespace velto {

class Engine;
class NavAgent;
class Navigation;

/// World-space axis-aligned box.
struct NavBounds {
  Vec3 min{}, max{};
  bool valid() const { return min.x <= max.x && min.y <= max.y && min.z <= max.z; }
};

/// Marks an object as walkable floor. The walkable part is the top of the box; a zero
/// `size` takes the box of the object's MeshRenderer, else of its first Collider.
class NavFloor : public Behaviour<NavFloor> {
 public:
  Vec3 center{};
  Vec3 size{};
  void onEnable() override;
  void onDisable() override;
  ~NavFloor() override;
  /// Call after moving the object: its old and new areas are rebuilt.
  void refresh();
  static void reflect(ClassBuilder<NavFloor>& c) {
    c.field("center", &NavFloor::center).field("size", &NavFloor::size).op("refresh", &NavFloor::refresh);
  }
  NavFloor() = default;
  NavFloor(const NavFloor& o) : Behaviour(o), center(o.center), size(o.size) {}

  // Navigation bookkeeping.
  NavBounds registeredBounds{};
  Navigation* navOwner = nullptr;
};

/// Marks an object as an obstacle (wall, shelf, counter). A zero `size` takes the solid
/// colliders of the object and its shown children, else its MeshRenderer box.
class NavObstacle : public Behaviour<NavObstacle> {
 public:
  Vec3 center{};
  Vec3 size{};
  void onEnable() override;
  void onDisable() override;
  ~NavObstacle() override;
  void refresh();
  static void reflect(ClassBuilder<NavObstacle>& c) {
    c.field("center", &NavObstacle::center).field("size", &NavObstacle::size).op("refresh", &NavObstacle::refresh);
  }
  NavObstacle() = default;
  NavObstacle(const NavObstacle& o) : Behaviour(o), center(o.center), size(o.size) {}

  NavBounds registeredBounds{};
  Navigation* navOwner = nullptr;
};

/// An agent moved over the walkable mesh; its object follows it.
class NavAgent : public Behaviour<NavAgent> {
 public:
  // --- Settings -------------------------------------------------------------------------
  float speed = 3.5f;          ///< top speed, units/s
  float acceleration = 8.0f;   ///< units/s², also the braking rate
  float angularSpeed = 120.0f; ///< degrees/s when turning towards the velocity
  float stoppingDistance = 0.0f;
  float radius = 0.5f;         ///< avoidance radius (the mesh is built for Navigation::agentRadius)
  float height = 2.0f;
  bool updateRotation = true;  ///< off: the game sets the rotation itself
  bool isStopped = false;      ///< true: stands still, keeping its path; false: goes on

  // --- Requests ---------------------------------------------------------------------------
  /// Walks to the walkable point nearest `target`; an unreachable one leads to the nearest
  /// reachable point. Returns false only when no walkable point is anywhere near.
  bool setDestination(Vec3 target);
  /// Places the agent (and its object) at the walkable point nearest `pos`; drops the path.
  bool warp(Vec3 pos);
  /// Drops the path; the agent brakes and stands.
  void resetPath();

  // --- Read-outs --------------------------------------------------------------------------
  Vec3 destination() const { return destination_; }
  /// True from a new destination until its path exists.
  bool pathPending() const;
  bool hasPath() const { return hasPath_; }
  /// Along the path to its end; while pending, the straight distance to the destination;
  /// 0 without a destination.
  float remainingDistance() const;
  Vec3 velocity() const { return velocity_; }
  bool isOnNavMesh() const { return crowdIndex >= 0; }
  /// The agent's position followed by the corners of its path to the end (debug view).
  std::vector<Vec3> corners() const;
  /// The same, appended to `out` (no allocation once `out` has room).
  void corners(std::vector<Vec3>& out) const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  ~NavAgent() override;

  static void reflect(ClassBuilder<NavAgent>& c) {
    c.field("speed", &NavAgent::speed).field("acceleration", &NavAgent::acceleration)
     .field("angularSpeed", &NavAgent::angularSpeed).field("stoppingDistance", &NavAgent::stoppingDistance)
     .field("radius", &NavAgent::radius).field("height", &NavAgent::height)
     .field("updateRotation", &NavAgent::updateRotation).field("isStopped", &NavAgent::isStopped)
     .readout("destination", [](const NavAgent& a) { return a.destination(); })
     .readout("pathPending", [](const NavAgent& a) { return a.pathPending(); })
     .readout("hasPath", [](const NavAgent& a) { return a.hasPath(); })
     .readout("remainingDistance", [](const NavAgent& a) { return a.remainingDistance(); })
     .readout("velocity", [](const NavAgent& a) { return a.velocity(); })
     .readout("isOnNavMesh", [](const NavAgent& a) { return a.isOnNavMesh(); })
     .op("setDestination", &NavAgent::setDestination).op("warp", &NavAgent::warp)
     .op("resetPath", &NavAgent::resetPath);
  }

  NavAgent() = default;
  NavAgent(const NavAgent& o)
      : Behaviour(o), speed(o.speed), acceleration(o.acceleration), angularSpeed(o.angularSpeed),
        stoppingDistance(o.stoppingDistance), radius(o.radius), height(o.height),
        updateRotation(o.updateRotation), isStopped(o.isStopped) {}

  // --- Navigation bookkeeping (engine only) -----------------------------------------------
  int crowdIndex = -1;
  Navigation* navOwner = nullptr;
  bool hasTarget_ = false;   // a destination was set and not dropped
  bool pending_ = false;     // waiting for the first path to it
  bool hasPath_ = false;
  bool arrived_ = false;     // reached the end of its path; stands without being shoved
  Vec3 destination_{};
  Vec3 requested_{};         // the point asked for; re-snapped when the mesh changes
  Vec3 pathEnd_{};           // end of the current path (nearest reachable point)
  Vec3 velocity_{};
  Vec3 lastWritten_{};       // position the agent last gave its object
  mutable float remainingCache_ = 0;
  mutable uint64_t remainingFrame_ = ~0ull;
  uint64_t paramsKey_ = 0;
};

class Navigation {
 public:
  explicit Navigation(Engine& e);
  ~Navigation();
  /// Builds the walkable mesh of the scene that just started.
  void sceneStarted();
  /// Moves every agent by the frame's scaled delta (engine, once per frame).
  void update(float dt);
  /// Forgets the mesh and every agent (scene unload).
  void reset();

  // --- Settings (read when a tile is built) ------------------------------------------------
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float maxClimb = 0.4f;
  float maxSlope = 45.0f;
  /// Voxel size; powers of two keep floors at whole heights exact.
  float cellSize = 0.125f;
  float cellHeight = 0.125f;
  /// Tile edge in voxels.
  int tileCells = 32;
  /// Tiles rebuilt per frame after a marker is shown or hidden.
  int tilesPerFrame = 2;
  int maxAgents = 512;

  // --- Queries -----------------------------------------------------------------------------
  /// Nearest walkable point within `maxDistance` (horizontal and vertical).
  bool samplePosition(Vec3 p, float maxDistance, Vec3& out) const;
  /// Walks a straight line over the mesh from `from` towards `to`; true when it is blocked,
  /// with `hit` the last walkable point before the edge.
  bool raycast(Vec3 from, Vec3 to, Vec3& hit) const;
  /// Length of the shortest walkable path between two points (-1 when none starts).
  float pathLength(Vec3 from, Vec3 to) const;
  /// Triangles of the walkable mesh, three points each (debug view). Rebuilt on change.
  const std::vector<Vec3>& debugTriangles() const;
  bool ready() const;
  int tileCount() const;
  /// Tiles queued or built but not yet swapped in.
  int pendingTiles() const;
  int agentCount() const;
  /// Increments each time the mesh changes.
  int meshVersion() const;

  // --- Markers and agents (their moments call these) -------------------------------------
  void addFloor(NavFloor* f);
  void removeFloor(NavFloor* f);
  void addObstacle(NavObstacle* o);
  void removeObstacle(NavObstacle* o);
  void addAgent(NavAgent* a);
  void removeAgent(NavAgent* a);
  bool requestDestination(NavAgent* a, Vec3 target);
  bool warpAgent(NavAgent* a, Vec3 pos);
  void resetAgentPath(NavAgent* a);
  float agentRemaining(const NavAgent* a) const;
  void agentCorners(const NavAgent* a, std::vector<Vec3>& out) const;
  bool agentCrowdPending(const NavAgent* a) const;

  struct Impl;

 private:
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto
