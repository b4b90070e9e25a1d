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

/// A jump: the object travels to `to` in `jumps` hops of height `power`.
struct JumpDef {
  /// End position: world for Tweens::jump, local (parent space) for Tweens::jumpLocal.
  Vec3 to{};
  /// Height of each hop's arc above the straight line, world units (0: no arc).
  float power = 1;
  /// Number of hops, at least 1.
  int jumps = 1;
  /// Seconds of game time (0: arrives on its first step).
  float duration = 0.5f;
  /// Rounds the position to whole units on every step.
  bool snapping = false;
};

/// A punch: the scale is pushed by `punch` and springs back to where it started.
struct PunchDef {
  /// Largest change of the scale, added to the start scale.
  Vec3 punch{};
  /// Seconds of game time.
  float duration = 0.5f;
  /// Oscillations over the duration, at least 1.
  int vibrato = 10;
  /// In [0, 1]: how far each swing goes back past the start (0: never).
  float elasticity = 1;
};

/// How Tweens::kill leaves the tweens it stops.
enum class TweenEnd {
  Stop,     ///< where they are, without their completions
  Complete  ///< jumped to their end values, completions called
};

/// Fluent set-up of a just-made tween.
class TweenRef {
 public:
  TweenRef(Tweens* t, TweenId id) : t_(t), id_(id) {}
  /// Called on the step the tween ends (not when it is killed or its target is gone).
  TweenRef& onComplete(std::function<void()> fn);
  /// The easing curve (default out-quadratic; punches are always linear).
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
  // Durations are seconds of game time; positions are world units, angles degrees.

  /// World position in a straight line.
  TweenRef move(GameObject* target, Vec3 to, float duration);
  /// Local position (parent space) in a straight line.
  TweenRef moveLocal(GameObject* target, Vec3 to, float duration);
  /// Jump to a world position (JumpDef for the hops).
  TweenRef jump(GameObject* target, const JumpDef& def);
  /// Jump to a local position (in the parent's space).
  TweenRef jumpLocal(GameObject* target, const JumpDef& def);
  /// Local rotation to Euler angles (degrees), the shortest way.
  TweenRef rotateLocal(GameObject* target, Vec3 eulerDeg, float duration);
  /// World rotation to Euler angles (degrees), the shortest way.
  TweenRef rotate(GameObject* target, Vec3 eulerDeg, float duration);
  /// Local scale.
  TweenRef scale(GameObject* target, Vec3 to, float duration);
  /// Punches the local scale and springs back (PunchDef for the swing).
  TweenRef punchScale(GameObject* target, const PunchDef& def);
  /// A float from `from` to `to`; `set` is called each step. Bound to `owner`'s life.
  TweenRef value(const Tracked* owner, float from, float to, float duration, std::function<void(float)> set);

  /// Stops every tween of a target (see TweenEnd); returns how many were running.
  int kill(const Tracked* target, TweenEnd end = TweenEnd::Stop);
  /// Stops one tween without its completion.
  void kill(TweenId id);
  /// Whether the tween is still running (false once it ended or was killed).
  bool isActive(TweenId id) const;
  /// Tweens still running.
  size_t activeCount() const;
  /// Drops every tween without completions (scene unload).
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
  TweenRef addJump(Kind k, GameObject* target, const JumpDef& def);
  Tween* find(TweenId id);
  void apply(Tween& t, GameObject* o, float p);
  void begin(Tween& t, GameObject* o);

  std::vector<Tween> tweens_;
  uint64_t nextId_ = 1;
  bool stepping_ = false;
};

}  // namespace velto
