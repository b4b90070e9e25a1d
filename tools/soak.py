#!/usr/bin/env python3
"""Soak run: a bot plays the hexa game through the automation interface for one simulated
hour per seed and checks invariants after every move.

    tools/soak.py [--binary build/velto] [--seeds 1 2 3] [--hours 1]

Invariants, checked whenever the board is at rest (offered stacks draggable again):
  - every tile of the scene belongs to exactly one stack's list, and every list entry is a
    live tile;
  - tiles on the board are conserved but for clears: after a drop the board holds what it
    held, plus the dropped stack, minus the tiles the progress bar counted as cleared;
  - the shown coin balance is the saved "MoneyAmount";
  - a press on an offered stack at rest reaches it (its controller holds the touch);
  - coins change only by the game's own events: the win prize (+150) when the bot declines
    the prize wheel, or the prize times the wheel's multiplier less one when it claims it
    with a video (every other win); nothing else moves the balance.
It also counts the drags that missed: released with no target (the stack went back to its
offer) and placed on another cell than the one released over. About one drag in twenty is
released beside the board on purpose, so the off-target count should equal those.
Exit code 0 when every run held, 1 on the first broken invariant (with the seed and the
simulated time), 2 on a protocol failure. Not part of the default test run (docs/automation.md).
"""
import argparse
import json
import os
import random
import re
import subprocess
import sys
import tempfile

WIN_PRIZE = 150
PANEL = "Canvas/GamePanel"
PLAY = "Canvas/StartPanel/PlayButton"
DECLINE = "Canvas/WinPanel/PrizeWheel/NoThanksButton"
CLAIM = "Canvas/WinPanel/PrizeWheel/ClaimButton"
WHEEL_MULTIPLIERS = (2, 3, 4, 5)
MANAGER = "Hexa_GameManager"
CELL_REACH = 1.6  # neighbouring cells are closer than this (world units)
OFF_BOARD = [(4.6, 0.0, 0.5), (-4.6, 0.0, 0.5)]  # beside the board, over no cell
OFF_BOARD_SHARE = 0.05  # drags the bot releases off the board on purpose


class Broken(Exception):
    pass


class Game:
    def __init__(self, binary, seed, save):
        env = dict(os.environ, VELTO_LOG_STDERR="0")
        self.p = subprocess.Popen(
            [binary, "--headless", "--scene", "Hexa_Game", "--seed", str(seed), "--save", save],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env, bufsize=1)
        self.events = []
        self.time = 0.0
        while True:
            ev = self._read()
            if ev.get("event") == "ready":
                break
            self.events.append(ev)

    def _read(self):
        line = self.p.stdout.readline()
        if not line:
            raise SystemExit("soak: the game ended unexpectedly (exit %s)" % self.p.wait())
        return json.loads(line)

    def cmd(self, **c):
        """Sends one command; returns (answer, events written during it)."""
        self.p.stdin.write(json.dumps(c) + "\n")
        self.p.stdin.flush()
        events = []
        while True:
            j = self._read()
            if "ok" in j:
                break
            events.append(j)
            self.time = j.get("time", self.time)
        if not j["ok"]:
            print("soak: %s -> %s" % (json.dumps(c)[:200], j.get("error")), file=sys.stderr)
            sys.exit(2)
        self.time = j.get("time", self.time)
        self.events = events
        return j

    def close(self):
        try:
            self.cmd(cmd="quit")
        except SystemExit:
            pass
        self.p.stdin.close()
        self.p.wait()

    # --- Reading the scene ---------------------------------------------------------------------
    def obj(self, **where):
        return self.cmd(cmd="inspect", **where)["object"]

    def visible(self, path):
        return self.obj(path=path)["visible"]

    def fields(self, obj, behaviour):
        for b in obj["behaviours"]:
            if b["type"] == behaviour:
                return b["fields"]
        return None

    def text(self, path):
        for w in self.obj(path=path)["widgets"]:
            if w["kind"] == "text":
                return w["text"]
        return None


def colour(tile_path):
    # "Stack#2/Tile Blue#1" -> "Tile Blue"
    return re.sub(r"#\d+$", "", tile_path.rsplit("/", 1)[-1])


class Bot:
    def __init__(self, game, seed):
        self.g = game
        self.seed = seed
        self.rng = random.Random(seed)
        self.careless = False
        self.new_attempt = True
        self.coins = 0
        self.promised = set()  # coin changes the game may make now
        self.paid = 0
        self.drops = self.wins = self.losses = self.misses = self.elsewhere = self.claims = self.levels = 0
        self.off_board = 0  # drags released off the board on purpose: each must come back

    def fail(self, what):
        raise Broken("seed %d, %.1f s, drop %d: %s" % (self.seed, self.g.time, self.drops, what))

    # Coins: every change of "MoneyAmount" must be one the bot has been promised; each
    # promise is kept once.
    def audit_coins(self):
        for ev in self.g.events:
            if ev.get("event") != "pref" or ev.get("key") not in ("MoneyAmount", None):
                continue
            if ev.get("deleted"):
                self.fail("the coin balance was deleted")
            delta = ev["value"] - self.coins
            if delta != 0:
                if delta not in self.promised:
                    self.fail("coins changed by %d (expected: %s)" % (delta, sorted(self.promised) or "none"))
                self.promised = set()
                self.paid += delta
            self.coins = ev["value"]

    def step(self, **c):
        r = self.g.cmd(**c)
        self.audit_coins()
        return r

    def await_defeat(self):
        """A full board reports defeat once the last drop has settled: True when it did within 10 s."""
        for _ in range(40):
            if self.g.visible("Canvas/RetryPanel"):
                return True
            self.wait(0.25)
        return False

    def wait(self, seconds):
        return self.step(cmd="wait", seconds=seconds)

    def stacks(self):
        """Every shown stack: oid -> (inspect object, its tiles list)."""
        found = self.g.cmd(cmd="find", behaviour="Oru_TilesHolder")
        out = {}
        for oid in found["oids"]:
            o = self.g.obj(oid=oid)
            out[oid] = (o, self.g.fields(o, "Oru_TilesHolder"))
        return out

    def check_rest(self, stacks):
        """At rest: tiles and stack lists agree; the coin text is the saved balance."""
        tiles = self.g.cmd(cmd="find", behaviour="Oru_Tile")["paths"]
        listed = []
        for _, f in stacks.values():
            listed += f["tiles"]
        if None in listed:
            self.fail("a stack lists a destroyed tile")
        if len(listed) != len(set(listed)):
            self.fail("a tile is listed twice")
        if set(listed) != set(tiles):
            self.fail("%d tiles belong to no stack, %d listed tiles are not shown"
                      % (len(set(tiles) - set(listed)), len(set(listed) - set(tiles))))
        shown = self.g.text(PANEL + "/CoinPanel/CoinsText")
        if shown is not None and shown != str(self.coins):
            self.fail("the coin text shows %s, the saved balance is %d" % (shown, self.coins))

    def preplaced(self, stacks):
        """A level places its first stacks one every 0.1 s, even while offers can be dragged:
        waits until that is over."""
        def placed(st):
            return sum(1 for _, f in st.values() if f["groundTile"])
        for _ in range(100):
            self.wait(0.3)
            again = self.stacks()
            if placed(again) == placed(stacks):
                return again
            stacks = again
        self.fail("stacks kept appearing on the board")

    def board_tiles(self, stacks):
        return sum(len(f["tiles"]) for _, f in stacks.values() if f["groundTile"])

    def progress(self):
        return self.g.obj(path=PANEL + "/ProgressBar")["widgets"][0]["value"]

    def manager(self):
        return self.g.fields(self.g.obj(path=MANAGER), "Hexa_GameManager")

    def aim(self, stack_oid, cell_pos):
        """Screen pixel that holds the carried stack (at its own depth) above the cell."""
        here = self.g.cmd(cmd="screen_point", oid=stack_oid)
        depth = here["z"]
        x, y, z = cell_pos
        d0 = self.g.cmd(cmd="project", world=[x, 0, z])["screen"][2]
        d1 = self.g.cmd(cmd="project", world=[x, 1, z])["screen"][2]
        h = (depth - d0) / (d1 - d0) if d1 != d0 else 3
        to = self.g.cmd(cmd="project", world=[x, h, z])["screen"]
        return (here["x"], here["y"]), (to[0], to[1])

    def drop(self, stack_oid, cell_pos):
        (fx, fy), (tx, ty) = self.aim(stack_oid, cell_pos)
        self.step(cmd="pointer", action="down", x=fx, y=fy)
        self.step(cmd="step", frames=2)
        held = self.g.fields(self.g.obj(oid=stack_oid), "Oru_TileController")
        if not held or not held["isMouseDown"]:
            self.fail("a press on an offered stack at rest never reached it (defeat shown: %s)"
                      % self.g.visible("Canvas/RetryPanel"))
        for i in range(1, 9):
            t = i / 8
            self.step(cmd="pointer", action="move", x=fx + (tx - fx) * t, y=fy + (ty - fy) * t)
            self.step(cmd="step", frames=1)
        self.step(cmd="pointer", action="up", x=tx, y=ty)
        self.step(cmd="step", frames=1)

    def choose(self, stacks):
        placed = [(o["position"], colour(f["tiles"][-1])) for o, f in stacks.values() if f["groundTile"] and f["tiles"]]
        offered = self.g.cmd(cmd="find", behaviour="Oru_TileController")["oids"]
        cells = self.g.cmd(cmd="find", tag="GroundTile")["oids"]
        best = None
        for cell in cells:
            pos = self.g.obj(oid=cell)["position"]
            for s in offered:
                if s not in stacks or not stacks[s][1]["tiles"]:
                    continue
                top = colour(stacks[s][1]["tiles"][-1])
                score = sum(1 for p, c in placed
                            if c == top and (p[0] - pos[0]) ** 2 + (p[2] - pos[2]) ** 2 < CELL_REACH ** 2)
                # Every fourth level is played badly on purpose, so that defeats happen too.
                key = (-score, self.rng.random()) if self.careless else (score, -cell, -s)
                if best is None or key > best[0]:
                    best = (key, s, pos)
        return best

    def settle(self):
        """Waits until the board is at rest or a level has ended; returns which."""
        self.wait(0.25)  # the board checker starts 0.1 s after a drop
        for _ in range(400):
            m = self.manager()
            if self.g.visible(PLAY):
                return "start"
            if m["win"]:
                return "win"
            if self.g.visible("Canvas/RetryPanel"):
                return "lost"
            offered = self.g.cmd(cmd="find", behaviour="Oru_TileController")["oids"]
            if offered and not m["smoothIncreaseCoroutine"]:
                return "rest"
            self.wait(0.25)
        self.fail("the board did not come to rest within 100 s")

    def finish_win(self):
        """Every other win watches the video to claim the wheel's prize, the rest decline."""
        self.wins += 1
        level = self.g.text(PANEL + "/LevelText")
        if self.wins % 2 == 0:
            for _ in range(40):
                if self.g.visible(CLAIM):
                    break
                self.wait(0.25)
            paid = self.paid
            self.promised = {WIN_PRIZE * (m - 1) for m in WHEEL_MULTIPLIERS}
            self.step(cmd="click", path=CLAIM)
            for _ in range(120):
                if self.g.text(PANEL + "/LevelText") != level:
                    break
                self.wait(0.25)
            self.promised = set()
            if self.paid != paid:
                self.claims += 1
                return
            # No video came: the wheel stays and so does its decline.
        for _ in range(80):
            if self.g.visible(DECLINE):
                break
            self.wait(0.25)
        else:
            self.fail("the prize wheel's decline never showed")
        paid = self.paid
        self.promised = {WIN_PRIZE}
        self.step(cmd="click", path=DECLINE)
        self.step(cmd="step", frames=2)
        self.promised = set()
        if self.paid != paid + WIN_PRIZE:
            self.fail("declining the wheel paid %d, not the win prize" % (self.paid - paid))

    def run(self, seconds):
        self.step(cmd="step", frames=1)
        self.last = None  # (board tiles, dropped tiles, progress) before the last drop
        while self.g.time < seconds:
            state = self.settle()
            if state == "start":
                self.step(cmd="click", path=PLAY)
                self.wait(0.5)
                self.last = None
                self.new_attempt = True
                continue
            if state == "win":
                self.finish_win()
                self.last = None
                self.new_attempt = True
                continue
            if state == "lost":
                self.losses += 1
                retry = [p for p in self.g.cmd(cmd="find", name="ReplayButton")["paths"]
                         if p.startswith("Canvas/RetryPanel/")]
                if not retry:
                    self.fail("the defeat panel has no retry button")
                self.step(cmd="click", path=retry[0])
                self.step(cmd="step", frames=2)
                self.last = None
                self.new_attempt = True
                continue
            now = self.stacks()
            if self.last is None:
                now = self.preplaced(now)
                if self.new_attempt:
                    self.new_attempt = False
                    self.levels += 1
                    self.careless = self.levels % 4 == 0
            self.check_rest(now)
            if self.last is not None:
                before, dropped, progress_before = self.last
                cleared = self.progress() - progress_before
                if abs(self.board_tiles(now) - (before + dropped - cleared)) > 1e-3:
                    self.fail("board tiles %d, expected %d + %d dropped - %d cleared"
                              % (self.board_tiles(now), before, dropped, cleared))
            move = self.choose(now)
            if move is None:
                if not self.await_defeat():
                    self.fail("no free cell and no defeat within 10 s")
                self.last = None
                self.new_attempt = True
                continue
            _, s, pos = move
            self.last = (self.board_tiles(now), len(now[s][1]["tiles"]), self.progress())
            if self.rng.random() < OFF_BOARD_SHARE:
                pos = self.rng.choice(OFF_BOARD)
                self.off_board += 1
            self.drop(s, pos)
            dropped = self.g.obj(oid=s)
            if not self.g.fields(dropped, "Oru_TilesHolder")["groundTile"]:
                self.misses += 1  # released off target: the stack went back to its offer
                self.last = None
            elif abs(dropped["position"][0] - pos[0]) + abs(dropped["position"][2] - pos[2]) > 0.1:
                self.elsewhere += 1  # placed, but not on the cell it was released over
            self.drops += 1
        return self


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--binary", default=os.path.join(os.path.dirname(__file__), "..", "build", "velto"))
    ap.add_argument("--seeds", type=int, nargs="+", default=[1, 2, 3])
    ap.add_argument("--hours", type=float, default=1.0)
    a = ap.parse_args()
    failed = False
    for seed in a.seeds:
        with tempfile.TemporaryDirectory() as d:
            g = Game(a.binary, seed, os.path.join(d, "soak.db"))
            bot = Bot(g, seed)
            try:
                bot.run(a.hours * 3600)
                print("seed %d: %.0f s simulated, %d drops (%d off target, %d released off the board; %d on "
                      "another cell than the one released over), %d wins (%d wheel prizes claimed), %d losses, "
                      "%d coins: invariants held"
                      % (seed, g.time, bot.drops, bot.misses, bot.off_board, bot.elsewhere, bot.wins, bot.claims,
                         bot.losses, bot.coins))
            except Broken as b:
                print("soak: broken invariant: %s" % b, file=sys.stderr)
                failed = True
            finally:
                g.close()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
