#!/usr/bin/env python3
"""Balance plots: bots play both games over many seeds through the headless automation
interface, and the numbers that decide how the games feel are written as CSV and PNG.

    tools/balance.py [hexa|store|all] [--binary build/velto] [--seeds 1 2 3 4] [--jobs 4]
                     [--levels 30] [--minutes 60] [--out docs/balance]

hexa   two bots play levels 1 to --levels from a fresh save, retrying a lost level: the careful
       one (the soak run's: the cell with the most neighbours of its top colour) and a random
       one (any stack on any free cell); both swing the hammer when one free cell is left.
       Per level and bot: win rate, drops and boosters used (hexa_levels.csv, hexa.png).
store  the store soak's bot (tools/store_bot.py) plays --minutes game minutes of the store from a
       fresh save: it stocks the emptiest shelf, serves at the desk, collects the money, cleans
       the dressing rooms, buys a buy point as soon as the balance covers it, and hires a
       station's helper when it can (store_minutes.csv, store_purchases.csv, store.png): coins
       earned per minute, when each purchase was made, its payback time
       (its price over the income it added), customers served per minute, and the seconds
       customers wait at a shelf with nothing to take and in the desk's queue.
How to read the plots: docs/balance.md. Not part of the test run (matplotlib is installed by
tools/setup.sh).
"""
import argparse
import csv
import math
import multiprocessing
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soak  # noqa: E402  (the hexa bot)
import store_bot  # noqa: E402  (the store bot)


# --- Hexa ------------------------------------------------------------------------------------

class HexaBot(soak.Bot):
    """The soak run's bot, playing every level with care, one attempt after another, and
    swinging the hammer on the tallest stack when one free cell is left."""

    def __init__(self, game, seed, levels, random_play):
        super().__init__(game, seed)
        self.max_level = levels
        self.random_play = random_play
        self.rows = {}  # level -> {attempts, wins, drops, boosters}

    def row(self, level):
        return self.rows.setdefault(level, {"attempts": 0, "wins": 0, "drops": 0, "boosters": 0})

    def choose(self, stacks):
        if not self.random_play:
            return super().choose(stacks)
        # A player who does not look: any offered stack on any free cell.
        offered = [s for s in self.g.cmd(cmd="find", behaviour="Oru_TileController")["oids"]
                   if s in stacks and stacks[s][1]["tiles"]]
        cells = self.g.cmd(cmd="find", tag="GroundTile")["oids"]
        if not offered or not cells:
            return None
        return None, self.rng.choice(offered), self.g.obj(oid=self.rng.choice(cells))["position"]

    def level(self):
        text = self.g.text(soak.PANEL + "/LevelText") or "Level 1"
        return int(text.split()[-1])

    def audit_coins(self):
        pass  # balance runs count, they do not police the coins (the soak run does)

    def finish_win(self):
        """Declines the prize wheel: the win prize, and the next level."""
        for _ in range(80):
            if self.g.visible(soak.DECLINE):
                break
            self.wait(0.25)
        self.step(cmd="click", path=soak.DECLINE)
        self.step(cmd="step", frames=2)

    def hammer(self, stacks):
        board = [(len(f["tiles"]), oid) for oid, (o, f) in stacks.items() if f["groundTile"] and f["tiles"]]
        if not board:
            return False
        self.step(cmd="call", path=soak.MANAGER, behaviour=soak.MANAGER, op="Hammer")
        for _ in range(20):  # paid at once, or armed after a rewarded video
            if self.manager()["isHammer"]:
                break
            self.wait(0.25)
        else:
            return False
        _, oid = max(board)
        at = self.g.cmd(cmd="screen_point", oid=oid)
        self.step(cmd="pointer", action="down", x=at["x"], y=at["y"])
        self.step(cmd="step", frames=1)
        self.step(cmd="pointer", action="up", x=at["x"], y=at["y"])
        self.wait(1.0)
        return True

    def play(self):
        self.step(cmd="step", frames=1)
        level, attempt_open, hammers = 1, False, 0
        while level <= self.max_level and self.g.time < 4 * 3600:
            state = self.settle()
            if state == "start":
                self.step(cmd="click", path=soak.PLAY)
                self.wait(0.5)
                continue
            if not attempt_open:
                level = self.level()
                if level > self.max_level:
                    break
                self.row(level)["attempts"] += 1
                attempt_open, hammers = True, 0
                self.preplaced(self.stacks())
                continue
            if state == "win":
                self.row(level)["wins"] += 1
                self.finish_win()
                attempt_open = False
                continue
            if state == "lost":
                retry = [p for p in self.g.cmd(cmd="find", name="ReplayButton")["paths"]
                         if p.startswith("Canvas/RetryPanel/")]
                self.step(cmd="click", path=retry[0])
                self.step(cmd="step", frames=2)
                attempt_open = False
                continue
            now = self.stacks()
            free = len(self.g.cmd(cmd="find", tag="GroundTile")["oids"])
            if free <= 1 and hammers < 3 and self.hammer(now):
                hammers += 1
                self.row(level)["boosters"] += 1
                continue
            move = self.choose(now)
            if move is None:
                self.await_defeat()
                continue
            _, s, pos = move
            self.drop(s, pos)
            self.row(level)["drops"] += 1
        return self.rows


def hexa_seed(args):
    binary, seed, levels, random_play = args
    with tempfile.TemporaryDirectory() as d:
        g = soak.Game(binary, seed, os.path.join(d, "hexa.db"))
        try:
            return random_play, HexaBot(g, seed, levels, random_play).play()
        finally:
            g.close()


# --- Store -----------------------------------------------------------------------------------

# Where a customer in the desk's queue stands (scenes/store_values.h): south of the shelves,
# east of the dressing rooms.
QUEUE_Z, QUEUE_X = -6.0, -3.0


class StoreWatch:
    """What the plots need from a store the bot plays: coins earned, customers served and
    purchases made each minute (from the game's events), and who waits where (sampled every
    two seconds through the bot's watch hook)."""

    def __init__(self, g, bot, minutes):
        self.g = g
        self.bot = bot
        self.minutes = minutes
        self.coins = 0
        self.earned = [0] * (minutes + 1)   # coins earned in each minute
        self.served = [0] * (minutes + 1)
        self.purchases = []                 # (what, price, minute)
        self.shelf_wait = [[] for _ in range(minutes + 1)]
        self.desk_wait = [[] for _ in range(minutes + 1)]
        self.waiting = {}                   # customer oid -> (kind, since)
        self.next_sample = 0.0
        self.spots = {}
        g.listeners.append(self.on_event)
        bot.watch(self.on_tick)

    def minute(self, t=None):
        return min(int((self.g.time if t is None else t) // 60), self.minutes)

    def on_event(self, ev):
        key = ev.get("key") or ""
        if ev.get("event") == "pref" and key == "MoneyAmount" and "value" in ev:
            delta = ev["value"] - self.coins
            if delta > 0:
                self.earned[self.minute(ev["time"])] += delta
            self.coins = ev["value"]
        elif ev.get("event") == "pref" and "value" in ev and re.fullmatch(r"\d+(Unlocked|Helper)", key):
            n = int(re.match(r"\d+", key).group())
            if key.endswith("Unlocked"):
                what, price = self.bot.unlocks.get(n, ("BuyPoint %d" % n, 0))
            else:
                what, price = "helper %d" % n, self.bot.hire_prices.get(str(n), 0)
            self.purchases.append((what, price, ev["time"] / 60))
        elif ev.get("event") == "sound" and ev.get("manager") == "BillingDesk":
            self.served[self.minute(ev["time"])] += 1

    def on_tick(self, bot):
        if self.g.time >= self.next_sample:
            self.sample()

    def spot(self, path):
        if path not in self.spots:
            try:
                self.spots[path] = self.g.inspect(path)["position"]
            except store_bot.ProtocolError:
                self.spots[path] = None
        return self.spots[path]

    def sample(self):
        """Who is waiting at a shelf with nothing to take, who in the desk's queue."""
        self.next_sample = self.g.time + 2.0
        now = self.g.time
        seen = set()
        for _, oid in self.g.find(behaviour="Customer"):
            o = self.g.inspect(oid=oid)
            f = store_bot.fields(o, "Customer")
            if not f:
                continue
            kind = None
            at = f.get("customerPoints")
            if f["canCollect"] and at:
                sp = self.spot(at)
                if sp and math.hypot(o["position"][0] - sp[0], o["position"][2] - sp[2]) < 0.6:
                    kind = "shelf"
            elif (f["goToBillingCounter"] and f["collectedFood"] and o["position"][2] < QUEUE_Z
                  and o["position"][0] > QUEUE_X):
                kind = "desk"
            seen.add(oid)
            was = self.waiting.get(oid)
            if was and was[0] != kind:
                self.close_wait(oid, now)
                was = None
            if kind and not was:
                self.waiting[oid] = (kind, now)
        for oid in list(self.waiting):
            if oid not in seen:
                self.close_wait(oid, now)

    def close_wait(self, oid, now):
        kind, since = self.waiting.pop(oid)
        (self.shelf_wait if kind == "shelf" else self.desk_wait)[self.minute()].append(now - since)


def store_seed(args):
    binary, seed, minutes = args
    with tempfile.TemporaryDirectory() as d:
        g = store_bot.Game(binary, seed, os.path.join(d, "store.db"))
        try:
            bot = store_bot.StoreBot(g)
            watch = StoreWatch(g, bot, minutes)
            bot.start()
            bot.play(minutes * 60.0)
            bot = watch
            return seed, {"earned": bot.earned[:minutes], "served": bot.served[:minutes],
                          "shelf_wait": bot.shelf_wait[:minutes], "desk_wait": bot.desk_wait[:minutes],
                          "purchases": bot.purchases}
        finally:
            g.close()


# --- Output ----------------------------------------------------------------------------------

def mean(xs):
    return sum(xs) / len(xs) if xs else 0.0


def write_hexa(results, levels, out, plt):
    rows = []
    for random_play, name in ((False, "careful"), (True, "random")):
        for lv in range(1, levels + 1):
            per = [r.get(lv) for rp, r in results if rp == random_play and r.get(lv)]
            attempts = sum(p["attempts"] for p in per)
            wins = sum(p["wins"] for p in per)
            rows.append({"bot": name, "level": lv, "seeds": len(per), "attempts": attempts, "wins": wins,
                         "win_rate": wins / attempts if attempts else 0,
                         "drops_per_attempt": sum(p["drops"] for p in per) / attempts if attempts else 0,
                         "boosters_per_attempt": sum(p["boosters"] for p in per) / attempts if attempts else 0})
    with open(os.path.join(out, "hexa_levels.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0]))
        w.writeheader()
        w.writerows(rows)
    fig, ax = plt.subplots(3, 1, figsize=(8, 9), sharex=True)
    for k, (name, colour) in enumerate((("careful", "#43a047"), ("random", "#e53935"))):
        rs = [r for r in rows if r["bot"] == name and r["attempts"]]
        lv = [r["level"] + (k - 0.5) * 0.4 for r in rs]
        ax[0].bar(lv, [r["win_rate"] * 100 for r in rs], width=0.4, color=colour, label=name + " bot")
        ax[1].plot([r["level"] for r in rs], [r["drops_per_attempt"] for r in rs], "o-", color=colour)
        ax[2].bar(lv, [r["boosters_per_attempt"] for r in rs], width=0.4, color=colour)
    ax[0].set_ylabel("win rate, % of attempts")
    ax[0].set_ylim(0, 105)
    ax[0].legend(fontsize=8, loc="lower left")
    ax[1].set_ylabel("drops per attempt")
    ax[2].set_ylabel("hammers per attempt")
    ax[2].set_ylim(0, max([1] + [r["boosters_per_attempt"] * 1.2 for r in rows]))
    ax[2].set_xlabel("level (a level is retried until won)")
    fig.suptitle("Hexa: levels 1-%d, %d seeds per bot" % (levels, len(results) // 2))
    fig.tight_layout()
    fig.savefig(os.path.join(out, "hexa.png"), dpi=90)
    return rows


def write_store(results, minutes, out, plt, label):
    n = len(results)
    rows = []
    for m in range(minutes):
        sw = [w for _, r in results for w in r["shelf_wait"][m]]
        dw = [w for _, r in results for w in r["desk_wait"][m]]
        rows.append({"minute": m + 1, "coins_per_minute": mean([r["earned"][m] for _, r in results]),
                     "served_per_minute": mean([r["served"][m] for _, r in results]),
                     "shelf_wait_s": mean(sw), "desk_wait_s": mean(dw)})
    with open(os.path.join(out, "store_minutes.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0]))
        w.writeheader()
        w.writerows(rows)
    # Payback: a purchase's price over the income it added (the five minutes after it against
    # the five before it, per seed).
    buys = {}
    for _, r in results:
        for what, price, minute in r["purchases"]:
            m0 = int(minute)
            before = mean(r["earned"][max(0, m0 - 5):m0])
            after = mean(r["earned"][m0 + 1:m0 + 6])
            gain = after - before
            b = buys.setdefault(what, {"what": what, "price": price, "minutes": [], "payback": []})
            b["minutes"].append(minute)
            b["payback"].append(price / gain if gain > 1 else float("inf"))
    prow = []
    for b in sorted(buys.values(), key=lambda b: mean(b["minutes"])):
        finite = [p for p in b["payback"] if p != float("inf")]
        prow.append({"purchase": b["what"], "price": b["price"], "seeds": len(b["minutes"]),
                     "bought_at_minute": round(mean(b["minutes"]), 2),
                     "payback_minutes": round(mean(finite), 2) if finite else "never"})
    with open(os.path.join(out, "store_purchases.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=["purchase", "price", "seeds", "bought_at_minute", "payback_minutes"])
        w.writeheader()
        w.writerows(prow)
    fig, ax = plt.subplots(2, 2, figsize=(12, 8))
    mins = [r["minute"] for r in rows]
    a = ax[0][0]
    a.plot(mins, [r["coins_per_minute"] for r in rows], color="#2e7d32")
    for p in prow:
        a.axvline(p["bought_at_minute"], color="#999", lw=0.8, ls="--")
        a.text(p["bought_at_minute"], a.get_ylim()[1] * 0.02, " " + p["purchase"], rotation=90, fontsize=7,
               va="bottom", color="#555")
    a.set_title("coins earned per game minute (dashed: purchases)")
    a.set_xlabel("game minute")
    a = ax[0][1]
    names = [p["purchase"] for p in prow]
    pay = [p["payback_minutes"] if p["payback_minutes"] != "never" else 0 for p in prow]
    a.barh(names, pay, color=["#e53935" if p["payback_minutes"] == "never" else "#8e24aa" for p in prow])
    for i, p in enumerate(prow):
        a.text(pay[i], i, "  %s coins, minute %.1f%s" % (p["price"], p["bought_at_minute"],
               "" if p["payback_minutes"] != "never" else ", never"), va="center", fontsize=8)
    a.invert_yaxis()
    a.set_title("payback: minutes of added income to repay the price")
    a.set_xlabel("minutes")
    a = ax[1][0]
    a.plot(mins, [r["served_per_minute"] for r in rows], color="#1565c0")
    a.set_title("customers served per minute")
    a.set_xlabel("game minute")
    a = ax[1][1]
    a.plot(mins, [r["shelf_wait_s"] for r in rows], label="at a shelf with nothing to take", color="#ef6c00")
    a.plot(mins, [r["desk_wait_s"] for r in rows], label="in the desk's queue", color="#6d4c41")
    a.set_title("seconds a customer waits (mean of the waits that ended that minute)")
    a.set_xlabel("game minute")
    a.legend(fontsize=8)
    fig.suptitle("Store: %d game minutes from a fresh save, %d seeds%s" % (minutes, n, label))
    fig.tight_layout()
    fig.savefig(os.path.join(out, "store.png"), dpi=80)
    return rows, prow


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("game", nargs="?", default="all", choices=["hexa", "store", "all"])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--binary", default=os.path.join(here, "..", "build", "velto"))
    ap.add_argument("--seeds", type=int, nargs="+", default=[1, 2, 3, 4])
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--levels", type=int, default=30)
    ap.add_argument("--minutes", type=int, default=60)
    ap.add_argument("--label", default="", help="added to the store plot's title")
    ap.add_argument("--out", default=os.path.join(here, "..", "docs", "balance"))
    a = ap.parse_args()
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        # Debian's package lands in the system interpreter; a python3 of pyenv or a venv that
        # comes first on PATH does not see it.
        system = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(system) and os.access(system, os.X_OK):
            os.execv(system, [system, os.path.abspath(__file__)] + sys.argv[1:])
        sys.exit("balance: matplotlib is missing (tools/setup.sh installs python3-matplotlib)")
    os.makedirs(a.out, exist_ok=True)
    with multiprocessing.Pool(a.jobs) as pool:
        if a.game in ("hexa", "all"):
            res = pool.map(hexa_seed, [(a.binary, s, a.levels, rp) for rp in (False, True) for s in a.seeds])
            rows = write_hexa(res, a.levels, a.out, plt)
            for name in ("careful", "random"):
                rs = [r for r in rows if r["bot"] == name and r["attempts"]]
                print("hexa, %s bot: %d seeds, levels 1-%d reached; win rate %.0f%% of %d attempts, %.2f hammers an attempt"
                      % (name, len(a.seeds), max(r["level"] for r in rs), 100 * sum(r["wins"] for r in rs) /
                         sum(r["attempts"] for r in rs), sum(r["attempts"] for r in rs),
                         sum(r["boosters_per_attempt"] * r["attempts"] for r in rs) / sum(r["attempts"] for r in rs)))
        if a.game in ("store", "all"):
            res = pool.map(store_seed, [(a.binary, s, a.minutes) for s in a.seeds])
            rows, prow = write_store(res, a.minutes, a.out, plt, a.label)
            def span(m0, m1):
                return mean([r["coins_per_minute"] for r in rows[m0:m1]])
            print("store: %d seeds; coins per minute: minutes 1-5 %.0f, 11-15 %.0f, 26-30 %.0f, 56-60 %.0f" %
                  (len(res), span(0, 5), span(10, 15), span(25, 30), span(55, 60)))
            for p in prow:
                print("  %-22s %5s coins  bought at minute %5.1f  payback %s min" %
                      (p["purchase"], p["price"], p["bought_at_minute"], p["payback_minutes"]))
    print("written to %s" % os.path.normpath(a.out))


if __name__ == "__main__":
    main()
