// Tweens: timed moves, jumps, rotations and scales of an object's transform, plus plain
// value tweens. A tween reads its start value on its first step (so a re-parent right
// after it is made is taken into account), advances with scaled game time after the
// frame's updates, and calls its completion on the step it ends. A tween whose target is
// gone stops silently, without its completion.
//
// Default ease: out-quadratic (fast start, gentle arrival), the usual choice of casual
// games; jumps move horizontally with the ease and vertically on a sine arc.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"

namespace velto {

class GameObject;

enum class Ease { Linear, OutQuad, InQuad, InOutQuad, OutBack, OutCubic };
float applyEase(Ease e, float t);

/// Identifies a tween; stays valid (reads as finished) after it ends.
struct TweenId {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Tweens;

/// Fluent set-up of a just-made tween.
class TweenRef {
 public:
  TweenRef(Tweens* t, TweenId id) : t_(t), id_(id) {}
  TweenRef& onComplete(std::function<void()> fn);
  TweenRef& ease(Ease e);
  /// Seconds of game time before it starts.
  TweenRef& delay(float s);
  TweenId id() const { return id_; }

 private:
  Tweens* t_;
  TweenId id_;
};

class Tweens {
 public:
  /// World position in a straight line.
  TweenRef move(GameObject* target, Vec3 to, float duration);
  TweenRef moveLocal(GameObject* target, Vec3 to, float duration);
  /// Jump to a world (or local) position: `power` is the arc height, `jumps` the number of
  /// hops; snapping rounds the position to whole units.
  TweenRef jump(GameObject* target, Vec3 to, float power, int jumps, float duration, bool snapping = false);
  TweenRef jumpLocal(GameObject* target, Vec3 to, float power, int jumps, float duration, bool snapping = false);
  /// Local rotation to Euler angles (degrees), the shortest way.
  TweenRef rotateLocal(GameObject* target, Vec3 eulerDeg, float duration);
  TweenRef rotate(GameObject* target, Vec3 eulerDeg, float duration);
  /// Local scale.
  TweenRef scale(GameObject* target, Vec3 to, float duration);
  /// Punches the scale by `punch` and springs back: `vibrato` oscillations, `elasticity`
  /// in [0, 1] (0 = no overshoot back past the start).
  TweenRef punchScale(GameObject* target, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
  /// A float from `from` to `to`; `set` is called each step. Bound to `owner`'s life.
  TweenRef value(const Tracked* owner, float from, float to, float duration, std::function<void(float)> set);

  /// Stops every tween of a target; with complete, jumps them to their end and calls
  /// their completions.
  int kill(const Tracked* target, bool complete = false);
  void kill(TweenId id);
  bool isActive(TweenId id) const;
  size_t activeCount() const;
  void clear() { tweens_.clear(); }

  /// Advances every tween (engine, once per frame).
  void step(float dt);

 private:
  friend class TweenRef;
  enum class Kind : uint8_t { Move, MoveLocal, Jump, JumpLocal, RotateLocal, Rotate, Scale, Punch, Value };
  struct Tween {
    uint64_t id = 0;
    Kind kind{};
    ObjectId target;
    Vec3 from{}, to{};
    Quat qFrom{}, qTo{};
    float duration = 0, elapsed = 0, delay = 0;
    float power = 0, elasticity = 1;
    int count = 1;
    bool snapping = false, started = false, alive = true;
    Ease ease = Ease::OutQuad;
    std::function<void()> onComplete;
    std::function<void(float)> set;
  };
  TweenRef add(Kind k, const Tracked* target, float duration);
  Tween* find(TweenId id);
  void apply(Tween& t, GameObject* o, float p);
  void begin(Tween& t, GameObject* o);

  std::vector<Tween> tweens_;
  uint64_t nextId_ = 1;
  bool stepping_ = false;
};

}  // namespace velto
