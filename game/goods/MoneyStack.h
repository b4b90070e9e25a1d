// A money stack (billing desk, dressing rooms): notes land on 12 positions a layer, each full
// layer raising the positions by 0.3. The stack is a count of notes drawn as a pile of at
// most kShownNotes: notes beyond the pile are counted and their objects removed, so an
// uncollected desk costs the same after hours as after minutes. The avatar collects the whole
// stack by walking into it: every note is credited in one write as the collection begins,
// and the notes that fly to the avatar are only the picture.
#pragma once
#include <functional>
#include <vector>

#include "engine/engine.h"

namespace velto::game {


class MoneyStack : public Behaviour<MoneyStack> {
  VELTO_CLASS_NAMED(MoneyStack, "MoneyStackManager")
 public:
  /// Notes per layer.
  static constexpr int kLayerSize = 12;
  /// Height of one layer, world units.
  static constexpr float kLayerHeight = 0.3f;
  /// Coins a collected note is worth.
  static constexpr int kNoteValue = 5;
  /// Layers the pile shows at most; later notes land on the top layer and are only counted.
  static constexpr int kShownLayers = 5;
  /// Notes the pile shows at most.
  static constexpr int kShownNotes = kShownLayers * kLayerSize;
  /// A collected note's flight to the avatar: jump power and seconds.
  static constexpr float kCollectPower = 4;
  static constexpr float kCollectSeconds = 0.4f;

  /// Note positions of one layer in filling order (12 used), children of moneyPosParent.
  std::vector<Ref<GameObject>> moneyPos;
  /// Index in moneyPos the next thrown note aims at.
  int moneyPosCount = 0;
  /// Notes that have landed and not yet been collected, as far as the pile shows them.
  std::vector<Ref<GameObject>> money;
  /// Notes that have landed beyond the shown pile: counted, their objects gone.
  int moneyOffPile = 0;
  /// Parent of the positions; rises per full layer, back to world height 0 on collection.
  Ref<GameObject> moneyPosParent;

  /// World position the next note aims at, then advances to the following position (a new
  /// layer above after the 12th, up to the top shown layer). Used by every payer.
  Vec3 TakeNextNotePosition();
  /// A thrown note landed: it joins the pile, or is counted and removed when the pile is full.
  void NoteLanded(Ref<GameObject> note);
  /// Notes on the stack, shown or not.
  int NoteCount() const { return static_cast<int>(money.size()) + moneyOffPile; }
  /// Collects the whole stack: all its notes are credited to the saved balance in one write
  /// now, the shown notes fly to `to` and `landed` runs as each lands with the coins it
  /// carries (a label counts them in); the stack is empty for new payments at once. Returns
  /// the coins credited; `inFlight` is how many of them the flying notes carry.
  int Collect(Vec3 to, const std::function<void(int coins)>& landed, int& inFlight);

  static void reflect(auto& c) {
    c.field("moneyPos", &MoneyStack::moneyPos)
        .field("moneyPosCount", &MoneyStack::moneyPosCount)
        .field("money", &MoneyStack::money)
        .field("moneyOffPile", &MoneyStack::moneyOffPile)
        .field("moneyPosParent", &MoneyStack::moneyPosParent)
        .op("TakeNextNotePosition", &MoneyStack::TakeNextNotePosition);
  }

 private:
  int layer_ = 0;  // layers the positions stand above the base
};

}  // namespace velto::game
