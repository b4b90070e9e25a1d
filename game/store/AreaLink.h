// Keeps objects that belong to an area of the store (a production table for the area's
// shelf) shown exactly while that area is: goods appear only where they can be sold.
#pragma once
#include <algorithm>
#include <vector>

#include "engine/engine.h"

namespace velto::game {

class AreaLink : public Behaviour<AreaLink> {
  VELTO_CLASS(AreaLink)
 public:
  /// Objects that follow an area, and the area each one follows (same order).
  std::vector<Ref<GameObject>> members;
  std::vector<Ref<GameObject>> areas;

  void onCreate() override { Follow(); }
  void onUpdate() override { Follow(); }

  /// Shows each member whose area is shown and hides the others; a member whose area is
  /// gone (destroyed) stays as it is.
  void Follow() {
    const size_t n = std::min(members.size(), areas.size());
    for (size_t i = 0; i < n; ++i) {
      GameObject* m = members[i].get();
      GameObject* a = areas[i].get();
      if (!m || !a) continue;
      const bool shown = a->activeInHierarchy();
      if (m->activeSelf() != shown) m->setActive(shown);
    }
  }

  static void reflect(auto& c) {
    c.field("members", &AreaLink::members).field("areas", &AreaLink::areas).op("Follow", &AreaLink::Follow);
  }
};

}  // namespace velto::game
