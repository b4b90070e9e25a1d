// Drag and drop of an offered stack onto a free ground cell. Added at run time to every
// offered stack while the board waits for the player; removed from all of them by a drop.
#pragma once
#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {

class StackDragController : public Behaviour<StackDragController> {
  VELTO_CLASS_NAMED(StackDragController, "Oru_TileController")
 public:
  /// Stack position minus the pointer's world point at touch-down.
  Vec3 mOffset{};
  /// Screen depth of the stack at touch-down; pointer positions become world points there.
  float mZCoord = 0;
  /// The free cell the stack is over, or empty.
  Ref<GameObject> targetPos;
  /// Where the stack was offered; it goes back there when released over no free cell.
  Vec3 initialPos{};
  /// A touch went down on this stack and has not been released.
  bool isMouseDown = false;
  /// Looks of the cell under the dragged stack and of a free cell (from the level manager).
  MaterialPtr selectedGroundMat;
  MaterialPtr groundMat;

  void onStart() override;
  void onPointerDown() override;
  void onPointerDrag() override;
  void onPointerUp() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  /// The pointer at depth `mZCoord`, as a world point.
  Vec3 Oru_GetMouseAsWorldPoint();
  /// 0.1 s after a drop: hands the stack to the board checker and removes this controller.
  void Oru_InvokeCallTilesHolder();

  /// Makes `cell` (or none) the target: the old target's look goes back, the new one glows.
  void aimAt(GameObject* cell);
  /// Brings the target up to date with where the stack is now (at the release).
  void refreshTarget();

  /// Gives every offered stack (a disabled TileStack) without one a controller.
  static void addToOfferedStacks(Engine& e);

  static void reflect(ClassBuilder<StackDragController>& c);
};

}  // namespace velto::game
