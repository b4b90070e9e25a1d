/*
 * Turns joystick input into avatar movement each frame. onUpdate first calls MovePlayer, which
 * smooths the yaw through smoothDampAngle and steps along it, then sets the animator's Run flag
 * from the same joystick direction. The spring's state is split between the object's own rotation
 * and rotationSpeed, so both must carry over from frame to frame.
 */
#include "game/store/PlayerController.h"

#include <cmath>

#include "engine/animation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "game/goods/CarryPile.h"
#include "game/store/Joystick.h"

namespace velto::game {

namespace {
constexpr float kDeadLength = 0.00001f;
constexpr float kMinInput = 0.1f;
constexpr float kRadToDeg = 57.29578f;

Vec3 normalizedOrZero(Vec3 v) {
  const float l = v.length();
  return l > kDeadLength ? v / l : Vec3{};
}
}  // namespace

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  const float omega = 2.0f / std::max(0.0001f, smoothTime);
  const float x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float result = target + (change + temp) * e;
  // Never past the target.
  if ((target - current > 0) == (result > target)) {
    result = target;
    velocity = 0;
  }
  return result;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
  // The target is restated relative to current: from 350 to 10 degrees it aims at 370, turning by
  // 20 instead of back by 340.
  return smoothDamp(current, current + deltaAngle(current, target), velocity, smoothTime, dt);
}

void PlayerController::onCreate() {
  if (auto* pile = gameObject().get<CarryPile>()) pile->pickUpFeedback = true;
}

void PlayerController::onUpdate() {
  MovePlayer();
  Animator* a = anim.get();
  if (!a) return;
  const Joystick* j = joystick.get();
  const Vec2 d = j ? j->direction : Vec2{};
  const bool moving = d.x * d.x + d.y * d.y >= 1e-10f;
  const bool running = a->getBool("Run");
  if (moving && !running) a->setBool("Run", true);
  if (!moving && running) a->setBool("Run", false);
}

void PlayerController::MovePlayer() {
  const Joystick* j = joystick.get();
  const Vec2 d = j ? j->direction : Vec2{};
  const Vec3 v = normalizedOrZero({d.x, 0, d.y});
  // The vector has length 1 or 0 here, so a slight tilt already walks at full speed.
  if (v.length() < kMinInput) return;

  Engine& e = engine();
  const float dt = static_cast<float>(e.time.deltaTime);
  float cameraYaw = 0;
  if (Camera* cam = e.mainCamera()) cameraYaw = cam->gameObject().eulerAngles().y;
  // Up on the joystick walks away from the camera.
  const float target = std::atan2(v.x, v.z) * kRadToDeg + cameraYaw;
  const float heading = smoothDampAngle(gameObject().eulerAngles().y, target, rotationSpeed, kTurnSmoothTime, dt);

  // Along the smoothed facing, so a sharp turn walks an arc.
  Vec3 m{std::sin(heading * kDeg2Rad), 0, std::cos(heading * kDeg2Rad)};
  // Renormalizing keeps the step at speed * dt, so the tilt costs ground speed: gravity 10 and dt
  // 0.02 give y = -0.2 and a horizontal part of about 0.98.
  m.y -= gravity * dt;
  m = normalizedOrZero(m);
  if (CharacterController* cc = controller.get())
    cc->move(m * (speed * dt));
  else
    gameObject().setPosition(gameObject().position() + m * (speed * dt));
  gameObject().setRotation(Quat::euler({0, heading, 0}));
}

}  // namespace velto::game
