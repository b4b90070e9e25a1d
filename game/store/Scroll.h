// A surface whose texture keeps sliding along its vertical texture axis (the storage
// conveyor).
#pragma once
#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {

class Scroll : public Behaviour<Scroll> {
  VELTO_CLASS(Scroll)
 public:
  /// Texture lengths per second.
  float scrollSpeed = 0.5f;
  /// The first renderer on the object or its descendants, found at the first frame.
  Ref<MeshRenderer> rend;
  /// That renderer's own material (changes touch this object only).
  MaterialPtr material;
  /// x stays 0; y is the offset of this frame, in [0, 1].
  Vec4 offset{};

  void onStart() override;
  void onUpdate() override;

  static void reflect(auto& c) {
    c.field("scrollSpeed", &Scroll::scrollSpeed).field("rend", &Scroll::rend)
        .readout("offset", [](const Scroll& s) { return s.offset.y; });
  }
};

}  // namespace velto::game
