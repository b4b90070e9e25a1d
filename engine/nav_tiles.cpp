/*
 * Turns the triangles around one tile into Detour tile data in one run through Recast: voxels,
 * open space, regions, contours, polygons, detail heights and at last the packed tile. Each stage
 * reads the result of an earlier one, so the order is fixed, and a stage that fails or comes out
 * empty ends the build with nullptr and a size of 0. The stage data belongs to a local Stages
 * object; only the packed buffer leaves. The thread count for whole-mesh builds is worked out here
 * too, apart from the build itself.
 */
#include "engine/nav_tiles.h"

#include <algorithm>
#include <cmath>
#include <thread>
#ifdef __linux__
#include <sched.h>
#endif

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

namespace velto::nav {

int buildThreads() {
  int n = static_cast<int>(std::thread::hardware_concurrency());
#ifdef __linux__
  // A process pinned to a few cores (taskset) would only crowd them with more threads.
  cpu_set_t set;
  // If the call fails, the hardware count above stays in use.
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
#endif
  // hardware_concurrency() may return 0 when it cannot tell, hence the lower bound; 16 cores give
  // 4.
  return std::clamp(n, 1, 4);
}

// Rounded up so the mesh keeps at least the agent's radius from walls: 0.5 / 0.125 is 4 cells,
// 0.55 / 0.125 = 4.4 becomes 5.
int TileSettings::walkableRadius() const { return static_cast<int>(std::ceil(agentRadius / cellSize)); }

namespace {

// Frees whatever Recast stage data a build allocated, on every exit path.
struct Stages {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  // The Recast free functions accept null, so a build may return before later stages were
  // allocated.
  ~Stages() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

}  // namespace

unsigned char* buildTile(rcContext& ctx, const TileSettings& s, int tx, int ty, const std::vector<float>& verts,
                         const std::vector<unsigned char>& areas, float ymin, float ymax, int& dataSize) {
  dataSize = 0;
  const int ntris = static_cast<int>(areas.size());
  // An empty tile and a failed build look the same to the caller: nullptr with size 0.
  if (ntris == 0) return nullptr;

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  // Clearance rounds up and climb rounds down, so voxels never allow more than the settings do:
  // 2.0 / 0.125 is 16 cells, 0.4 / 0.125 = 3.2 becomes 3.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
  cfg.walkableRadius = s.walkableRadius();
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = static_cast<int>(std::ceil(1.0f / (cfg.cs * cfg.cs)));  // islands under 1 m² go
  cfg.mergeRegionArea = 400;
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = s.tileCells;
  cfg.borderSize = s.borderCells();
  // The border pads both sides so that geometry just outside shapes the tile's edge. With the
  // defaults that is 32 + 2 * 7 = 46 cells; bmin and bmax below must widen by the same border, or
  // the cells would not fit the box.
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.width;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  const float tw = s.tileWorld();
  // Heights on the voxel grid from y = 0, so floors at whole cell heights stay exact.
  const float y0 = std::floor(ymin / cfg.ch) * cfg.ch - cfg.ch;
  // One spare cell above and below: ymax 3 with cells of 0.125 gives 3.125.
  const float y1 = std::ceil(ymax / cfg.ch) * cfg.ch + cfg.ch;
  cfg.bmin[0] = tx * tw - cfg.borderSize * cfg.cs;
  cfg.bmin[1] = y0;
  cfg.bmin[2] = ty * tw - cfg.borderSize * cfg.cs;
  cfg.bmax[0] = (tx + 1) * tw + cfg.borderSize * cfg.cs;
  cfg.bmax[1] = y1;
  cfg.bmax[2] = (ty + 1) * tw + cfg.borderSize * cfg.cs;

  Stages st;
  st.solid = rcAllocHeightfield();
  if (!st.solid || !rcCreateHeightfield(&ctx, *st.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return nullptr;
  if (!rcRasterizeTriangles(&ctx, verts.data(), areas.data(), ntris, *st.solid, cfg.walkableClimb)) return nullptr;
  // This filter can make blocked spans walkable, while the next two only take walkability away;
  // run after them, it could bring back spans they removed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *st.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *st.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *st.solid);

  st.chf = rcAllocCompactHeightfield();
  if (!st.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *st.solid, *st.chf))
    return nullptr;
  // Shrinking comes before the regions, so they form only where an agent's centre fits.
  // rcBuildRegions also needs the distance field built in between.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *st.chf)) return nullptr;
  if (!rcBuildDistanceField(&ctx, *st.chf)) return nullptr;
  if (!rcBuildRegions(&ctx, *st.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return nullptr;

  st.cset = rcAllocContourSet();
  if (!st.cset || !rcBuildContours(&ctx, *st.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *st.cset))
    return nullptr;
  if (st.cset->nconts == 0) return nullptr;
  st.pmesh = rcAllocPolyMesh();
  if (!st.pmesh || !rcBuildPolyMesh(&ctx, *st.cset, cfg.maxVertsPerPoly, *st.pmesh)) return nullptr;
  if (st.pmesh->npolys == 0) return nullptr;
  st.dmesh = rcAllocPolyMeshDetail();
  if (!st.dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *st.pmesh, *st.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *st.dmesh))
    return nullptr;

  // A flat surface at a whole cell height rasterizes into a span reaching one cell above
  // it; lower the output by that cell so agents stand on the surface itself.
  st.pmesh->bmin[1] -= cfg.ch;
  st.pmesh->bmax[1] -= cfg.ch;
  // Polygon vertices are cell counts from bmin and moved with it; detail vertices are world
  // positions, so each one is lowered itself.
  for (int i = 0; i < st.dmesh->nverts; ++i) st.dmesh->verts[i * 3 + 1] -= cfg.ch;

  // Detour's default filter passes a polygon only if one of its flags is included, so flags of 0
  // shut it out.
  for (int i = 0; i < st.pmesh->npolys; ++i) st.pmesh->flags[i] = st.pmesh->areas[i] == kWalkable ? 1 : 0;

  dtNavMeshCreateParams p{};
  p.verts = st.pmesh->verts;
  p.vertCount = st.pmesh->nverts;
  p.polys = st.pmesh->polys;
  p.polyAreas = st.pmesh->areas;
  p.polyFlags = st.pmesh->flags;
  p.polyCount = st.pmesh->npolys;
  p.nvp = st.pmesh->nvp;
  p.detailMeshes = st.dmesh->meshes;
  p.detailVerts = st.dmesh->verts;
  p.detailVertsCount = st.dmesh->nverts;
  p.detailTris = st.dmesh->tris;
  p.detailTriCount = st.dmesh->ntris;
  // These three are in world units, unlike the cell counts in cfg.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.maxClimb;
  p.tileX = tx;
  p.tileY = ty;
  p.tileLayer = 0;
  rcVcopy(p.bmin, st.pmesh->bmin);
  rcVcopy(p.bmax, st.pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  if (!dtCreateNavMeshData(&p, &data, &dataSize)) {
    dataSize = 0;
    return nullptr;
  }
  return data;
}

}  // namespace velto::nav
