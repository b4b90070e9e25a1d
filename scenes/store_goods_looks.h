// The goods' looks: small compound models of the engine's meshes, one per goods kind.
#pragma once

#include "engine/engine.h"
#include "scenes/store_values.h"

namespace velto::scenes::store {

/// Builds the looks of a goods kind under its template `t`. Clothes kinds get the folded look
/// (child 0, shown on tables, piles and in customers' hands) and the display look (child 1,
/// shown on shelves, hidden at first); shoes get one look.
void buildGoodsLooks(Engine& e, GameObject* t, const GoodsKind& k);

}  // namespace velto::scenes::store
