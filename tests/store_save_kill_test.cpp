// Purchases and collections a crash cannot half-do. A child process plays one purchase (or
// one money collection) on a save file and is killed by SIGKILL just before its k-th file
// write, for every k until it runs to the end; after each kill the save is reopened and must
// hold the coins and what they bought together: nothing paid and not applied, nothing applied
// and not paid, no collected coin lost, and a paid-off buy point opens on the next load.
//
// The fault: SQLite's unix layer writes through its system-call table; the child swaps in
// writers that count and kill the process at the armed one, so the file holds exactly what
// reached the system before the kill (a killed process keeps its written pages).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/shell/GameFacts.h"
#include "game/staff/Helper.h"
#include "game/staff/HelperStationPoint.h"
#include "game/staff/HelperSpawner.h"
#include "game/store/BuyPoint.h"
#include "game/goods/MoneyStack.h"
#include "game/store/Player.h"
#include "game/store/SkinShop.h"
#include "scenes/store_values.h"

using namespace velto;
using namespace velto::game;
namespace fs = std::filesystem;
namespace st = velto::scenes::store;

namespace {

// --- The fault -----------------------------------------------------------------------------

int gKillAt = 0;   // the write that kills (1 = the first after arming)
int gWrites = 0;   // writes since arming
bool gArmed = false;
sqlite3_syscall_ptr gWrite, gPwrite, gPwrite64;

void beforeWrite() {
  if (gArmed && ++gWrites == gKillAt) ::kill(::getpid(), SIGKILL);
}
ssize_t countedWrite(int fd, const void* b, size_t n) {
  beforeWrite();
  return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(gWrite)(fd, b, n);
}
ssize_t countedPwrite(int fd, const void* b, size_t n, off_t at) {
  beforeWrite();
  return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(gPwrite)(fd, b, n, at);
}
ssize_t countedPwrite64(int fd, const void* b, size_t n, off64_t at) {
  beforeWrite();
  return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(gPwrite64)(fd, b, n, at);
}
void countWrites() {
  sqlite3_vfs* v = sqlite3_vfs_find(nullptr);
  auto swap = [v](const char* name, sqlite3_syscall_ptr& keep, sqlite3_syscall_ptr counted) {
    keep = v->xGetSystemCall(v, name);
    if (keep) v->xSetSystemCall(v, name, counted);
  };
  swap("write", gWrite, reinterpret_cast<sqlite3_syscall_ptr>(countedWrite));
  swap("pwrite", gPwrite, reinterpret_cast<sqlite3_syscall_ptr>(countedPwrite));
  swap("pwrite64", gPwrite64, reinterpret_cast<sqlite3_syscall_ptr>(countedPwrite64));
}

// --- The purchases -------------------------------------------------------------------------

constexpr double kDt = 1.0 / 60.0;
const std::string kCapacityKey = std::string(game::scenes::StoreName) + keys::PlayerCapacity;
const std::string kCapacityPriceKey = std::string(game::scenes::StoreName) + keys::PlayerCapacityBuyAmount;
constexpr int kHirePrice = st::kHelperStationLayouts[0].moneyIncreaseVal;

void run(Engine& e, int frames) {
  for (int i = 0; i < frames; ++i) e.frame(kDt);
}
void openStations(Prefs& p) {
  for (int n : {1, 3, 4, 5, 6}) p.setString(keys::numbered(n, keys::Unlocked), "True");
}
HelperSpawner* station1(Engine& e) {
  auto* point = e.findPath("HelperStation 1")->get<HelperStationPoint>();
  point->OpenWindow();  // the window reads the balance when it is shown
  return point->window->get<HelperSpawner>();
}
/// Sum of the first `n` prices of a series starting at `first` and rising by `step`.
int seriesCost(int n, int first, int step) { return n * first + step * n * (n - 1) / 2; }

struct Scenario {
  const char* name;
  std::function<void(Prefs&)> seed;           // the save before the purchase
  std::function<void(Engine&)> play;          // in the child, armed: the purchase itself
  std::function<std::string(Prefs&)> check;   // the reopened save: empty when whole
  bool loadAfter = false;                     // also load the scene on the save and check it
};

std::string expectEq(const char* what, long long got, long long want) {
  if (got == want) return "";
  return std::string(what) + " is " + std::to_string(got) + ", expected " + std::to_string(want);
}

// Each bought capacity or speed step raises its price by one hire price: the carry limit, the
// speed and the balance must all agree with the steps the saved prices say were bought.
std::string helperUpgradesSaved(Prefs& p) {
  const int c = p.getInt("1CapacityBuyVal", kHirePrice) / kHirePrice - 1;
  const int s = p.getInt("1SpeedBuyVal", kHirePrice) / kHirePrice - 1;
  std::string why = expectEq("the carry limit", p.getInt("1CapacityVal", st::kHelperCarryLimit), st::kHelperCarryLimit + c);
  if (why.empty())
    why = expectEq("the speed", static_cast<long long>(p.getFloat("1SpeedVal", st::kHelperSpeed) * 100),
                   static_cast<long long>((st::kHelperSpeed + static_cast<float>(s)) * 100));
  if (why.empty())
    why = expectEq("the balance", p.getInt(keys::Money),
                   5000 - seriesCost(c, kHirePrice, kHirePrice) - seriesCost(s, kHirePrice, kHirePrice));
  return why;
}

const Scenario kScenarios[] = {
    {"buy point steps and its unlock",
     [](Prefs& p) {
       p.setInt(keys::Money, 100);
       p.setInt("1PurchaseAmount", 20);
     },
     [](Engine& e) {
       for (BuyPoint* b : e.findAll<BuyPoint>())
         if (b->srNo == 1) e.findPath("Player")->setPosition(b->gameObject().position());
       run(e, 60);
     },
     [](Prefs& p) {
       const int left = p.getInt("1PurchaseAmount", 50);
       std::string s = expectEq("the balance", p.getInt(keys::Money), 100 - (20 - left));
       if (s.empty() && (left <= 0) != p.hasKey("1Unlocked")) s = "the unlock and the last step were saved apart";
       return s;
     },
     true},
    {"carry-limit upgrades",
     [](Prefs& p) { p.setInt(keys::Money, 1000); },
     [](Engine& e) {
       auto* player = e.findPath("Player")->get<Player>();
       player->IncreasePlayerCapacity();
       player->IncreasePlayerCapacity();
     },
     [](Prefs& p) {
       const int n = p.getInt(kCapacityKey, st::kAvatarCarryLimit) - st::kAvatarCarryLimit;
       std::string s = expectEq("the next price", p.getInt(kCapacityPriceKey, st::kCarryUpgradePrice),
                                st::kCarryUpgradePrice + 100 * n);
       if (s.empty()) s = expectEq("the balance", p.getInt(keys::Money), 1000 - seriesCost(n, st::kCarryUpgradePrice, 100));
       return s;
     }},
    {"helper hire",
     [](Prefs& p) {
       p.setInt(keys::Money, 1000);
       openStations(p);
     },
     [](Engine& e) { station1(e)->BuyHelper(); },
     [](Prefs& p) { return expectEq("the balance", p.getInt(keys::Money), p.hasKey("1Helper") ? 1000 - kHirePrice : 1000); }},
    {"helper capacity and speed upgrades",
     [](Prefs& p) {
       p.setInt(keys::Money, 5000);
       openStations(p);
       p.setString("1Helper", "");
     },
     [](Engine& e) {
       HelperSpawner* w = station1(e);
       w->BuyCapacity();
       w->BuySpeed();
       w->BuyCapacity();
     },
     helperUpgradesSaved},
    {"helper upgrades with the helper at work",
     [](Prefs& p) {
       p.setInt(keys::Money, 5000);
       openStations(p);
       p.setString("1Helper", "");
     },
     [](Engine& e) {
       run(e, static_cast<int>((HelperStationPoint::kReturnDelay + 1) / kDt));  // the helper is back
       HelperSpawner* w = station1(e);
       if (!w->helper.get() || !w->helper->started()) ::_exit(4);  // the upgrades must reach the helper
       w->BuyCapacity();
       w->BuySpeed();
     },
     helperUpgradesSaved},
    {"skin",
     [](Prefs& p) { p.setInt(keys::Money, 1000); },
     [](Engine& e) {
       auto* shop = e.findOne<SkinShop>();
       e.selectedObject = shop->buyButtons[1];
       shop->Purchase();
     },
     [](Prefs& p) {
       return expectEq("the balance", p.getInt(keys::Money), p.hasKey("1") ? 1000 - st::kSkins[1].price : 1000);
     }},
    {"money collection",
     [](Prefs& p) { p.setInt(keys::Money, 100); },
     [](Engine& e) {
       auto* stack = e.findPath("BillingDesk/MoneyStack")->get<MoneyStack>();
       for (int i = 0; i < 7; ++i) {
         GameObject* n = e.create("Note");
         n->setPosition(stack->TakeNextNotePosition());
         stack->NoteLanded(n);
       }
       e.findPath("Player")->setPosition(stack->gameObject().position());
       run(e, 40);
     },
     [](Prefs& p) {
       const int coins = p.getInt(keys::Money);
       return coins == 100 || coins == 135 ? "" : "the balance is " + std::to_string(coins) + ", expected 100 or 135";
     }},
};

enum class Outcome { Killed, Finished, Broke };

/// Plays `s` on the save at `file` in a child killed before its `killAt`-th write.
Outcome playInChild(const Scenario& s, const std::string& file, int killAt) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    countWrites();
    EngineConfig cfg;
    cfg.savePath = file;
    auto* e = new Engine(cfg);  // never destroyed: the child ends as a crash would
    e->log.toStderr = false;
    if (!e->loadSceneNow(game::scenes::StoreName)) ::_exit(3);
    run(*e, 3);
    gKillAt = killAt;
    gArmed = true;
    s.play(*e);
    gArmed = false;
    ::_exit(0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return Outcome::Broke;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Outcome::Killed;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Finished : Outcome::Broke;
}

}  // namespace

TEST(StoreSaveKill, AKillAtAnyWriteLeavesEveryPurchaseWholeOrNotBegun) {
  const fs::path dir = fs::temp_directory_path() / ("velto-kill-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "progress.db").string();
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    int kills = 0;
    for (int k = 1;; ++k) {
      ASSERT_LT(k, 400) << "the purchase never ran to its end";
      std::error_code ec;
      for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(file + side, ec);
      {
        Prefs seed(file);
        s.seed(seed);
      }
      const Outcome o = playInChild(s, file, k);
      ASSERT_NE(o, Outcome::Broke) << "kill point " << k;
      {
        Prefs reopened(file);
        ASSERT_EQ(s.check(reopened), "") << (o == Outcome::Killed ? "killed before write " : "finished after ") << k;
      }
      if (s.loadAfter) {
        EngineConfig cfg;
        cfg.savePath = file;
        Engine e(cfg);
        e.log.toStderr = false;
        ASSERT_TRUE(e.loadSceneNow(game::scenes::StoreName));
        run(e, 2);
        const bool paid = e.prefs().getInt("1PurchaseAmount", 50) <= 0;
        GameObject* area = e.findPath("Area Dress Pant");
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->activeInHierarchy(), paid) << "the area opens exactly when its point is paid, write " << k;
      }
      if (o == Outcome::Finished) break;
      ++kills; std::fprintf(stderr, "%s: kill %d\n", s.name, k);
    }
    EXPECT_GT(kills, 2) << "the purchase writes, and was killed at each write";
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// A save from before purchases were one commit can hold a buy point paid down to 0 (or
// below) without its "Unlocked": the point counts as paid when the scene loads, opens its
// area and heals the save; a point with a price left stays.
TEST(StoreSaveKill, AHalfDoneSaveOfAPaidPointOpensItsAreaOnLoad) {
  struct Case {
    const char* name;
    int savedPrice;
    bool open;
  };
  for (const Case c : {Case{"paid to 0", 0, true}, Case{"paid past 0", -5, true}, Case{"5 left", 5, false}}) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.log.toStderr = false;
    e.prefs().setInt("1PurchaseAmount", c.savedPrice);
    ASSERT_TRUE(e.loadSceneNow(game::scenes::StoreName));
    run(e, 2);
    EXPECT_EQ(e.findPath("Area Dress Pant")->activeInHierarchy(), c.open);
    EXPECT_EQ(e.prefs().hasKey("1Unlocked"), c.open);
    bool pointStands = false;
    for (BuyPoint* b : e.findAll<BuyPoint>()) pointStands |= b->srNo == 1 && !b->gameObject().pendingDestroy();
    EXPECT_EQ(pointStands, !c.open);
  }
}
