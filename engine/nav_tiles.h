// Recast tile builder: triangle soup in, Detour tile data out.
#pragma once
#include <vector>

#include "engine/navigation.h"

class rcContext;

namespace velto::nav {

/// The mesh settings a tile is built with, and the sizes derived from them.
struct TileSettings : NavMeshDef {
  float tileWorld() const { return tileCells * cellSize; }
  int walkableRadius() const;
  int borderCells() const { return walkableRadius() + 3; }
  /// Geometry this far outside a tile still shapes it.
  float borderWorld() const { return borderCells() * cellSize; }
};

/// Per-triangle area ids: floors must come before obstacles so that an obstacle standing
/// on a floor leaves an unwalkable top (Recast keeps the later, higher span's area).
inline constexpr unsigned char kWalkable = 63;  // RC_WALKABLE_AREA
inline constexpr unsigned char kBlocked = 0;    // RC_NULL_AREA

/// Threads a whole-mesh build may use: the cores this process may run on, at most four.
int buildThreads();

/// Builds tile (tx, ty). `verts` holds 9 floats per triangle, `areas` one id each.
/// Returns Detour tile data (owned by the caller, dtFree) or nullptr when nothing is walkable.
unsigned char* buildTile(rcContext& ctx, const TileSettings& s, int tx, int ty, const std::vector<float>& verts,
                         const std::vector<unsigned char>& areas, float ymin, float ymax, int& dataSize);

}  // namespace velto::nav
