// Animation states and particle bursts the front-end shows.
#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/registry.h"

namespace velto {

/// Named states with boolean and trigger parameters. A transition moves to its state when
/// its parameter is true (a trigger is consumed by the move). The front-end shows the
/// current state (for example a scale pop or a panel growing in); `stateTime` counts the
/// seconds spent in it. `motions` describe how the object is drawn moving.
class Animator : public Behaviour<Animator> {
  VELTO_CLASS(Animator)
 public:
  struct Transition { std::string from; std::string param; std::string to; };
  /// A movement of the object's picture: the front-end draws every mesh whose nearest
  /// animator this is shifted by the sum of its motions. Transforms, physics and the game
  /// never see it.
  struct Motion {
    enum class Kind : uint8_t {
      Ease,   ///< eases to `offset` while boolean `param` is set and back when not, `rate` of the way a second
      Pulse,  ///< `offset` * sin(pi t / rate) over the first `rate` seconds t of state `param`: out and back
      Bob,    ///< `offset` * |sin(rate * time)| while boolean `param` is set, or always when it is empty
    };
    Kind kind = Kind::Ease;
    std::string param;
    Vec3 offset{};
    float rate = 1;
    float eased = 0;  ///< Ease: how far along, 0 to 1
  };
  std::vector<Motion> motions;
  /// The offset the motions give the picture at game time `time` (zero while disabled).
  Vec3 motionOffset(double time) const;
  /// The named states (the front-end knows how to show each).
  std::vector<std::string> states{"Idle"};
  /// Checked every frame in order; the first whose parameter is set moves (an empty `from`
  /// matches any state).
  std::vector<Transition> transitions;
  /// The current state.
  std::string state = "Idle";
  /// Seconds of game time in the current state.
  float stateTime = 0;

  void play(const std::string& s) { state = s; stateTime = 0; }
  void setBool(const std::string& p, bool v) { setParam(p, v ? 1 : 0, false); }
  /// A parameter's value (false when never set).
  bool getBool(const std::string& p) const;
  void setTrigger(const std::string& p) { setParam(p, 1, true); }
  void resetTrigger(const std::string& p) { setParam(p, 0, true); }
  void onUpdate() override;
  /// Moves the eased motions after the frame's updates set their parameters.
  void onLateUpdate() override;
  static void reflect(auto& c) {
    c.field("state", &Animator::state).field("stateTime", &Animator::stateTime);
  }

 private:
  struct Param { std::string name; int value = 0; bool trigger = false; };
  void setParam(const std::string& p, int v, bool trigger);
  const Param* findParam(const std::string& p) const;
  Param* findParam(const std::string& p) { return const_cast<Param*>(std::as_const(*this).findParam(p)); }
  // An animator knows a handful of parameters: they live in the animator itself, so the
  // first set of one allocates nothing (a short name is kept in the string itself too).
  // More than that go to `moreParams_`.
  static constexpr size_t kInlineParams = 4;
  std::array<Param, kInlineParams> params_{};
  size_t paramCount_ = 0;
  std::vector<Param> moreParams_;
};

class ParticleSystem : public Behaviour<ParticleSystem> {
  VELTO_CLASS(ParticleSystem)
 public:
  Color color = Color::rgb(255, 220, 90);
  /// Particles per burst.
  int burstCount = 24;
  /// Seconds one burst lasts.
  float duration = 0.8f;
  /// Initial particle speed, world units/s.
  float speed = 3;
  /// Bursts once when the object is created.
  bool playOnCreate = true;
  /// A burst is running; elapsed counts its seconds.
  bool playing = false;
  float elapsed = 0;

  void play() { playing = true; elapsed = 0; }
  void stop() { playing = false; }
  void onCreate() override { if (playOnCreate) play(); }
  void onUpdate() override;
  static void reflect(auto& c) {
    c.field("playing", &ParticleSystem::playing).op("Play", &ParticleSystem::play).op("Stop", &ParticleSystem::stop);
  }
};

}  // namespace velto
