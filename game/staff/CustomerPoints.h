// A customer's standing spot beside a shelf: a child of the shelf object with a trigger
// volume tagged "CustomerPoint"; its rotation is the way a shopping customer faces.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class CustomerPoints : public Behaviour<CustomerPoints> {
  VELTO_CLASS(CustomerPoints)
 public:
  /// Reserved by a customer.
  bool fill = false;

  static void reflect(auto& c) { c.field("fill", &CustomerPoints::fill); }
};

}  // namespace velto::game
