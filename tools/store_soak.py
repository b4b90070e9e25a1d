#!/usr/bin/env python3
"""Store soak run: the store bot (tools/store_bot.py) plays the store game from a fresh save,
only through the automation interface (joystick pointer input and the store's own buttons),
for one simulated hour per seed, and checks invariants as it goes.

    tools/store_soak.py [--binary build/velto] [--seeds 1 2 3] [--minutes 60] [--start-coins N]

Invariants:
  - coins: whenever no note is in the air and the avatar is out of every money stack, the
    balance is 5 x notes collected minus what the store took (buy points' prices come down,
    hires). Notes collected = 2 per payment (a till ring at the desk, a fitting fee in a
    dressing room) minus the notes still lying on the stacks;
  - customers: none goes more than 2 minutes without progress (a spot taken, a good taken,
    the queue moving, served, gone);
  - helpers: none goes more than 2 minutes fetching or stocking without its pile or its task
    changing; and once both helpers are hired (after a minute's grace), no shown shelf stays
    below half full for more than a minute without being restocked;
  - bounded: goods and objects in the scene after the store has grown (every area bought,
    both helpers hired) do not grow: the last ten minutes' peak within 10% (+10) of the
    peak of the first ten after growth;
  - frame cost (processor time of the game's frames, from `stats`, sampled every 10 s; the
    lower quartile of a window's samples) of the last ten minutes within 20% of the first ten after
    growth, and the resident memory within 10%.
Prints a table every ten simulated minutes and one line per seed; exit code 0 when every run
held, 1 on a broken invariant (naming seed and time), 2 on a protocol failure.
`--start-coins` starts with that balance (for the short run in the test suite, which must
reach hired helpers within a few minutes).
"""
import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from store_bot import Game, ProtocolError, StoreBot, fields, stack_notes  # noqa: E402

NOTE_VALUE = 5
NOTES_PER_PAYMENT = 2
QUIET = 0.6  # seconds after the last note was thrown or collected
CUSTOMER_STALL = 120.0
HELPER_STALL = 120.0
SHELF_SHORT = 60.0
FLAT_MINUTES = 10  # frame cost and memory are compared only over runs this long after growth


class Broken(Exception):
    pass


class Soak:
    def __init__(self, game, bot, seed, report):
        self.g, self.bot, self.seed, self.report = game, bot, seed, report
        self.payments = 0
        self.last_throw = -10.0
        self.coins = 0
        self.start_coins = 0
        self.coin_checks = 0
        self.fitting_seen = {}  # room path -> customer oid of its last fitting
        self.next = {"rooms": 0.0, "shelves": 0.0, "people": 0.0, "minute": 60.0, "coins": 10.0, "frames": 10.0}
        self.frame_samples = []  # (game time, us per frame over the last 10 s)
        self.last_frames = None
        self.customers = {}  # oid -> (signature, since)
        self.helpers = {}  # oid -> (signature, since)
        self.helper_rounds = {}
        self.shelf = {}  # path -> [last count, short since or None, longest short spell]
        self.both_hired = None
        self.grown = None
        self.minutes = []  # per simulated minute: dict of figures
        self.last_stats = None
        self.max_customer_stall = 0.0
        self.max_shelf_short = 0.0
        self.inside_stack = -10.0
        game.listeners.append(self.on_event)

    def fail(self, what):
        raise Broken("seed %d, %.1f s: %s" % (self.seed, self.g.time, what))

    def on_event(self, ev):
        kind = ev.get("event")
        if kind == "sound" and ev.get("name") == "Till":
            self.payments += 1
            self.last_throw = ev["time"]
        elif kind == "pref" and ev.get("key") in ("MoneyAmount", None):
            self.coins = 0 if ev.get("deleted") or ev.get("key") is None else ev["value"]

    # Called by the bot after every few frames.
    def __call__(self, bot):
        t = self.g.time
        for s in getattr(self, "_stacks", []):
            if abs(bot.pos[0] - s[0]) < 1.6 and abs(bot.pos[1] - s[1]) < 1.7:
                self.inside_stack = t
        if t >= self.next["rooms"]:
            self.next["rooms"] = t + 0.3
            self.poll_rooms()
        if t >= self.next["shelves"]:
            self.next["shelves"] = t + 2.0
            self.poll_shelves_and_helpers()
        if t >= self.next["people"]:
            self.next["people"] = t + 5.0
            self.poll_customers()
        if t >= self.next["coins"]:
            if self.check_coins():
                self.next["coins"] = t + 10.0
        if t >= self.next["frames"]:
            self.next["frames"] = t + 10.0
            st = self.g.cmd(cmd="stats")
            if self.last_frames and st["frames"] > self.last_frames[0]:
                self.frame_samples.append((t, (st["frame_cpu_seconds"] - self.last_frames[1])
                                           / (st["frames"] - self.last_frames[0]) * 1e6))
            self.last_frames = (st["frames"], st["frame_cpu_seconds"])
        if t >= self.next["minute"]:
            self.next["minute"] += 60.0
            self.sample_minute()

    # --- Coins ---
    def poll_rooms(self):
        rooms = self.g.find(behaviour="DressingRoom")
        if not rooms:
            return
        oids = None
        for path, oid in rooms:
            f = fields(self.g.inspect(oid=oid), "DressingRoom")
            cust = f["customer"]
            if not cust:
                continue
            if oids is None:
                oids = dict(self.g.find(behaviour="Customer"))
            who = oids.get(cust)
            if who is not None and self.fitting_seen.get(path) != who:
                self.fitting_seen[path] = who
                self.payments += 1  # the fee is thrown as the customer steps in
                self.last_throw = self.g.time

    def check_coins(self):
        t = self.g.time
        if t - self.last_throw < QUIET or t - self.inside_stack < QUIET or t - self.bot.in_stack_until < QUIET:
            return False
        self.poll_rooms()
        if t - self.last_throw < QUIET:
            return False
        stacks = self.bot.money_stacks()
        self._stacks = [(s["x"], s["z"]) for s in stacks]
        if any(abs(self.bot.pos[0] - x) < 1.6 and abs(self.bot.pos[1] - z) < 1.7 for x, z in self._stacks):
            self.inside_stack = t
            return False
        lying = sum(s["notes"] for s in stacks)
        collected = NOTES_PER_PAYMENT * self.payments - lying
        spent = self.bot.spent()
        expect = self.start_coins + NOTE_VALUE * collected - spent
        if self.coins != expect:
            self.fail("coins %d, expected %d = %d + 5 x %d notes collected (%d payments, %d lying) - %d spent"
                      % (self.coins, expect, self.start_coins, collected, self.payments, lying, spent))
        self.coin_checks += 1
        return True

    # --- People and shelves ---
    def poll_customers(self):
        t = self.g.time
        seen = set()
        desk = self.bot.desk()
        queue = desk["customersForBilling"]
        for path, oid in self.g.find(behaviour="Customer"):
            seen.add(oid)
            o = self.g.inspect(oid=oid)
            f = fields(o, "Customer")
            sig = (f["customerPoints"], f["canCollect"], f["collectedFood"] is None, f["goToBillingCounter"],
                   queue.index(path) if path in queue else -1, f["target"],
                   round(o["position"][0]), round(o["position"][2]))
            old = self.customers.get(oid)
            if old is None or old[0] != sig:
                self.customers[oid] = (sig, t)
            else:
                stall = t - old[1]
                self.max_customer_stall = max(self.max_customer_stall, stall)
                if stall > CUSTOMER_STALL:
                    self.fail("customer %s without progress for %.0f s (%s)" % (path, stall, sig))
        for oid in list(self.customers):
            if oid not in seen:
                del self.customers[oid]

    def poll_shelves_and_helpers(self):
        t = self.g.time
        helpers = self.g.find(behaviour="Helper")
        if self.both_hired is None and len(helpers) >= 2:
            self.both_hired = t
        for path, oid in helpers:
            f = fields(self.g.inspect(oid=oid), "Helper")
            pile = len(fields(self.g.inspect(oid=oid), "PlayerManager")["collectedItem"])
            sig = (f["canCheck"], f["checkReachedShelf"], pile)
            old = self.helpers.get(oid)
            if old and old[0][2] > 0 and pile == 0:
                self.helper_rounds[oid] = self.helper_rounds.get(oid, 0) + 1
            if old is None or old[0] != sig:
                self.helpers[oid] = (sig, t)
            elif (sig[0] or sig[1]) and t - old[1] > HELPER_STALL:
                self.fail("helper %s stuck for %.0f s (canCheck %s, checkReachedShelf %s, pile %d)"
                          % (path, t - old[1], sig[0], sig[1], pile))
        watching = self.both_hired is not None and t - self.both_hired > 60.0
        for s in self.bot.shelves():
            rec = self.shelf.setdefault(s["path"], [s["count"], None, 0.0])
            restocked = s["count"] > rec[0]
            rec[0] = s["count"]
            short = s["count"] < s["capacity"] // 2
            if restocked or not short or not watching:
                rec[1] = None if (restocked or not short) else rec[1]
                if not watching:
                    rec[1] = None
                continue
            if rec[1] is None:
                rec[1] = t
            spell = t - rec[1]
            rec[2] = max(rec[2], spell)
            self.max_shelf_short = max(self.max_shelf_short, spell)
            if spell > SHELF_SHORT:
                self.fail("shelf %s below half full for %.0f s without a restock" % (s["path"], spell))

    # --- Per minute ---
    def sample_minute(self):
        st = self.g.cmd(cmd="stats")
        goods = len(self.g.find(behaviour="Item"))
        frame_us = None
        if self.last_stats:
            df = st["frames"] - self.last_stats["frames"]
            if df > 0:
                frame_us = (st["frame_cpu_seconds"] - self.last_stats["frame_cpu_seconds"]) / df * 1e6
        self.last_stats = st
        if self.grown is None and self.both_hired is not None and not self.g.find(tag="BuyPoint"):
            self.grown = self.g.time
        self.minutes.append({"minute": len(self.minutes) + 1, "goods": goods, "objects": st["objects"],
                             "frame_us": frame_us, "rss_mb": self.g.rss_kb() / 1024.0, "coins": self.coins,
                             "customers": len(self.customers), "helpers": len(self.helpers),
                             "grown": self.grown is not None})
        m = self.minutes[-1]
        if m["minute"] % 10 == 0:
            self.report("  seed %d min %3d: goods %4d objects %5d frame %6.1f us rss %5.1f MB coins %6d customers %d "
                        "helpers %d%s" % (self.seed, m["minute"], goods, st["objects"], frame_us or 0, m["rss_mb"],
                                          self.coins, m["customers"], m["helpers"], " (grown)" if m["grown"] else ""))

    def finish(self):
        """The checks over the whole run; returns the summary figures."""
        if self.both_hired is None:
            self.fail("the helpers were not both hired")
        after = [m for m in self.minutes if m["grown"]]
        if self.grown is None or len(after) < 4:
            # Not every area bought in time: compare from the hire of both helpers on.
            first = next(i for i, m in enumerate(self.minutes) if (m["minute"] * 60.0) >= self.both_hired)
            after = self.minutes[first:]
        span = min(10, max(1, len(after) // 2))
        head, tail = after[:span], after[-span:]
        out = {"span": span, "after": len(after)}
        for key, rel, extra in (("goods", 1.10, 10), ("objects", 1.10, 10)):
            a, b = max(m[key] for m in head), max(m[key] for m in tail)
            out[key] = (a, b)
            if b > a * rel + extra:
                self.fail("%s grew from %d (peak of the first %d minutes after growth) to %d (last %d)"
                          % (key, a, span, b, span))
        if len(after) < FLAT_MINUTES:
            # Too short a run after growth to tell a trend from the round's ups and downs.
            out["frame_us"] = out["rss_mb"] = None
            return self.final_coins(out)
        # The lower quartile of the 10-second samples in each window: other processes only
        # ever slow a sample down, and the quartile does not follow the slowed ones.
        t0 = (head[0]["minute"] - 1) * 60.0
        t1 = tail[-1]["minute"] * 60.0
        fa = sorted(us for t, us in self.frame_samples if t0 <= t < t0 + span * 60.0)
        fb = sorted(us for t, us in self.frame_samples if t1 - span * 60.0 <= t < t1)
        a, b = fa[len(fa) // 4], fb[len(fb) // 4]
        out["frame_us"] = (a, b)
        if b > a * 1.2:
            self.fail("frame cost grew from %.1f us to %.1f us a frame" % (a, b))
        ra = sum(m["rss_mb"] for m in head) / len(head)
        rb = sum(m["rss_mb"] for m in tail) / len(tail)
        out["rss_mb"] = (ra, rb)
        if rb > ra * 1.1:
            self.fail("resident memory grew from %.1f MB to %.1f MB" % (ra, rb))
        return self.final_coins(out)

    def final_coins(self, out):
        # Away from the desk (no more payments) and out of the money stacks, then once more.
        self.bot.walk_to((0.0, -10.0), tol=0.8)
        for _ in range(10):
            self.bot.wait(0.7)
            if self.check_coins():
                break
        else:
            self.fail("the coins could not be checked at the end (notes still moving)")
        return out


def run_seed(binary, seed, minutes, start_coins, report, trace=False):
    with tempfile.TemporaryDirectory() as d:
        g = Game(binary, seed, os.path.join(d, "soak.db"))
        try:
            bot = StoreBot(g, log=(lambda s: print(s, file=sys.stderr)) if trace else None)
            soak = Soak(g, bot, seed, report)
            if start_coins:
                g.cmd(cmd="pref_set", key="MoneyAmount", int=start_coins)
            prefs = g.cmd(cmd="prefs")["prefs"]
            soak.coins = soak.start_coins = prefs["MoneyAmount"]["value"] if "MoneyAmount" in prefs else 0
            bot.watch(soak)
            bot.start()
            bot.play(minutes * 60.0)
            out = soak.finish()
            hired = soak.both_hired
            report("seed %d: %.0f s simulated; both helpers hired at %.0f s, store grown at %s; %d payments, coins %d "
                   "(%d checks); customers' longest stall %.0f s; shelves' longest short spell %.0f s; helper rounds %s; "
                   "goods %d -> %d, objects %d -> %d, %s (first vs last %d minutes after growth); actions %s: "
                   "invariants held"
                   % (seed, g.time, hired, "%.0f s" % soak.grown if soak.grown else "never", soak.payments, soak.coins,
                      soak.coin_checks, soak.max_customer_stall, soak.max_shelf_short,
                      sorted(soak.helper_rounds.values()), out["goods"][0], out["goods"][1], out["objects"][0],
                      out["objects"][1],
                      "frame %.1f -> %.1f us, rss %.1f -> %.1f MB" % (out["frame_us"] + out["rss_mb"])
                      if out["frame_us"] else "frame cost and memory not compared (run too short)",
                      out["span"], bot.actions))
            return True
        finally:
            g.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--binary", default=os.path.join(os.path.dirname(__file__), "..", "build", "velto"))
    ap.add_argument("--seeds", type=int, nargs="+", default=[1, 2, 3])
    ap.add_argument("--minutes", type=float, default=60.0)
    ap.add_argument("--start-coins", type=int, default=0)
    ap.add_argument("--trace", action="store_true", help="print every decision of the bot")
    a = ap.parse_args()
    failed = False
    for seed in a.seeds:
        try:
            run_seed(a.binary, seed, a.minutes, a.start_coins, lambda s: print(s, flush=True), a.trace)
        except Broken as b:
            print("store soak: broken invariant: %s" % b, file=sys.stderr, flush=True)
            failed = True
        except ProtocolError as p:
            print("store soak: protocol failure, seed %d: %s" % (seed, p), file=sys.stderr)
            sys.exit(2)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
