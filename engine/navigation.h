// Navigation agents on a walkable mesh: Recast builds the mesh in tiles from the objects
// marked NavFloor and NavObstacle, Detour answers queries, DetourCrowd moves the NavAgents.
//
// The mesh is built when a scene starts. Showing or hiding a marker later queues the tiles
// it touches; they are rebuilt a few per frame and swapped in together, after which every
// walking agent re-plans. See docs/architecture.md ("Navigation") for the agent read-outs.
#pragma once
#include <memory>
#include <vector>

#include "engine/fresh.h"
#include "engine/class_builder.h"

namespace velto {

class Engine;
class NavAgent;
class Navigation;

/// World-space axis-aligned box.
struct NavBounds {
  Vec3 min{}, max{};
  bool valid() const { return min.x <= max.x && min.y <= max.y && min.z <= max.z; }
};

/// Where a marker stands in the navigation it registered with.
struct NavMarkerSlot {
  Navigation* owner = nullptr;  // the navigation it registered with, while registered
  NavBounds bounds{};           // the box it last gave (its tiles are rebuilt on a change)
};

/// What `set` accepts for a marker's box (world units, each axis). A marker whose box spans
/// more tiles than the mesh holds is left out of it with an error log line.
inline constexpr Range kMarkerSizeRange{0, 100};
inline constexpr Range kMarkerCenterRange{-1000, 1000};

/// Marks an object as walkable floor. The walkable part is the top of the box; a zero
/// `size` takes the box of the object's MeshRenderer, else of its first Collider.
class NavFloor : public Behaviour<NavFloor> {
  VELTO_CLASS(NavFloor)
 public:
  /// Box centre in the object's local space, world units.
  Vec3 center{};
  /// Full box size, world units (zero: taken from the object, see above).
  Vec3 size{};
  void onEnable() override;
  void onDisable() override;
  ~NavFloor() override;
  /// Call after moving the object: its old and new areas are rebuilt.
  void refresh();
  static void reflect(ClassBuilder<NavFloor>& c) {
    c.field("center", &NavFloor::center, kMarkerCenterRange).field("size", &NavFloor::size, kMarkerSizeRange)
     .op("refresh", &NavFloor::refresh);
  }

 private:
  friend class Navigation;
  Fresh<NavMarkerSlot> nav_;
};

/// Marks an object as an obstacle (wall, shelf, counter). A zero `size` takes the solid
/// colliders of the object and its shown children, else its MeshRenderer box.
class NavObstacle : public Behaviour<NavObstacle> {
  VELTO_CLASS(NavObstacle)
 public:
  /// Box centre in the object's local space, world units.
  Vec3 center{};
  /// Full box size, world units (zero: taken from the object, see above).
  Vec3 size{};
  void onEnable() override;
  void onDisable() override;
  ~NavObstacle() override;
  /// Call after moving the object: its old and new areas are rebuilt.
  void refresh();
  static void reflect(ClassBuilder<NavObstacle>& c) {
    c.field("center", &NavObstacle::center, kMarkerCenterRange).field("size", &NavObstacle::size, kMarkerSizeRange)
     .op("refresh", &NavObstacle::refresh);
  }

 private:
  friend class Navigation;
  Fresh<NavMarkerSlot> nav_;
};

/// An agent's settings. Pass one to `add<NavAgent>(NavAgentDef{...})`; the agent keeps them as
/// its own public fields (scene values, reflected by name) and reads them every frame.
struct NavAgentDef {
  float speed = 3.5f;           ///< top speed, world units/s (0 stands still)
  float acceleration = 8.0f;    ///< world units/s², also the braking rate
  float angularSpeed = 120.0f;  ///< degrees/s when turning towards the velocity
  float stoppingDistance = 0.0f;///< arrives this far from the path's end, world units
  float radius = 0.5f;          ///< avoidance radius, world units (the mesh is built for Navigation::agentRadius)
  float height = 2.0f;          ///< world units
  bool updateRotation = true;   ///< off: the game sets the rotation itself
  bool isStopped = false;       ///< true: stands still, keeping its path; false: goes on
};

/// An agent moved over the walkable mesh; its object follows it.
class NavAgent : public Behaviour<NavAgent>, public NavAgentDef {
  VELTO_CLASS(NavAgent)
 public:
  NavAgent() = default;
  explicit NavAgent(const NavAgentDef& def) : NavAgentDef(def) {}
  NavAgent(const NavAgent&) = default;

  // --- Requests ---------------------------------------------------------------------------
  /// Walks to the walkable point nearest `target`; an unreachable one leads to the nearest
  /// reachable point. Returns false only when no walkable point is anywhere near.
  bool setDestination(Vec3 target);
  /// Places the agent (and its object) at the walkable point nearest `pos`; drops the path.
  bool warp(Vec3 pos);
  /// Drops the path; the agent brakes and stands.
  void resetPath();

  // --- Read-outs --------------------------------------------------------------------------
  Vec3 destination() const { return nav_.destination; }
  /// True from a new destination until its path exists.
  bool pathPending() const;
  bool hasPath() const { return nav_.hasPath; }
  /// Along the path to its end; while pending, the straight distance to the destination;
  /// 0 without a destination.
  float remainingDistance() const;
  /// World units/s.
  Vec3 velocity() const { return nav_.velocity; }
  bool isOnNavMesh() const { return nav_.crowdIndex >= 0; }
  /// The agent's position followed by the corners of its path to the end (debug view).
  std::vector<Vec3> corners() const;
  /// The same, appended to `out` (no allocation once `out` has room).
  void corners(std::vector<Vec3>& out) const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  ~NavAgent() override;

  static void reflect(ClassBuilder<NavAgent>& c) {
    // Bounded so the crowd's work per frame stays bounded (its queries grow with the radius).
    c.field("speed", &NavAgent::speed, Range{0, 100}).field("acceleration", &NavAgent::acceleration, Range{0, 1000})
     .field("angularSpeed", &NavAgent::angularSpeed, Range{0, 36000})
     .field("stoppingDistance", &NavAgent::stoppingDistance, Range{0, 100})
     .field("radius", &NavAgent::radius, Range{0, 2}).field("height", &NavAgent::height, Range{0, 10})
     .field("updateRotation", &NavAgent::updateRotation).field("isStopped", &NavAgent::isStopped)
     .readout("destination", [](const NavAgent& a) { return a.destination(); })
     .readout("pathPending", [](const NavAgent& a) { return a.pathPending(); })
     .readout("hasPath", [](const NavAgent& a) { return a.hasPath(); })
     .readout("remainingDistance", [](const NavAgent& a) { return a.remainingDistance(); })
     .readout("velocity", [](const NavAgent& a) { return a.velocity(); })
     .readout("isOnNavMesh", [](const NavAgent& a) { return a.isOnNavMesh(); })
     .op("setDestination", &NavAgent::setDestination, {Range{-1e6, 1e6}})
     .op("warp", &NavAgent::warp, {Range{-1e6, 1e6}})
     .op("resetPath", &NavAgent::resetPath);
  }

 private:
  friend class Navigation;
  // The crowd's view of the agent; only Navigation writes it.
  struct Slot {
    int crowdIndex = -1;
    Navigation* owner = nullptr;
    bool hasTarget = false;   // a destination was set and not dropped
    bool pending = false;     // waiting for the first path to it
    bool hasPath = false;
    bool arrived = false;     // reached the end of its path; stands without being shoved
    Vec3 destination{};
    Vec3 requested{};         // the point asked for; re-snapped when the mesh changes
    Vec3 pathEnd{};           // end of the current path (nearest reachable point)
    Vec3 velocity{};
    Vec3 lastWritten{};       // position the agent last gave its object
    mutable float remainingCache = 0;
    mutable uint64_t remainingFrame = ~0ull;
  };
  Fresh<Slot> nav_;
};

/// How the walkable mesh is built and how many agents it carries. Navigation keeps these as
/// its own public fields; changes apply to tiles built afterwards (the next scene start, or a
/// marker shown, hidden or refreshed).
struct NavMeshDef {
  /// Radius of the agents the mesh is shrunk for, world units (walls keep this far off).
  float agentRadius = 0.5f;
  /// Clearance the mesh needs above the floor, world units.
  float agentHeight = 2.0f;
  /// Highest step an agent walks up, world units.
  float maxClimb = 0.4f;
  /// Steepest walkable floor face, degrees from level.
  float maxSlope = 45.0f;
  /// Voxel edge, world units; powers of two keep floors at whole heights exact.
  float cellSize = 0.125f;
  /// Voxel height, world units.
  float cellHeight = 0.125f;
  /// Tile edge in voxels (at least 8).
  int tileCells = 32;
  /// Tiles rebuilt per frame after a marker changes (at least 1).
  int tilesPerFrame = 2;
  /// Agents the crowd holds at once; a further agent stays off the mesh with a warning.
  int maxAgents = 512;
};

class Navigation : public NavMeshDef {
 public:
  explicit Navigation(Engine& e);
  ~Navigation();
  /// Builds the walkable mesh of the scene that just started.
  void sceneStarted();
  /// Moves every agent by the frame's scaled delta (engine, once per frame).
  void update(float dt);
  /// Forgets the mesh and every agent (scene unload).
  void reset();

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
  /// A mesh exists (the scene has started and the mesh could be made).
  bool ready() const;
  /// Tiles with walkable ground in the mesh.
  int tileCount() const;
  /// Tiles queued or built but not yet swapped in.
  int pendingTiles() const;
  /// Agents on the mesh (in the crowd).
  int agentCount() const;
  /// Increments each time the mesh changes.
  int meshVersion() const;
  /// Keeps built tiles in this file between runs, so a scene whose floors and obstacles are
  /// those of an earlier run loads its mesh instead of building it (the same tiles, byte for
  /// byte); "" (the default) keeps none. A damaged file is logged and built again.
  void setTileCache(std::string path);
  /// Tiles Recast built since the scene started; the others came from the tile cache.
  int tilesBuilt() const;
  /// Most tiles one marker may span: a larger one is left out of the mesh (or, refreshed,
  /// keeps its last box) with an error log line, so a rebuild's work stays bounded.
  static constexpr int kMaxMarkerTiles = 1024;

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
  template <class M>
  void addMarker(M* m, std::vector<M*>& list, bool collidersFirst);
  // False (logged) when a marker's box spans more than kMaxMarkerTiles.
  bool admits(const Component& marker, const NavBounds& bounds);
  friend class NavFloor;
  friend class NavObstacle;
  template <class M>
  void removeMarker(M* m, std::vector<M*>& list);

  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto
