#include "game/staff/CustomerSpawner.h"

#include <cstdio>

#include "engine/log.h"
#include "engine/random.h"
#include "game/shell/GameFacts.h"
#include "game/staff/Customer.h"

namespace velto::game {

namespace {
const std::string kFolder = "Customers";
// More templates than any scene holds; only guards the count against a runaway loop.
constexpr int kMaxTemplates = 1000;
}  // namespace

void CustomerSpawner::onStart() {
  Engine& e = engine();
  prefabCount = CountPrefabsInFolder(kFolder);
  // One customer per shelf shown now, each 1, 2 or 3 s after the start.
  const size_t shelves = e.findAllWithTag(tags::Shelf).size();
  for (size_t i = 0; i < shelves; ++i) invoke("SpawnCustomer", static_cast<float>(e.random.range(1, 4)));
}

int CustomerSpawner::CountPrefabsInFolder(std::string folderPath) {
  Engine& e = engine();
  int n = 0;
  while (n < kMaxTemplates && e.resource(folderPath + "/Customer " + std::to_string(n))) ++n;
  return n;
}

void CustomerSpawner::SpawnCustomer() {
  Engine& e = engine();
  if (prefabCount <= 0) {
    e.log.error("CustomerSpawner: no customer templates in " + kFolder);
    return;
  }
  randomIndex = e.random.range(0, prefabCount);
  char path[64];  // a customer replacing one who left builds no string
  std::snprintf(path, sizeof path, "%s/Customer %d", kFolder.c_str(), randomIndex);
  GameObject* tmpl = e.resource(path);
  if (!tmpl) {
    e.log.error(std::string("CustomerSpawner: no template ") + path);
    return;
  }
  GameObject& self = gameObject();
  GameObject* o = e.instantiate(*tmpl, self.position(), self.rotation());
  if (auto* c = o->get<Customer>()) c->exitTransform = exitTransform;
}

}  // namespace velto::game
