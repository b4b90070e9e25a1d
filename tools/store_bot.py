#!/usr/bin/env python3
"""A bot that plays the store game "Velto-Store-Game Play" through the automation interface
(docs/automation.md) the way a player does: the floating joystick (pointer input) to walk and
the store's own buttons to hire. It stocks the emptiest shelf, serves at the billing desk,
collects the money stacks, cleans dressing rooms, buys every area it can afford and hires
the helpers.

A module, used by tools/store_soak.py; anything that wants to watch a played store (a plot of
the balance over time, say) builds a `Game`, a `StoreBot`, adds a listener with
`bot.watch(fn)` (called with the bot after every few frames) and calls `bot.play(seconds)`.

It reads the scene (`find`, `inspect`, `prefs`) to decide and to steer, and never writes it:
no `set`, no `call`. The walking route is planned on a grid over the solid colliders it finds,
so shelves, counters and walls that appear as areas open are walked round.
"""
import heapq
import json
import math
import os
import subprocess
import sys

STORE = "Velto-Store-Game Play"
PLAY = "StartCanvas/StartPanel/Card/PlayButton"
CASHIER = (17.0, -7.0)
TRASH = "TrashBin"
DESK = "BillingDesk"
# The joystick: pressed here (pixels, origin bottom-left), steered by this many pixels.
STICK = (270.0, 300.0)
STICK_REACH = 80.0
# The walking grid: cell size and the room kept to solid things (the avatar's radius and some).
CELL = 0.5
CLEARANCE = 0.65
BOUNDS = (-20.0, -21.0, 20.0, 15.0)  # x0, z0, x1, z1: the store and its sidewalk
# Frames per steering step (1/60 s each).
STEP = 3


class ProtocolError(Exception):
    pass


class Game:
    """The headless game as a child process, spoken to in JSON lines."""

    def __init__(self, binary, seed, save, scene=STORE, extra=()):
        env = dict(os.environ, VELTO_LOG_STDERR="0")
        self.p = subprocess.Popen(
            [binary, "--headless", "--scene", scene, "--seed", str(seed), "--save", save, *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env, bufsize=1)
        self.time = 0.0
        self.listeners = []  # called with each event
        while True:
            ev = self._read()
            if ev.get("event") == "ready":
                break
            self._dispatch(ev)

    def _read(self):
        line = self.p.stdout.readline()
        if not line:
            raise ProtocolError("the game ended unexpectedly (exit %s)" % self.p.wait())
        return json.loads(line)

    def _dispatch(self, ev):
        self.time = ev.get("time", self.time)
        for f in self.listeners:
            f(ev)

    def cmd(self, **c):
        self.p.stdin.write(json.dumps(c) + "\n")
        self.p.stdin.flush()
        while True:
            j = self._read()
            if "ok" in j:
                break
            self._dispatch(j)
        if not j["ok"]:
            raise ProtocolError("%s -> %s" % (json.dumps(c)[:200], j.get("error")))
        self.time = j.get("time", self.time)
        return j

    def inspect(self, path=None, oid=None):
        return self.cmd(cmd="inspect", **({"oid": oid} if oid is not None else {"path": path}))["object"]

    def find(self, **what):
        r = self.cmd(cmd="find", **what)
        return list(zip(r["paths"], r["oids"]))

    def close(self):
        try:
            self.cmd(cmd="quit")
        except (ProtocolError, BrokenPipeError):
            pass
        try:
            self.p.stdin.close()
        except BrokenPipeError:
            pass
        self.p.wait()

    def rss_kb(self):
        with open("/proc/%d/status" % self.p.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0


def fields(obj, behaviour):
    for b in obj["behaviours"]:
        if b["type"] == behaviour:
            return b["fields"]
    return None


def stack_notes(stack_fields):
    """Notes lying on a money stack, whether it keeps them as a list or as a count."""
    m = stack_fields.get("money")
    if isinstance(m, list):
        return len(m)
    for key in ("money", "noteCount", "notes", "count"):
        if isinstance(stack_fields.get(key), int):
            return stack_fields[key]
    return 0


# --- The walking grid ---------------------------------------------------------------------------

class Grid:
    def __init__(self):
        x0, z0, x1, z1 = BOUNDS
        self.nx = int(round((x1 - x0) / CELL))
        self.nz = int(round((z1 - z0) / CELL))
        self.blocked = bytearray(self.nx * self.nz)
        self.cost = [1.0] * (self.nx * self.nz)

    def cell(self, x, z):
        i = int((x - BOUNDS[0]) / CELL)
        k = int((z - BOUNDS[1]) / CELL)
        return min(max(i, 0), self.nx - 1), min(max(k, 0), self.nz - 1)

    def centre(self, i, k):
        return BOUNDS[0] + (i + 0.5) * CELL, BOUNDS[1] + (k + 0.5) * CELL

    def mark_box(self, cx, cz, hx, hz, margin, blocked=True, cost=1.0):
        i0, k0 = self.cell(cx - hx - margin, cz - hz - margin)
        i1, k1 = self.cell(cx + hx + margin, cz + hz + margin)
        for k in range(k0, k1 + 1):
            for i in range(i0, i1 + 1):
                x, z = self.centre(i, k)
                if abs(x - cx) <= hx + margin and abs(z - cz) <= hz + margin:
                    j = k * self.nx + i
                    if blocked:
                        self.blocked[j] = 1
                    else:
                        self.cost[j] = max(self.cost[j], cost)

    def free(self, i, k):
        return 0 <= i < self.nx and 0 <= k < self.nz and not self.blocked[k * self.nx + i]

    def nearest_free(self, i, k):
        if self.free(i, k):
            return i, k
        for r in range(1, 12):
            best = None
            for dk in range(-r, r + 1):
                for di in range(-r, r + 1):
                    if max(abs(di), abs(dk)) == r and self.free(i + di, k + dk):
                        d = di * di + dk * dk
                        if best is None or d < best[0]:
                            best = (d, i + di, k + dk)
            if best:
                return best[1], best[2]
        return i, k

    def line_free(self, a, b):
        (ax, az), (bx, bz) = a, b
        n = int(math.hypot(bx - ax, bz - az) / (CELL * 0.5)) + 1
        for s in range(n + 1):
            t = s / n
            i, k = self.cell(ax + (bx - ax) * t, az + (bz - az) * t)
            j = k * self.nx + i
            if self.blocked[j] or self.cost[j] > 1.0:
                return False
        return True

    def plan(self, start, goal):
        """Waypoints from start to goal (world x, z), or None."""
        s = self.nearest_free(*self.cell(*start))
        g = self.nearest_free(*self.cell(*goal))
        openq = [(0.0, s)]
        came = {s: None}
        dist = {s: 0.0}
        while openq:
            _, c = heapq.heappop(openq)
            if c == g:
                break
            ci, ck = c
            for di, dk, w in ((1, 0, 1), (-1, 0, 1), (0, 1, 1), (0, -1, 1),
                              (1, 1, 1.414), (1, -1, 1.414), (-1, 1, 1.414), (-1, -1, 1.414)):
                n = (ci + di, ck + dk)
                if not self.free(*n):
                    continue
                if di and dk and not (self.free(ci + di, ck) and self.free(ci, ck + dk)):
                    continue
                nd = dist[c] + w * self.cost[n[1] * self.nx + n[0]]
                if nd < dist.get(n, 1e18):
                    dist[n] = nd
                    came[n] = c
                    h = math.hypot(n[0] - g[0], n[1] - g[1])
                    heapq.heappush(openq, (nd + h, n))
        if g not in came:
            return None
        cells = []
        c = g
        while c is not None:
            cells.append(c)
            c = came[c]
        cells.reverse()
        pts = [self.centre(*c) for c in cells]
        pts[0] = start
        pts[-1] = goal
        # Pull the string: keep a waypoint only where the straight line is not free.
        out = [pts[0]]
        i = 0
        while i < len(pts) - 1:
            j = len(pts) - 1
            while j > i + 1 and not self.line_free(pts[i], pts[j]):
                j -= 1
            out.append(pts[j])
            i = j
        return out[1:]


# --- The bot ------------------------------------------------------------------------------------

class StoreBot:
    def __init__(self, game, log=None):
        self.g = game
        self.log = log or (lambda s: None)
        self.watchers = []
        self.colliders = {}  # oid -> (kind, box) for the solid things found so far
        self.solid = frozenset()
        self.grid = None
        self.pads = []  # (path, tag, x, z, half) of stepping pads
        self.last_plan_key = None
        self.held = False
        self.pos = (0.0, 0.0)
        self.carry = 0
        self.carry_limit = 4
        self.in_stack_until = -1.0  # game time the avatar was last inside a money stack
        self.bought = set()
        self.hired = set()
        self.hire_spent = 0
        self.last_task = None
        self.last_stocked = {}  # shelf path -> game time of the bot's last round for it
        self.buy_seen = {}  # buy point path -> (srNo, price at first sight)
        self.unlocks = {}  # buy point srNo -> (name of what it opens, its price at first sight)
        self.hire_prices = {}  # station number -> hiring price, as its window shows it
        self.actions = {"stock": 0, "serve": 0, "collect": 0, "clean": 0, "buy": 0, "hire": 0, "dump": 0}

    # --- Watching ---
    def watch(self, fn):
        self.watchers.append(fn)

    def tick(self, frames=STEP):
        self.g.cmd(cmd="step", frames=frames)
        for f in self.watchers:
            f(self)

    def wait(self, seconds):
        end = self.g.time + seconds
        while self.g.time + 1e-6 < end:
            self.tick(max(1, min(30, int(round((end - self.g.time) * 60)))))

    # --- Reading the scene ---
    def read_avatar(self):
        o = self.g.inspect("Player")
        self.pos = (o["position"][0], o["position"][2])
        pm = fields(o, "PlayerManager")
        self.carry = len(pm["collectedItem"])
        self.carry_limit = pm["maxItemPlayerCarry"]
        return o

    def coins(self):
        p = self.g.cmd(cmd="prefs")["prefs"].get("MoneyAmount")
        return p["value"] if p else 0

    def scan(self):
        """Finds the solid colliders shown now and rebuilds the grid when they changed."""
        shown = self.g.find(behaviour="Collider")
        solid = []
        for path, oid in shown:
            if oid not in self.colliders:
                self.colliders[oid] = self._collider(path, oid)
            if self.colliders[oid]:
                solid.append(oid)
        pads = []
        for tag in ("BuyPoint", "HelperSpawner", "PlayerUpgrade"):
            for path, oid in self.g.find(tag=tag):
                o = self.g.inspect(oid=oid)
                pads.append((path, tag, o["position"][0], o["position"][2], 1.0))
        for path, oid in self.g.find(behaviour="StoreSceneLoader"):
            o = self.g.inspect(oid=oid)
            pads.append((path, "Loader", o["position"][0], o["position"][2], 1.8))
        key = (frozenset(solid), tuple(pads))
        if key != self.last_plan_key:
            self.last_plan_key = key
            self.pads = pads
            self.grid = Grid()
            for oid in solid:
                cx, cz, hx, hz = self.colliders[oid]
                self.grid.mark_box(cx, cz, hx, hz, CLEARANCE)
            for _, tag, x, z, half in pads:
                if tag == "Loader":
                    self.grid.mark_box(x, z, half, half, CLEARANCE)
                else:
                    self.grid.mark_box(x, z, half, half, CLEARANCE, blocked=False, cost=30.0)
            # Production tables pick up whatever the avatar brushes: walk round them.
            for path, oid in self.g.find(behaviour="ItemSpawnerManager"):
                o = self.g.inspect(oid=oid)
                self.grid.mark_box(o["position"][0], o["position"][2], 1.5, 1.0, 0.5, blocked=False, cost=30.0)
        for path, tag, x, z, _ in pads:
            if tag == "BuyPoint" and path not in self.buy_seen:
                f = fields(self.g.inspect(path), "BuyPoint")
                self.buy_seen[path] = (f.get("srNo"), f["purchaseAmount"])
                self.unlocks[f.get("srNo")] = ((f.get("objectToUnlock") or path).split("/")[-1], f["purchaseAmount"])

    def _collider(self, path, oid):
        o = self.g.inspect(oid=oid)
        top = path.split("/")[0]
        if top in ("Player", "Floor", "Sidewalk", "StorageCrew", "Truck") or o["tag"] in ("Player", "Customer"):
            return None
        if any(b["type"] in ("NavFloor", "NavAgent", "Item") for b in o["behaviours"]):
            return None
        c = fields(o, "Collider")
        if c is None or c["isTrigger"]:
            return None
        sx, sy, sz = o["scale"]
        yaw = o["rotation"][1] % 180.0
        if c["shape"] == 0:
            hx, hz = abs(c["size"][0] * sx) / 2, abs(c["size"][2] * sz) / 2
        else:
            hx = hz = c["radius"] * max(abs(sx), abs(sz))
        if 45.0 < yaw < 135.0:
            hx, hz = hz, hx
        return (o["position"][0] + c["center"][0], o["position"][2] + c["center"][2], hx, hz)

    # --- Walking ---
    def press(self):
        if not self.held:
            self.g.cmd(cmd="pointer", action="down", x=STICK[0], y=STICK[1])
            self.held = True

    def release(self):
        if self.held:
            self.g.cmd(cmd="pointer", action="up", x=STICK[0], y=STICK[1])
            self.held = False
            self.tick(2)

    def steer(self, dx, dz):
        n = math.hypot(dx, dz) or 1.0
        self.g.cmd(cmd="pointer", action="move", x=STICK[0] + STICK_REACH * dx / n, y=STICK[1] + STICK_REACH * dz / n)

    def walk_to(self, target, tol=0.35, timeout=40.0, until=None):
        """Walks to target (x, z) round what is solid; True when there (or `until` held)."""
        self.scan()
        self.read_avatar()
        path = self.grid.plan(self.pos, target)
        if path is None:
            self.log("no route from %s to %s" % (self.pos, target))
            return False
        start = self.g.time
        self.press()
        self.tick(1)
        best, best_t, replans = 1e9, self.g.time, 0
        while path:
            wp = path[0]
            self.read_avatar()
            if until and until():
                break
            dx, dz = wp[0] - self.pos[0], wp[1] - self.pos[1]
            d = math.hypot(dx, dz)
            last = len(path) == 1
            if d < (tol if last else 0.6):
                path.pop(0)
                best = 1e9
                continue
            if d < best - 0.05:
                best, best_t = d, self.g.time
            elif self.g.time - best_t > 2.0:
                # Pushed off the route (a customer, a corner): plan again from here.
                replans += 1
                if replans > 6:
                    break
                path = self.grid.plan(self.pos, target) or []
                best, best_t = 1e9, self.g.time
                continue
            if self.g.time - start > timeout:
                break
            self.steer(dx, dz)
            self.tick()
        self.release()
        self.read_avatar()
        return math.hypot(target[0] - self.pos[0], target[1] - self.pos[1]) < max(tol, 0.8) or bool(until and until())

    def stand(self, seconds, until=None):
        end = self.g.time + seconds
        while self.g.time < end:
            self.tick(6)
            if until and until():
                return True
        return False

    # --- What the store shows ---
    def shelves(self):
        out = []
        for path, oid in self.g.find(tag="Shelf"):
            o = self.g.inspect(oid=oid)
            f = fields(o, "FoodPlaceManager")
            if f:
                out.append({"path": path, "oid": oid, "kind": f["shelfFoodName"], "count": len(f["collectedItems"]),
                            "capacity": f["collectFoodCapacity"], "x": o["position"][0], "z": o["position"][2]})
        return out

    def waited_at(self, shelf):
        """A customer has reserved one of the shelf's spots."""
        o = self.g.inspect(oid=shelf["oid"])
        for name in o["children"]:
            if name.startswith("CustomerPoint"):
                f = fields(self.g.inspect(shelf["path"] + "/" + name), "CustomerPoints")
                if f and f.get("fill"):
                    return True
        return False

    def desk(self):
        return fields(self.g.inspect(DESK), "BillingDesk")

    def money_stacks(self):
        out = []
        for path, oid in self.g.find(tag="MoneyStackCollider"):
            o = self.g.inspect(oid=oid)
            f = fields(o, "MoneyStackManager")
            if f is not None:
                out.append({"path": path, "oid": oid, "notes": stack_notes(f), "x": o["position"][0], "z": o["position"][2]})
        return out

    def rooms(self):
        out = []
        for path, oid in self.g.find(behaviour="DressingRoom"):
            o = self.g.inspect(oid=oid)
            f = fields(o, "DressingRoom")
            out.append({"path": path, "oid": oid, "fields": f, "x": o["position"][0], "z": o["position"][2],
                        "children": o["children"]})
        return out

    # --- Tasks ---
    def serve(self, seconds=30.0):
        """Stands at the desk until the queue is empty (or `seconds` pass)."""
        if not self.walk_to(CASHIER, tol=0.4):
            return False
        self.actions["serve"] += 1
        end = self.g.time + seconds
        while self.g.time < end:
            d = self.desk()
            if not d["customersForBilling"] and d.get("isCounterEmpty", True):
                break
            self.stand(0.5)
        return True

    def collect(self, stack):
        self.actions["collect"] += 1
        ok = self.walk_to((stack["x"], stack["z"]), tol=0.5)
        self.stand(0.3)
        self.in_stack_until = self.g.time
        return ok

    def dump(self):
        bin_ = self.g.inspect(TRASH)
        self.actions["dump"] += 1
        # Into the bin's volume from the aisle side: the dump comes with stepping in.
        self.walk_to((bin_["position"][0], bin_["position"][2] - 1.2), tol=0.35, until=lambda: self.carry == 0)
        self.stand(0.5, until=lambda: (self.read_avatar() and self.carry == 0))

    def stock(self, shelf):
        """Fetches goods of the shelf's kind from their production point and stocks the shelf."""
        kind = shelf["kind"]
        point = "Production/ProductionPoint " + kind
        p = self.g.inspect(point)
        goods = []
        for name in p["children"]:
            if not name.startswith("Slot"):
                continue
            s = self.g.inspect(point + "/" + name)
            f = fields(s, "ItemSpawner")
            if f and f["itemObj"]:
                goods.append((s["position"][0], s["position"][2]))
        if not goods:
            return False
        self.log("  stock %s (%d of %d)" % (kind, shelf["count"], shelf["capacity"]))
        self.actions["stock"] += 1
        self.last_stocked[shelf["path"]] = self.g.time
        if self.carry:
            self.dump()
        want = min(self.carry_limit, shelf["capacity"] - shelf["count"], len(goods))
        # From the aisle in front of the table, along its goods.
        goods.sort(key=lambda g: (g[1], g[0]))
        for gx, gz in goods:
            if self.carry >= want:
                break
            self.walk_to((gx, gz), tol=0.3, timeout=20, until=lambda: self.carry >= want)
        self.stand(0.4)
        self.read_avatar()
        self.log("    picked %d of %d goods (at %.1f, %.1f)" % (self.carry, len(goods), self.pos[0], self.pos[1]))
        if not self.carry:
            return True
        # Stand by the shelf's long side away from the customers' spots.
        side = (shelf["x"], shelf["z"] + 1.1)
        self.walk_to(side, tol=0.4)
        self.stand(3.0, until=lambda: (self.read_avatar() and self.carry == 0))
        if self.carry:
            self.dump()
        return True

    def clean(self, room):
        garbage = None
        for name in room["children"]:
            o = self.g.inspect(room["path"] + "/" + name)
            f = fields(o, "Item")
            if f and f.get("isGarbageItem"):
                garbage = (o["position"][0], o["position"][2])
        if garbage is None:
            return False
        self.actions["clean"] += 1
        if self.carry >= self.carry_limit:
            self.dump()
        self.walk_to(garbage, tol=0.3, timeout=25)
        self.stand(0.5)
        # Out of the room again (past its money stack), which frees it.
        self.walk_to((room["x"], room["z"] + 5.0), tol=0.6)
        self.in_stack_until = self.g.time
        self.dump()
        return True

    def buy(self, path):
        """Stands on a buy point until it is bought (the bot only does so when it can pay)."""
        o = self.g.inspect(path)
        self.log("  buy %s at (%.1f, %.1f)" % (path, o["position"][0], o["position"][2]))
        self.actions["buy"] += 1
        target = (o["position"][0], o["position"][2])
        self.walk_to(target, tol=0.3, timeout=40)
        gone = lambda: not self.g.find(tag="BuyPoint") or path not in [p for p, _ in self.g.find(tag="BuyPoint")]
        self.stand(60.0, until=gone)
        self.bought.add(path)
        self.walk_to((target[0], target[1] - 2.5), tol=0.6)

    def hire(self, station, price):
        """Steps onto a helper station and clicks its window's hire button."""
        o = self.g.inspect(station)
        self.walk_to((o["position"][0], o["position"][2]), tol=0.3, timeout=40)
        self.stand(0.3)
        n = station.split(" ")[-1]
        button = "Canvas/StaffWindow %s/HireRow/Button" % n
        b = self.g.inspect(button)
        clickable = b["visible"] and any(w["kind"] == "button" and w["clickable"] for w in b["widgets"])
        self.read_avatar()
        self.log("  hire at %s: avatar (%.1f, %.1f), button shown %s, clickable %s" % (
            station, self.pos[0], self.pos[1], b["visible"], clickable))
        if clickable:
            self.g.cmd(cmd="click", path=button)
            self.hired.add(station)
            self.hire_spent += price
            self.actions["hire"] += 1
        self.walk_to((o["position"][0] - 2.5, o["position"][2]), tol=0.6)  # off the pad: the window closes
        return clickable

    # --- Choosing ---
    def hire_offer(self, coins):
        prefs = self.g.cmd(cmd="prefs")["prefs"]
        for path, oid in self.g.find(tag="HelperSpawner"):
            n = path.split(" ")[-1]
            if (n + "Helper") in prefs or path in self.hired:
                continue
            w = fields(self.g.inspect("Canvas/StaffWindow " + n), "HelperSpawner")
            price = w["moneyIncreaseVal"]
            self.hire_prices[n] = price
            if coins >= price:
                return path, price
        return None

    def buy_offer(self, coins):
        for path, oid in self.g.find(tag="BuyPoint"):
            f = fields(self.g.inspect(oid=oid), "BuyPoint")
            if f and 0 < f["purchaseAmount"] <= coins:
                return path
        return None

    def spent(self):
        """Coins the store says it took: what each buy point's price came down, plus hires."""
        total = self.hire_spent
        shown = {p: oid for p, oid in self.g.find(tag="BuyPoint")}
        for path, (_, price) in self.buy_seen.items():
            if path in shown:
                total += price - fields(self.g.inspect(oid=shown[path]), "BuyPoint")["purchaseAmount"]
            else:
                total += price  # bought: the point is gone
        return total

    def start(self):
        self.g.cmd(cmd="step", frames=2)
        self.g.cmd(cmd="click", path=PLAY)
        self.tick(2)
        self.scan()

    def play_once(self):
        """One decision: the most pressing task."""
        coins = self.coins()
        d = self.desk()
        queue = len(d["customersForBilling"])
        self.log("t=%.1f at (%.1f, %.1f) carry %d coins %d queue %d %s" % (
            self.g.time, self.pos[0], self.pos[1], self.carry, coins, queue, self.actions))
        # A customer waiting at an empty shelf: nothing but stocking moves it on. With a full
        # store somebody is nearly always queueing, so serving and such a stocking round take
        # turns.
        shelves = sorted(self.shelves(), key=lambda s: self.last_stocked.get(s["path"], -1.0))
        urgent = [s for s in shelves if s["count"] == 0 and self.waited_at(s)]
        # Likewise a purchase the bot can pay for: a queue that never empties must not keep
        # the store from growing.
        offers = None  # (buy point, hire), read once a decision

        def growth():
            nonlocal offers
            if offers is None:
                bp = self.buy_offer(coins)
                offers = (bp, None if bp else self.hire_offer(coins))
            return offers

        if queue >= 1 and not (self.last_task == "serve" and (urgent or any(growth()))):
            self.last_task = "serve"
            self.serve()
            for s in self.money_stacks():
                if s["notes"] and s["path"].startswith(DESK):
                    self.collect(s)
            return
        self.last_task = "other"
        # Growing the store first: it brings customers and staff.
        bp, offer = growth()
        if bp:
            self.buy(bp)
            return
        if offer:
            self.hire(*offer)
            return
        for s in urgent:
            if self.stock(s):
                return
        for st in self.money_stacks():
            if st["notes"] >= 2:
                self.collect(st)
                return
        for room in self.rooms():
            if not room["fields"]["isCleaned"]:
                self.clean(room)
                return
        # The emptiest shelf; among equally empty ones, one a customer waits at, then the one
        # stocked longest ago.
        shelves.sort(key=lambda s: (s["count"] / max(1, s["capacity"]), not self.waited_at(s),
                                    self.last_stocked.get(s["path"], -1.0)))
        for s in shelves:
            if s["count"] < s["capacity"] and self.stock(s):
                return
        self.serve(seconds=4.0)

    def play(self, seconds):
        end = self.g.time + seconds
        while self.g.time < end:
            self.play_once()


if __name__ == "__main__":
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        g = Game(sys.argv[1] if len(sys.argv) > 1 else "build/velto", 1, os.path.join(d, "bot.db"))
        bot = StoreBot(g, log=lambda s: print(s, file=sys.stderr))
        bot.start()
        bot.play(float(sys.argv[2]) if len(sys.argv) > 2 else 120)
        print(json.dumps({"time": g.time, "coins": bot.coins(), "actions": bot.actions}))
        g.close()
