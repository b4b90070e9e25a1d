// Navigation: walkable mesh from markers, agents moved by the crowd, mesh updates when a
// marker is shown or hidden, queueing agents that stay put, determinism.
//
// Fixture (top view, y up, floor top at y = 0):
//   floor x -10..10, z -6..6, split by a wall at x = 0 with a doorway at z 3..5 and a
//   closable gate at z -4..-2; shelves at x = -5 and x = 5 (z -2..2); an island floor at
//   x 12..16 reachable only over a bridge that starts hidden.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/class_builder.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/scene.h"

using namespace velto;

namespace {

// The tests step the engine by hand, so seconds here are simulated ones: run(1) is 60 frames
// however long they take to compute.
constexpr double kDt = 1.0 / 60.0;

// Makes an object with a collider centred on it. Callers add a NavObstacle without a size of its
// own, which then takes its box from the collider.
GameObject* box(Engine& e, const char* name, Vec3 center, Vec3 size) {
  GameObject* o = e.create(name);
  o->setPosition(center);
  auto* c = o->add<Collider>();
  c->size = size;
  return o;
}

// Builds the layout drawn at the top. The walls leave two ways past x = 0: the doorway, open from
// the start, and the gate, which opens when a test hides it.
void buildNavScene(Engine& e) {
  auto* floor = e.create("Floor");
  // A box 0.1 high centred at -0.05 has its top at y = 0, the height the mesh is expected at.
  floor->setPosition({0, -0.05f, 0});
  floor->add<NavFloor>()->size = {20, 0.1f, 12};
  auto* island = e.create("Island");
  island->setPosition({14, -0.05f, 0});
  island->add<NavFloor>()->size = {4, 0.1f, 4};
  auto* bridge = e.create("Bridge");
  bridge->setPosition({11, -0.05f, 0});
  // Spans x 9.9 to 12.1, overlapping the floor's edge at 10 and the island's at 12 by 0.1 each, so
  // that showing it leaves no gap.
  bridge->add<NavFloor>()->size = {2.2f, 0.1f, 2};
  bridge->setActive(false);
  // Obstacles from their colliders.
  box(e, "WallA", {0, 1, -5}, {0.4f, 2, 2})->add<NavObstacle>();
  box(e, "Gate", {0, 1, -3}, {0.4f, 2, 2})->add<NavObstacle>();
  // Centre 0.5 and length 5 give z -2 to 3, from the gate's edge to the doorway's; the last wall
  // then starts at 5.
  box(e, "WallB", {0, 1, 0.5f}, {0.4f, 2, 5})->add<NavObstacle>();
  box(e, "WallC", {0, 1, 5.5f}, {0.4f, 2, 1})->add<NavObstacle>();
  // Obstacles from their own box.
  for (float x : {-5.0f, 5.0f}) {
    auto* s = e.create("Shelf");
    s->setPosition({x, 0.75f, 0});
    // No collider here: the marker's own size gives the box, so both sources of an obstacle's
    // shape are in the scene.
    s->add<NavObstacle>()->size = {1, 1.5f, 4};
  }
}

// Registered by name, so tests that make their own engine can load it as well as the fixture.
const SceneRegistrar kNavScene{{"NavTestScene", 950, &buildNavScene}};

// Counts agents entering and leaving the trigger it sits on. Colliders whose owner has no NavAgent
// add zero.
class Recorder : public Behaviour<Recorder> {
  VELTO_CLASS(Recorder)
 public:
  int enters = 0, exits = 0;
  void onTriggerEnter(Collider& c) override { enters += c.owner()->get<NavAgent>() != nullptr; }
  void onTriggerExit(Collider& c) override { exits += c.owner()->get<NavAgent>() != nullptr; }
};
VELTO_REGISTER(Recorder)

// The arrival test the store's customers use.
bool reachedOrGaveUp(const NavAgent& a) {
  // Pending is checked first: an agent still waiting has no path either, and one asked to a near
  // point would otherwise count as having given up. Being close is not enough while a path exists;
  // the agent must also have stopped.
  return !a.pathPending() && a.remainingDistance() <= a.stoppingDistance &&
         (!a.hasPath() || a.velocity().lengthSq() == 0);
}

// Distance on the floor plane, so height does not count towards arrival.
float flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Gives each test a new engine on the navigation scene, so agents and hidden markers do not carry
// over.
class NavFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    e = std::make_unique<Engine>();
    e->log.keep = true;
    ASSERT_TRUE(e->loadSceneNow("NavTestScene"));
  }
  // The agent joins the crowd at once, before a frame runs. The engine owns the object, so the
  // pointer is good until the object is destroyed.
  NavAgent* spawn(Vec3 at, float stop = 0.2f, const char* name = "Agent") {
    GameObject* o = e->create(name);
    o->setPosition(at);
    auto* a = o->add<NavAgent>();
    a->stoppingDistance = stop;
    a->radius = 0.4f;
    return a;
  }
  void run(double seconds) {
    // Rounded, because a quotient such as 0.7 / kDt may land just below 42 and truncation would
    // lose a frame.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) e->frame(kDt);
  }
  // Steps until pred() holds; false after maxSeconds.
  template <class P>
  bool runUntil(P pred, double maxSeconds) {
    // A frame runs before each test of pred, so a condition that holds already still costs one
    // frame.
    for (int i = 0; i < static_cast<int>(maxSeconds / kDt); ++i) {
      e->frame(kDt);
      if (pred()) return true;
    }
    return false;
  }
  std::unique_ptr<Engine> e;
};

TEST_F(NavFixture, MeshKeepsObstaclesOutAndFloorsExact) {
  // A flat list of corners, three to a triangle.
  const auto& tris = e->navigation().debugTriangles();
  ASSERT_FALSE(tris.empty());
  for (size_t i = 0; i < tris.size(); i += 3) {
    // The centre stands for the triangle: edges may lie along an obstacle's side, but a centre
    // inside the box means that the mesh covers it.
    Vec3 c = (tris[i] + tris[i + 1] + tris[i + 2]) / 3.0f;
    EXPECT_FALSE(std::fabs(c.x) < 0.2f && (c.z < 3 || c.z > 5)) << "triangle inside the wall at z " << c.z;
    EXPECT_FALSE(std::fabs(std::fabs(c.x) - 5) < 0.5f && std::fabs(c.z) < 2) << "triangle inside a shelf";
    // The gap between floor and island is x 10 to 12; 0.2 is left at each end for the edges
    // themselves.
    EXPECT_FALSE(c.x > 10.2f && c.x < 11.8f) << "the hidden bridge is walkable";
    EXPECT_NEAR(c.y, 0, 1e-4f);
  }
  Vec3 hit;
  EXPECT_TRUE(e->navigation().raycast({-5, 0, -4.5f}, {5, 0, -4.5f}, hit));  // the wall, less the radius
  // The wall's near face is at x = -0.2 and the ray must stop between -0.85 and -0.55, short of
  // the face by room for an agent's body.
  EXPECT_NEAR(hit.x, -0.7f, 0.15f);
  EXPECT_FALSE(e->navigation().raycast({-5, 0, 4}, {5, 0, 4}, hit));  // the doorway
  NavAgent* a = spawn({-7, 0.3f, -3});
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_EQ(a->owner()->position().y, 0.0f);  // snapped onto the floor
}

// The scene's first mesh is built on several threads at once; the same tiles rebuilt one by
// one after a marker change must come out the same, whatever order they were placed in.
TEST_F(NavFixture, SceneStartMeshEqualsTheMeshRebuiltTileByTile) {
  using Tri = std::array<float, 9>;
  // The order of triangles depends on the order tiles were placed in, so they are sorted before
  // comparing. The coordinates stay exact, with no tolerance.
  auto triangles = [&] {
    const auto& v = e->navigation().debugTriangles();
    std::vector<Tri> out;
    for (size_t i = 0; i + 2 < v.size(); i += 3)
      out.push_back({v[i].x, v[i].y, v[i].z, v[i + 1].x, v[i + 1].y, v[i + 1].z, v[i + 2].x, v[i + 2].y, v[i + 2].z});
    std::sort(out.begin(), out.end());
    return out;
  };
  ASSERT_GT(e->navigation().tileCount(), 16);  // enough tiles for the build to share them out
  const std::vector<Tri> atStart = triangles();
  GameObject* floor = e->findPath("Floor");
  // Hiding the floor drops its tiles and showing it builds them again through the frame-by-frame
  // update, not the build at scene start.
  floor->setActive(false);
  run(1);
  // Proves the tiles really went; otherwise the last comparison could pass on a mesh that was
  // never rebuilt.
  ASSERT_LT(triangles().size(), atStart.size());
  floor->setActive(true);
  run(1);
  // Compared as a plain bool, so a failure does not print thousands of coordinates.
  EXPECT_TRUE(triangles() == atStart);
}

// Tiles kept in a file between runs are the tiles a build makes. A damaged file is reported,
// built again and written anew; a file of another build is never read as this one's.
TEST(NavTileCache, KeptTilesMakeTheBuiltMeshAndADamagedFileIsBuiltAgain) {
  using Tri = std::array<float, 9>;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velto-nav-cache-" + std::to_string(::getpid()));
  // A folder left by an earlier process with the same id would make the first run find a file.
  std::filesystem::remove_all(dir);
  const std::string file = (dir / "sub" / "tiles.bin").string();  // the folder is made too
  // What one start of the scene yields. `built` counts tiles computed in that run, so 0 means that
  // the mesh came wholly from the file.
  struct Run {
    std::vector<Tri> tris;
    int built = 0, tiles = 0;
    bool warned = false;
  };
  // Starts the scene in a new engine that is gone on return, so one call can affect the next just
  // through the file.
  auto start = [&](const std::string& cache) {
    Engine e;
    e.log.keep = true;
    // Set before the scene loads, because loading is what builds the mesh.
    e.navigation().setTileCache(cache);
    EXPECT_TRUE(e.loadSceneNow("NavTestScene"));
    Run r;
    const auto& v = e.navigation().debugTriangles();
    for (size_t i = 0; i + 2 < v.size(); i += 3)
      r.tris.push_back({v[i].x, v[i].y, v[i].z, v[i + 1].x, v[i + 1].y, v[i + 1].z, v[i + 2].x, v[i + 2].y, v[i + 2].z});
    std::sort(r.tris.begin(), r.tris.end());
    r.built = e.navigation().tilesBuilt();
    r.tiles = e.navigation().tileCount();
    for (const LogEntry& l : e.log.entries)
      r.warned |= l.level == LogLevel::Warning && l.text.find("tile cache") != std::string::npos &&
                  l.text.find("damaged") != std::string::npos;
    return r;
  };
  // The reference for the runs below: its triangles, tile count and number of tiles built.
  const Run none = start("");
  ASSERT_GT(none.tiles, 16);
  ASSERT_GE(none.built, none.tiles);  // some tiles under a floor come out with nothing walkable

  // No file exists yet, so this run builds as many tiles as the reference and leaves the file
  // behind.
  const Run first = start(file);
  EXPECT_EQ(first.built, none.built);
  ASSERT_TRUE(std::filesystem::exists(file));
  const Run second = start(file);
  // Nothing computed, yet the triangles must equal the built ones exactly.
  EXPECT_EQ(second.built, 0);
  EXPECT_FALSE(second.warned);
  EXPECT_TRUE(second.tris == none.tris);

  auto damage = [&](auto&& change) {
    std::string bytes;
    {
      // The inner block closes the reader before the same file is opened for writing.
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    change(bytes);
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before the next start reads them.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  // One flipped bit keeps the length and most content intact, a cut keeps a valid beginning, and
  // the last is no cache at all.
  const std::vector<std::pair<const char*, std::function<void(std::string&)>>> damages = {
      {"a byte flipped", [](std::string& b) { b[b.size() / 2] ^= 0x40; }},
      {"cut short", [](std::string& b) { b.resize(b.size() * 2 / 3); }},
      {"not a cache", [](std::string& b) { b = "hello"; }},
  };
  for (const auto& [what, change] : damages) {
    SCOPED_TRACE(what);
    damage(change);
    const Run again = start(file);
    EXPECT_TRUE(again.warned);
    // A single bad byte means a full rebuild: the count equals the reference, with no tiles
    // salvaged from the rest.
    EXPECT_EQ(again.built, none.built);
    EXPECT_TRUE(again.tris == none.tris);
    // The run before must have rewritten the file, which also gives the next kind of damage a good
    // file to start from.
    const Run mended = start(file);
    EXPECT_EQ(mended.built, 0);
    EXPECT_FALSE(mended.warned);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(NavFixture, WalksRoundTheWallThroughTheDoorwayAndArrives) {
  NavAgent* a = spawn({-7, 0, -3}, 0.5f);
  const Vec3 dest{7, 0, -3};
  ASSERT_TRUE(a->setDestination(dest));
  // The huge start value means "never crossed" and fails the upper bound below.
  float crossedAtZ = 1e9f, prevX = a->owner()->position().x;
  bool reachedEarly = false;
  bool arrived = runUntil([&] {
    Vec3 p = a->owner()->position();
    // The agent passes x = 0 between two frames, so the change of sign marks the crossing and z
    // tells which opening it used.
    if (prevX < 0 && p.x >= 0) crossedAtZ = p.z;
    prevX = p.x;
    if (reachedOrGaveUp(*a)) return true;
    reachedEarly |= flat(p, dest) > 1.0f && reachedOrGaveUp(*a);
    return false;
  }, 20);
  ASSERT_TRUE(arrived);
  EXPECT_FALSE(reachedEarly);
  EXPECT_GT(crossedAtZ, 3.0f);
  EXPECT_LT(crossedAtZ, 5.0f);
  EXPECT_LE(flat(a->owner()->position(), dest), 0.5f + 1e-3f);
  EXPECT_EQ(a->velocity().lengthSq(), 0.0f);
  EXPECT_TRUE(a->hasPath());
  // Standing: it stays arrived and in place.
  Vec3 at = a->owner()->position();
  run(1);
  EXPECT_TRUE(reachedOrGaveUp(*a));
  // Exact equality after 60 frames: a standing agent must not drift at all.
  EXPECT_EQ(a->owner()->position(), at);
}

TEST_F(NavFixture, PathPendingFromTheRequestUntilThePathExists) {
  struct Case { Vec3 from, to; };
  // One trip on the same side, one round the wall to the opposite point, and one from corner to
  // corner.
  for (Case c : {Case{{-7, 0, -3}, {-7, 0, 3}}, Case{{-7, 0, -3}, {7, 0, -3}}, Case{{-9, 0, -5}, {9, 0, 5}}}) {
    NavAgent* a = spawn(c.from);
    ASSERT_TRUE(a->setDestination(c.to));
    // Checked before a frame runs: the request alone must set the pending state, or a caller
    // asking at once would take the agent for arrived.
    EXPECT_TRUE(a->pathPending());
    EXPECT_FALSE(a->hasPath());
    EXPECT_NEAR(a->remainingDistance(), distance(c.from, c.to), 1e-3f) << "straight distance while pending";
    EXPECT_FALSE(reachedOrGaveUp(*a));
    ASSERT_TRUE(runUntil([&] { return !a->pathPending(); }, 1));
    EXPECT_TRUE(a->hasPath());
    // Measured from where the agent is now, as it may have moved since the request.
    const float path = e->navigation().pathLength(a->owner()->position(), c.to);
    EXPECT_NEAR(a->remainingDistance(), path, 0.3f);
    // A path is never shorter than the straight line, give or take the same 0.3 of slack.
    EXPECT_GE(a->remainingDistance() + 0.3f, distance(a->owner()->position(), c.to));
    e->destroy(a->owner());
    // The destroyed agent leaves the crowd during this frame, so it cannot push the next one,
    // spawned at the same place.
    e->frame(kDt);
  }
}

TEST_F(NavFixture, UnreachableDestinationEndsAtNearestReachablePoint) {
  struct Case { Vec3 to; bool accepted; };
  // The island is cut off and x = 60 lies off the floor, yet both are accepted and replaced by the
  // nearest reachable point. x = 900 is refused outright.
  for (Case c : {Case{{14, 0, 0}, true}, Case{{60, 0, 0}, true}, Case{{900, 0, 0}, false}}) {
    NavAgent* a = spawn({7, 0, -4});
    const Vec3 start = a->owner()->position();
    EXPECT_EQ(a->setDestination(c.to), c.accepted);
    // Holds for the refused request too: with no path and nothing remaining, the agent counts as
    // done where it stands.
    ASSERT_TRUE(runUntil([&] { return reachedOrGaveUp(*a); }, 15)) << c.to.x;
    // The floor ends at x = 10 and the agent's body needs room, so both accepted requests end near
    // x = 9.5.
    if (c.accepted) EXPECT_LT(flat(a->owner()->position(), {9.5f, 0, 0}), 0.35f) << c.to.x;
    else EXPECT_EQ(a->owner()->position(), start);
    e->destroy(a->owner());
    e->frame(kDt);
  }
}

TEST_F(NavFixture, ShowingAFloorConnectsTheIsland) {
  NavAgent* a = spawn({7, 0, -4});
  a->setDestination({14, 0, 0});
  ASSERT_TRUE(runUntil([&] { return reachedOrGaveUp(*a); }, 15));
  const int version = e->navigation().meshVersion();
  e->findPath("Bridge")->setActive(true);
  // Showing the marker queues its tiles at once, before a frame runs; the frames then work them
  // off.
  EXPECT_GT(e->navigation().pendingTiles(), 0);
  int frames = 0;
  // Stops after 30 frames so that a stuck update fails the check below and does not hang the test.
  while (e->navigation().pendingTiles() > 0 && frames < 30) { e->frame(kDt); ++frames; }
  EXPECT_LE(frames, 4) << "mesh update spread over too many frames";
  EXPECT_GT(e->navigation().meshVersion(), version);
  // Asked anew here; the next test covers agents that do not ask again.
  a->setDestination({14, 0, 0});
  ASSERT_TRUE(runUntil([&] { return reachedOrGaveUp(*a); }, 15));
  EXPECT_LT(flat(a->owner()->position(), {14, 0, 0}), 0.25f);
}

TEST_F(NavFixture, AgentAtTheNearestSubstituteWalksOnWhenItsPointBecomesReachable) {
  NavAgent* a = spawn({7, 0, -4});
  a->setDestination({14, 0, 0});
  ASSERT_TRUE(runUntil([&] { return reachedOrGaveUp(*a); }, 15));
  // A second agent still on its way, so the change is met both by one standing at the substitute
  // point and by one walking.
  NavAgent* late = spawn({7, 0, -2});
  late->setDestination({14, 0, 0});  // asked while the island is still cut off
  e->frame(kDt);
  e->findPath("Bridge")->setActive(true);
  // No new request: both re-plan to the point they asked for.
  ASSERT_TRUE(runUntil([&] { return flat(a->owner()->position(), {14, 0, 0}) < 0.25f &&
                                    flat(late->owner()->position(), {14, 0, 0}) < 1.0f; }, 20));
  // The agent reports the point it was asked for, not the substitute it once settled on.
  EXPECT_LT(flat(a->destination(), {14, 0, 0}), 0.05f);
}

TEST_F(NavFixture, HidingAnObstacleOpensAWayAWalkingAgentTakes) {
  NavAgent* a = spawn({-7, 0, -3}, 0.3f);
  a->setDestination({7, 0, -3});
  run(0.5);
  // Makes sure the gate opens while the agent still has a choice; past the shelf the test would
  // prove less.
  ASSERT_LT(a->owner()->position().x, -4.0f);  // still on its way to the doorway
  e->findPath("Gate")->setActive(false);
  float crossedAtZ = 1e9f, prevX = a->owner()->position().x;
  ASSERT_TRUE(runUntil([&] {
    Vec3 p = a->owner()->position();
    if (prevX < 0 && p.x >= 0) crossedAtZ = p.z;
    prevX = p.x;
    return reachedOrGaveUp(*a);
  }, 15));
  // The gate spans z -4 to -2 on the straight line to the goal, so crossing there shows that the
  // agent dropped its way to the doorway.
  EXPECT_GT(crossedAtZ, -4.0f);
  EXPECT_LT(crossedAtZ, -2.0f);
}

TEST_F(NavFixture, StoppedAgentStandsAndResumesItsPath) {
  NavAgent* a = spawn({-7, 0, -3}, 0.3f);
  a->setDestination({-7, 0, 4});
  run(0.7);
  a->isStopped = true;
  // Time to slow down to rest; the position is taken after that and must then hold exactly.
  run(1);
  const Vec3 at = a->owner()->position();
  EXPECT_EQ(a->velocity().lengthSq(), 0.0f);
  run(0.5);
  EXPECT_EQ(a->owner()->position(), at);
  EXPECT_TRUE(a->hasPath());
  // Standing still short of the goal with a path kept is not arrival, so reachedOrGaveUp stays
  // false for a stopped agent.
  EXPECT_GT(a->remainingDistance(), a->stoppingDistance);
  // Clearing the flag is enough; the destination is not set again.
  a->isStopped = false;
  ASSERT_TRUE(runUntil([&] { return reachedOrGaveUp(*a); }, 10));
  EXPECT_LE(flat(a->owner()->position(), {-7, 0, 4}), 0.3f + 1e-3f);
}

TEST_F(NavFixture, RotationFollowsVelocityOnlyWhenUpdatingIsOn) {
  for (bool update : {true, false}) {
    NavAgent* a = spawn({-7, 0, -3});
    a->updateRotation = update;
    a->angularSpeed = 720;
    // 37 degrees is off the direction of travel, so turning and not turning give clearly different
    // results.
    const Quat set = Quat::euler({0, 37, 0});
    a->owner()->setRotation(set);
    a->setDestination({-7, 0, 4});  // straight along +z
    run(1.0);
    // At a real walking speed the direction of the velocity is well defined.
    ASSERT_GT(a->velocity().length(), 1.0f);
    // A dot product of 0.98 allows about 11 degrees between facing and movement.
    if (update) EXPECT_GT(dot(a->owner()->forward(), a->velocity().normalized()), 0.98f);
    else EXPECT_EQ(a->owner()->rotation(), set);
    e->destroy(a->owner());
    e->frame(kDt);
  }
}

TEST_F(NavFixture, FiveAgentsInFiveQueueSlotsStayInLine) {
  std::vector<Vec3> slots;
  // Slots are 1 apart and agents 0.8 wide, which leaves 0.2 between neighbours: a small push would
  // show.
  for (int i = 0; i < 5; ++i) slots.push_back({-8.5f + i, 0, -4.5f});
  std::vector<NavAgent*> q;
  for (int i = 0; i < 5; ++i) q.push_back(spawn({-9.0f + i, 0, 3.5f}, 0.1f, "Customer"));
  // The order is reversed: the agent starting at x = -9 goes to the slot at -4.5 and the one at -5
  // to the slot at -8.5.
  for (int i = 0; i < 5; ++i) q[i]->setDestination(slots[4 - i]);  // paths cross on the way
  ASSERT_TRUE(runUntil([&] {
    for (auto* a : q) if (!reachedOrGaveUp(*a)) return false;
    return true;
  }, 20));
  std::vector<Vec3> at;
  for (int i = 0; i < 5; ++i) {
    EXPECT_LE(flat(q[i]->owner()->position(), slots[4 - i]), 0.1f + 1e-3f) << i;
    at.push_back(q[i]->owner()->position());
  }
  // Someone brushes past the line and back; the line does not budge.
  NavAgent* w = spawn({-9.5f, 0, -3.6f}, 0.2f, "Walker");
  for (Vec3 to : {Vec3{-3, 0, -3.6f}, Vec3{-9.5f, 0, -3.6f}}) {
    w->setDestination(to);
    ASSERT_TRUE(runUntil([&] { return reachedOrGaveUp(*w); }, 15)) << to.x;
  }
  for (int i = 0; i < 5; ++i) {
    // Measured against where each agent came to rest, not its slot, so slow drift within the
    // stopping distance is caught too.
    EXPECT_LT(flat(q[i]->owner()->position(), at[i]), 1e-4f) << i;
    EXPECT_TRUE(reachedOrGaveUp(*q[i])) << i;
  }
}

TEST_F(NavFixture, HiddenOrDestroyedAgentLeavesTheCrowdAtOnce) {
  NavAgent* a = spawn({-7, 0, -3});
  NavAgent* b = spawn({-7, 0, 3});
  EXPECT_EQ(e->navigation().agentCount(), 2);
  a->owner()->setActive(false);
  // No frame has run since hiding: the crowd must forget the agent immediately.
  EXPECT_EQ(e->navigation().agentCount(), 1);
  EXPECT_FALSE(a->isOnNavMesh());
  a->owner()->setActive(true);
  EXPECT_EQ(e->navigation().agentCount(), 2);
  e->destroy(b->owner());
  // Destroying, unlike hiding, is given a frame before the count is checked.
  e->frame(kDt);
  EXPECT_EQ(e->navigation().agentCount(), 1);
  // An agent that was hidden and shown again must still take requests and walk.
  ASSERT_TRUE(a->setDestination({-7, 0, 4}));
  EXPECT_TRUE(runUntil([&] { return reachedOrGaveUp(*a); }, 10));
}

TEST_F(NavFixture, InspectorShowsSettingsAndState) {
  NavAgent* a = spawn({-7, 0, -3});
  a->setDestination({7, 0, -3});
  Json got;
  // Reads the fields through the class registry, by name, as an inspector would.
  for (auto& f : a->classInfo().fields) got[f.name] = f.get(*a);
  for (const char* n : {"speed", "acceleration", "angularSpeed", "stoppingDistance", "radius", "height",
                        "updateRotation", "isStopped", "destination", "pathPending", "hasPath",
                        "remainingDistance", "velocity"})
    EXPECT_TRUE(got.contains(n)) << n;
  EXPECT_EQ(got["pathPending"], true);
  EXPECT_EQ(got["destination"], Json::array({7.0f, 0.0f, -3.0f}));
  // An empty string means that the value was taken; otherwise the setter returns the reason for
  // refusing.
  EXPECT_EQ(a->classInfo().field("speed")->set(*a, 2.0), "");
  EXPECT_EQ(a->speed, 2.0f);
  // State computed by navigation can be read but not written.
  EXPECT_NE(a->classInfo().field("hasPath")->set(*a, true), "");
  run(0.5);
  EXPECT_GE(a->corners().size(), 2u);  // position, then the path's corners
}

TEST_F(NavFixture, AgentColliderTouchesTheVolumesItWalksThrough) {
  auto* vol = e->create("DoorwayVolume");
  vol->setPosition({0, 1, 4});
  auto* c = vol->add<Collider>();
  // Covers x -0.75 to 0.75 and z 3.25 to 4.75, so an agent using the doorway cannot miss it.
  c->size = {1.5f, 2, 1.5f};
  c->isTrigger = true;
  auto* rec = vol->add<Recorder>();
  NavAgent* a = spawn({-7, 0, 3});
  auto* body = a->owner()->add<Collider>();
  body->shape = ColliderShape::Capsule;
  body->radius = 0.4f;
  body->height = 2;
  // A capsule 2 high centred 1 above the origin stands on the agent's feet and reaches from the
  // floor to the volume's top.
  body->center = {0, 1, 0};
  a->setDestination({7, 0, 3});
  ASSERT_TRUE(runUntil([&] { return reachedOrGaveUp(*a); }, 15));
  run(0.1);
  // Exactly one of each: contact must not break and start again while the agent walks through.
  EXPECT_EQ(rec->enters, 1);
  EXPECT_EQ(rec->exits, 1);
}

// Same scene, seed and requests: the same movement, frame for frame.
TEST(NavDeterminism, SameInputsSameMovement) {
  // Runs the whole scenario in its own engine and returns the position of each agent after each
  // frame.
  auto trace = [] {
    Engine e(EngineConfig{.seed = 7});
    e.loadSceneNow("NavTestScene");
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 8; ++i) {
      auto* o = e.create("A");
      // Two rows of four: agent 5 starts at x = -9 + 2 * 1 = -7, z = -5 + 3 * 1 = -2.
      o->setPosition({-9.0f + 2.0f * (i % 4), 0, -5.0f + 3.0f * (i / 4)});
      agents.push_back(o->add<NavAgent>());
    }
    std::vector<float> out;
    for (int f = 0; f < 900; ++f) {
      // New destinations are drawn when agents arrive, in a fixed order. An arrival one frame off
      // would change which agent gets which draw, so a small difference soon spreads.
      for (auto* a : agents)
        if (reachedOrGaveUp(*a)) a->setDestination({e.random.range(-9.5f, 9.5f), 0, e.random.range(-5.5f, 5.5f)});
      // Brings a mesh update and the re-planning it causes into the comparison, a third of the way
      // through.
      if (f == 300) e.findPath("Gate")->setActive(false);
      e.frame(kDt);
      for (auto* a : agents) {
        Vec3 p = a->owner()->position();
        out.insert(out.end(), {p.x, p.y, p.z});
      }
    }
    return out;
  };
  std::vector<float> a = trace(), b = trace();
  ASSERT_EQ(a.size(), b.size());
  // Exact comparison of 900 frames * 8 agents * 3 coordinates = 21600 floats; a tolerance would
  // hide the first step apart.
  EXPECT_TRUE(a == b);
}

}  // namespace
