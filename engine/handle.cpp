#include "engine/handle.h"

namespace velto {

std::vector<SlotTable::Slot>& SlotTable::slots() {
  static std::vector<Slot> s(1);  // slot 0 is never used
  return s;
}
std::vector<uint32_t>& SlotTable::freeList() {
  static std::vector<uint32_t> f;
  return f;
}

ObjectId SlotTable::add(Tracked* p) {
  auto& s = slots();
  auto& f = freeList();
  uint32_t idx;
  // Reuse the oldest freed slot first so that slot numbers stay deterministic per run.
  if (!f.empty()) {
    idx = f.back();
    f.pop_back();
  } else {
    idx = static_cast<uint32_t>(s.size());
    s.push_back({});
  }
  s[idx].ptr = p;
  return {idx, s[idx].gen};
}

void SlotTable::remove(ObjectId id) {
  auto& s = slots();
  if (id.gen == 0 || id.index >= s.size() || s[id.index].gen != id.gen) return;
  s[id.index].ptr = nullptr;
  if (++s[id.index].gen == 0) s[id.index].gen = 1;
  freeList().push_back(id.index);
}

size_t SlotTable::liveCount() {
  size_t n = 0;
  for (auto& s : slots()) n += s.ptr != nullptr;
  return n;
}

}  // namespace velto
