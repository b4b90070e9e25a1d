// Animation states and particle bursts the front-end shows.
#pragma once
#include <string>
#include <vector>

#include "engine/registry.h"

namespace velto {

/// Named states with boolean and trigger parameters. A transition moves to its state when
/// its parameter is true (a trigger is consumed by the move). The front-end shows the
/// current state (for example a scale pop or a panel growing in); `stateTime` counts the
/// seconds spent in it.
class Animator : public Behaviour<Animator> {
  VELTO_CLASS(Animator)
 public:
  struct Transition { std::string from; std::string param; std::string to; };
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
  static void reflect(auto& c) {
    c.field("state", &Animator::state).field("stateTime", &Animator::stateTime);
  }

 private:
  struct Param { std::string name; int value; bool trigger; };
  void setParam(const std::string& p, int v, bool trigger);
  std::vector<Param> params_;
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
