#!/usr/bin/python3
"""A scripted player for Lexiclaw in a real window.

It starts a virtual X screen (Xvfb, 540 x 960, the phone size the game opens at),
starts the game in it, and plays by reading the screen as a player would: it finds
the item grid by the powerups' rim colours, the crowds by their health badges (blue
rounds for the player's side, red squares for the opponent's), the lanes by their
sand, and the wheel's tiles by their face colour and letter shapes. It spells words
on the wheel, and drags every powerup it holds onto the kind of target the powerup
takes: an own crowd, an enemy crowd, a lane, a house or the board. A crowd is aimed
at where it will be when the finger lifts, from its speed over the last frames.

Every drop is judged from the game's own log ("using item" or the refusal), and the
distance from the pointer to the crowd's marker when the pointer lifted is kept, so a
drop on or beside a crowd that the game refused shows as an aiming fault.

    tools/play/play.py [--game build/release/lexiclaw] [--seconds 120] -- GAME FLAGS...
    tools/play/play.py -- --scene items-practice-normal
    tools/play/play.py --seconds 200 -- --play story 1

It prints one line per drop and a table of tries per powerup at the end; --json FILE
keeps every try. Debian's python3, python3-xlib, python3-pil, python3-numpy, xvfb and
xdotool are installed on first use (as root; otherwise it prints the command).
"""

import argparse
import collections
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

PACKAGES = ["xvfb", "xdotool", "python3-xlib", "python3-pil", "python3-numpy"]


def ensure_packages():
    missing = []
    for module, package in (("Xlib", "python3-xlib"), ("PIL", "python3-pil"), ("numpy", "python3-numpy")):
        try:
            __import__(module)
        except ImportError:
            missing.append(package)
    for tool, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool")):
        if not shutil.which(tool):
            missing.append(package)
    if not missing:
        return
    # Debian's modules serve Debian's python only: another python3 first on the PATH
    # (pyenv, a venv) would install them again and again without ever seeing them.
    debian = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(debian) and os.path.exists(debian):
        if os.environ.get("LEXICLAW_PLAY_REEXEC"):
            sys.exit("play.py: %s cannot import %s" % (debian, ", ".join(missing)))
        os.environ["LEXICLAW_PLAY_REEXEC"] = "1"
        os.execv(debian, [debian] + sys.argv)
    command = ["apt-get", "install", "-y", "--no-install-recommends"] + missing
    if os.geteuid() != 0:
        sys.exit("play.py needs: sudo " + " ".join(command))
    if os.environ.get("LEXICLAW_PLAY_INSTALLED"):
        sys.exit("play.py: still missing after installing: " + " ".join(missing))
    print("installing", " ".join(missing), flush=True)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    os.environ["LEXICLAW_PLAY_INSTALLED"] = "1"
    os.execv(sys.executable, [sys.executable] + sys.argv)


ensure_packages()

import numpy as np  # noqa: E402
from Xlib import X, display  # noqa: E402
from Xlib.ext import xtest  # noqa: E402
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WIDTH, HEIGHT = 540, 960

# Colours the game draws (data/art and the crowd display).
OWN_SIDE = (0x3D, 0x8B, 0xFF)
ENEMY_SIDE = (0xFF, 0x4B, 0x4B)
GRASS = (0x8C, 0xC5, 0x6F)
TILE_FACE = (0xF7, 0xE3, 0xC0)
# A powerup's icon is told by the colour of its rim.
RIMS = {
    "Zoomies": (0x5B, 0xB6, 0xE8),
    "Split Whiskers": (0xFF, 0xB2, 0x7A),
    "Double Up": (0x58, 0xB3, 0x68),
    "Turncoat": (0x7A, 0x4E, 0x9C),
    "Lane Sweeper": (0xFF, 0x8A, 0x3D),
    "Frost Bite": (0x2E, 0x7B, 0xB0),
    "Half Pint": (0xE5, 0x48, 0x4D),
    "Golden Tile": (0xC9, 0x8B, 0x1A),
}
# What each powerup goes on (data/ItemLibrary).
TARGETS = {
    "Zoomies": "own crowd",
    "Split Whiskers": "own crowd",
    "Double Up": "own crowd",
    "Turncoat": "enemy crowd",
    "Lane Sweeper": "lane",
    "Golden Tile": "own house",
    "Frost Bite": "board",
    "Half Pint": "board",
}


def near(img, colour, tol):
    c = np.array(colour, dtype=np.int16)
    return (np.abs(img.astype(np.int16) - c) <= tol).all(axis=2)


def components(mask, x0=0, y0=0):
    """Connected pixel groups of a boolean mask: lists of (x, y) in screen space."""
    ys, xs = np.nonzero(mask)
    todo = set(zip(xs.tolist(), ys.tolist()))
    out = []
    while todo:
        seed = todo.pop()
        group, stack = [seed], [seed]
        while stack:
            x, y = stack.pop()
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if n in todo:
                    todo.remove(n)
                    group.append(n)
                    stack.append(n)
        out.append([(x + x0, y + y0) for x, y in group])
    return out


def bbox(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


class Screen:
    def __init__(self, name):
        self.d = display.Display(name)
        self.root = self.d.screen().root

    def grab(self):
        raw = self.root.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF)
        img = Image.frombytes("RGB", (WIDTH, HEIGHT), raw.data, "raw", "BGRX")
        return np.asarray(img), time.monotonic()

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=int(round(x)), y=int(round(y)))
        self.d.sync()

    def button(self, down):
        xtest.fake_input(self.d, X.ButtonPress if down else X.ButtonRelease, 1)
        self.d.sync()


class Layout:
    """Where the board, its lanes, the item grid and the wheel are, from one frame."""

    def __init__(self, img):
        px = img.astype(np.int16)
        grass = (px[:, :, 1] > px[:, :, 0] + 25) & (px[:, :, 1] > px[:, :, 2] + 40) & (px[:, :, 1] > 120)
        rows = np.nonzero(grass.sum(axis=1) > 60)[0]
        cols = np.nonzero(grass.sum(axis=0) > 60)[0]
        if len(rows) == 0 or len(cols) == 0:
            raise RuntimeError("no board on the screen")
        self.board = (int(cols[0]), int(rows[0]), int(cols[-1]), int(rows[-1]))
        x0, y0, x1, y1 = self.board
        # The lanes are the sand strips across the middle of the board.
        mid = (y0 + y1) // 2
        row = img[mid, x0:x1].astype(int)
        sand = (row[:, 0] > 200) & (row[:, 1] > 180) & (row[:, 2] > 130) & (row[:, 2] < 200)
        self.lanes = []
        start = None
        for i, s in enumerate(list(sand) + [False]):
            if s and start is None:
                start = i
            if not s and start is not None:
                if i - start >= 8:
                    self.lanes.append(x0 + (start + i - 1) / 2)
                start = None
        # A comic page has grass too, but no lanes, and all the page wide.
        if not self.lanes or not (200 <= x1 - x0 <= 420) or y1 - y0 < 350:
            raise RuntimeError("no board on the screen")
        self.own_house = ((x0 + x1) / 2, y1 - 30)
        self.enemy_house = ((x0 + x1) / 2, y0 + 50)
        # The item grid and the wheel sit below the board.
        self.below = y1 + 4


def find_items(img, layout):
    """Powerups in the grid: [(name, x, y)] by their rim colours, left to right."""
    y0 = layout.below
    # The grid is on the right of the player's bar; the avatar on its left.
    x0 = (layout.board[0] + layout.board[2]) // 2
    band = img[y0 : y0 + 60, x0:]
    found = []
    for name, rim in RIMS.items():
        m = near(band, rim, 3)
        for g in components(m, x0, y0):
            if len(g) >= 12:
                x_0, y_0, x_1, y_1 = bbox(g)
                found.append((len(g), name, (x_0 + x_1) / 2, (y_0 + y_1) / 2, x_0, x_1))
    # One icon per cell: the colour with the most rim pixels wins its cell, and the
    # cell's middle is the middle of all that colour's pixels in it.
    found.sort(reverse=True)
    cells = []
    for n, name, x, y, a, b in found:
        if any(abs(x - c[1]) < 17 for c in cells):
            continue
        same = [f for f in found if f[1] == name and abs(f[2] - x) < 17]
        lo, hi = min(f[4] for f in same), max(f[5] for f in same)
        cells.append((name, (lo + hi) / 2, y))
    cells.sort(key=lambda c: c[1])
    return cells


def find_crowds(img, layout):
    """Crowds on the board: [(side, x, y)] of each health badge's centre."""
    x0, y0, x1, y1 = layout.board
    area = img[y0:y1, x0:x1]
    out = []
    for side, colour in (("own", OWN_SIDE), ("enemy", ENEMY_SIDE)):
        for g in components(near(area, colour, 8), x0, y0):
            a, b, c, d = bbox(g)
            w, h = c - a + 1, d - b + 1
            if 15 <= w <= 26 and 15 <= h <= 26 and len(g) >= 0.45 * w * h:
                out.append((side, (a + c) / 2, (b + d) / 2))
    return out


def ring_centre(img, layout, side, bx, by):
    """The crowd's centre under its badge: the middle of its ground ring, or None."""
    colour = OWN_SIDE if side == "own" else ENEMY_SIDE
    x0 = max(layout.board[0], int(bx) - 45)
    x1 = min(layout.board[2], int(bx) + 45)
    ya = int(by) + 12
    yb = min(layout.board[3], int(by) + 95)
    m = near(img[ya:yb, x0:x1], colour, 10)
    ys, xs = np.nonzero(m)
    if len(xs) < 10:
        return None
    # Only the ring straight under this badge; a badge further down ends the search.
    keep = ys < (ys.min() + 70)
    xs, ys = xs[keep] + x0, ys[keep] + ya
    return (float(xs.min() + xs.max()) / 2, float(ys.min() + ys.max()) / 2)


class Tracker:
    """Crowd positions over the last frames, for their speed."""

    def __init__(self):
        self.history = []  # (time, [(side, x, y)])

    def add(self, t, crowds):
        self.history.append((t, crowds))
        self.history = self.history[-4:]

    def velocity(self, side, x, y):
        if len(self.history) < 2:
            return 0.0, 0.0
        (t0, old), (t1, _) = self.history[-2], self.history[-1]
        best = None
        for s, ox, oy in old:
            if s == side and abs(ox - x) < 12:
                d = abs(oy - y)
                if d < 40 and (best is None or d < best[0]):
                    best = (d, ox, oy)
        if best is None or t1 <= t0:
            return 0.0, 0.0
        return (x - best[1]) / (t1 - t0), (y - best[2]) / (t1 - t0)


# --- the wheel ---------------------------------------------------------------

_templates = None


def glyph_vector(mask):
    ys, xs = np.nonzero(mask)
    if len(xs) == 0:
        return None
    crop = mask[ys.min() : ys.max() + 1, xs.min() : xs.max() + 1]
    h, w = crop.shape
    img = Image.fromarray((crop * 255).astype(np.uint8)).resize((16, 16), Image.BILINEAR)
    return np.asarray(img, dtype=np.float32) / 255.0, w / float(h)


def templates():
    global _templates
    if _templates is None:
        font = ImageFont.truetype(os.path.join(ROOT, "data/fonts/Quicksand-Bold.ttf"), 64)
        _templates = {}
        for ch in "abcdefghijklmnopqrstuvwxyz":
            im = Image.new("L", (90, 100), 0)
            ImageDraw.Draw(im).text((10, 5), ch, fill=255, font=font)
            _templates[ch] = glyph_vector(np.asarray(im) > 128)
    return _templates


def read_letter(img, box):
    a, b, c, d = box
    face = img[b:d + 1, a:c + 1].astype(int)
    dark = face.sum(axis=2) < 330
    h, w = dark.shape
    # The letter is the ink that does not reach the tile's edge (the score badge
    # on the corner does).
    ink = np.zeros_like(dark)
    for g in components(dark):
        gx0, gy0, gx1, gy1 = bbox(g)
        if gx0 <= 1 or gy0 <= 1 or gx1 >= w - 2 or gy1 >= h - 2 or len(g) < 4:
            continue
        for x, y in g:
            ink[y, x] = True
    v = glyph_vector(ink)
    if v is None:
        return None
    best = None
    for ch, (tv, ta) in templates().items():
        score = float(np.abs(tv - v[0]).mean()) + 0.35 * abs(np.log(ta / v[1]))
        if best is None or score < best[0]:
            best = (score, ch)
    return best[1]


def find_tiles(img, layout):
    """The wheel's tiles: [(letter, x, y)]."""
    y0 = layout.below + 40
    px = img[y0:].astype(int)
    light = (px[:, :, 0] > 200) & (px[:, :, 1] > 170) & (px[:, :, 2] > 120)
    tiles = []
    for g in components(light, 0, y0):
        a, b, c, d = bbox(g)
        inside = layout.board[0] <= (a + c) / 2 <= layout.board[2]
        if inside and 28 <= c - a <= 60 and 28 <= d - b <= 60 and len(g) > 400:
            ch = read_letter(img, (a, b, c, d))
            if ch:
                tiles.append((ch, (a + c) / 2, (b + d) / 2))
    return tiles


def load_words():
    words = []
    path = os.path.join(ROOT, "data/Words/fulldictionary.txt")
    with open(path) as f:
        for line in f:
            w = line.strip().lower()
            if 3 <= len(w) <= 7 and w.isalpha():
                words.append(w)
    return words


def pick_word(words, letters, used, lanes_wanted=()):
    """The longest word the tiles make, one that starts in a lane with a powerup
    waiting if there is one."""
    have = collections.Counter(letters)
    best = None
    for w in words:
        if w in used:
            continue
        need = collections.Counter(w)
        if all(have[k] >= n for k, n in need.items()):
            key = (w[0] in lanes_wanted, len(w))
            if best is None or key > best[0]:
                best = (key, w)
    return best[1] if best else None


# --- the player --------------------------------------------------------------


class Log:
    """The game's log file, read from where it last stopped."""

    def __init__(self, path):
        self.path = path
        # A kept data dir's log holds earlier runs: only this run's lines count.
        self.pos = os.path.getsize(path) if os.path.exists(path) else 0

    def new_lines(self):
        try:
            with open(self.path, errors="replace") as f:
                f.seek(self.pos)
                text = f.read()
                self.pos = f.tell()
        except FileNotFoundError:
            return []
        return text.splitlines()


class Player:
    def __init__(self, screen, log, out_json, aim="lead", beside=0.0, flick=False, stills=None, stills_every=5.0):
        self.stills = stills
        self.stills_every = stills_every
        self.last_still = -1e9
        self.still_count = 0
        self.flick = flick
        self.aim_mode = aim
        self.beside = beside
        self.s = screen
        self.log = log
        self.tracker = Tracker()
        self.tries = collections.defaultdict(list)
        self.records = []
        self.out_json = out_json
        self.words = None
        self.used_words = set()
        self.word_count = 0
        self.waiting = {}  # powerup on the board -> its lane letter

    def keep_still(self, img, t, why):
        """Every few seconds, and before each press on a page, the screen goes to a
        numbered PNG, so a run can be looked through afterwards as a player saw it."""
        if not self.stills or (why == "play" and t - self.last_still < self.stills_every):
            return
        self.last_still = t
        self.still_count += 1
        Image.fromarray(img).save(os.path.join(self.stills, "%04d-%s.png" % (self.still_count, why)))

    def frame(self):
        img, t = self.s.grab()
        self.keep_still(img, t, "play")
        layout = Layout(img)
        crowds = find_crowds(img, layout)
        self.tracker.add(t, crowds)
        return img, t, layout, crowds

    def drag(self, start, path, hold=0.05, step=0.017, settle=2):
        """Press at `start`, pass through `path`, lift at its last point after
        `settle` steps there."""
        self.s.move(*start)
        time.sleep(step)
        self.s.button(True)
        time.sleep(hold)
        for p in path:
            self.s.move(*p)
            time.sleep(step)
        time.sleep(step * settle)
        self.s.button(False)

    # The drag takes about this long from the press to the lift.
    DRAG_SECONDS = 0.05 + 6 * 0.017 + 0.034 + 0.017

    def aim(self, name, cell, img, t, layout, crowds):
        kind = TARGETS[name]
        target = None
        crowd = None
        if kind in ("own crowd", "enemy crowd"):
            side = "own" if kind == "own crowd" else "enemy"
            mine = [c for c in crowds if c[0] == side]
            if not mine:
                return False
            # The crowd with the most board still ahead of it: it will not be gone by the drop.
            mine.sort(key=lambda c: -c[2] if side == "own" else c[2])
            crowd = mine[0]
            centre = ring_centre(img, layout, side, crowd[1], crowd[2]) or (crowd[1], crowd[2] + 28)
            vx, vy = self.tracker.velocity(side, crowd[1], crowd[2])
            lead = (time.monotonic() - t) + self.DRAG_SECONDS + 0.033
            if self.aim_mode == "still":
                lead = 0.0  # where it was seen: it walks on while the finger travels
            target = (centre[0] + vx * lead, centre[1] + vy * lead)
            if self.beside > 0:
                # A fingertip lands somewhere beside the crowd, up to --beside away.
                a = random.uniform(0, 2 * math.pi)
                r = random.uniform(0.5, 1.0) * self.beside
                target = (target[0] + r * math.cos(a), target[1] + r * math.sin(a))
        elif kind == "lane":
            if not layout.lanes:
                return False
            lane = layout.lanes[len(layout.lanes) // 2]
            target = (lane, (layout.board[1] + layout.board[3]) / 2)
        elif kind == "own house":
            target = layout.own_house
        else:
            target = ((layout.board[0] + layout.board[2]) / 2, (layout.board[1] + layout.board[3]) / 2 + 40)
        sx, sy = cell[1], cell[2]
        path = [(sx + (target[0] - sx) * k / 6.0, sy + (target[1] - sy) * k / 6.0) for k in range(1, 7)]
        self.read_log()
        t_press = time.monotonic()
        if self.flick:
            # A flick: the finger is down, across and up within a frame or two.
            self.drag((sx, sy), path[-1:], hold=0.004, step=0.004, settle=0)
        else:
            self.drag((sx, sy), path)
        t_lift = time.monotonic()
        # Where the crowd really was when the finger lifted.
        try:
            after, t_after, _, crowds_after = self.frame()
        except RuntimeError:
            crowd = None
        miss = None
        if crowd is not None:
            same = [c for c in crowds_after if c[0] == crowd[0] and abs(c[1] - crowd[1]) < 12]
            if same:
                c = min(same, key=lambda c: abs(c[2] - target[1]))
                real = ring_centre(after, layout, c[0], c[1], c[2]) or (c[1], c[2] + 28)
                miss = ((real[0] - target[0]) ** 2 + (real[1] - target[1]) ** 2) ** 0.5
        outcome, why = self.outcome(name)
        rec = {
            "item": name,
            "target": kind,
            "aimed": [round(target[0], 1), round(target[1], 1)],
            "drag_s": round(t_lift - t_press, 3),
            "pointer_to_crowd_px": None if miss is None else round(miss, 1),
            "outcome": outcome,
            "why": why,
        }
        self.records.append(rec)
        self.tries[name].append(outcome == "used")
        dist = "" if miss is None else " pointer %.0f px from the crowd" % miss
        print("  %-14s on %-11s %-8s%s%s" % (name, kind, outcome, dist, (" (" + why + ")") if why else ""), flush=True)
        return True

    def read_log(self):
        lines = self.log.new_lines()
        for line in lines:
            m = re.search(r"powerup dropped: '([^']*)' in lane (\w)", line)
            if m:
                self.waiting[m.group(1)] = m.group(2).lower()
            m = re.search(r"picked up: player \d '([^']*)'", line)
            if m:
                self.waiting.pop(m.group(1), None)
        return lines

    def outcome(self, name):
        deadline = time.monotonic() + 0.8
        while time.monotonic() < deadline:
            for line in self.read_log():
                if "using item '%s'" % name in line and "Player 0" in line:
                    return "used", ""
                m = re.search(r"DropRefused\] '([^']*)' back in the grid: (.*)", line)
                if m:
                    return "refused", m.group(2).replace("\\n", " ")
            time.sleep(0.03)
        return "nothing", ""

    def play_word(self, img, layout):
        self.read_log()
        tiles = find_tiles(img, layout)
        if len(tiles) < 3:
            return
        if self.words is None:
            self.words = load_words()
        word = pick_word(self.words, [t[0] for t in tiles], self.used_words, set(self.waiting.values()))
        if not word:
            return
        self.used_words.add(word)
        free = list(tiles)
        points = []
        for ch in word:
            for i, tile in enumerate(free):
                if tile[0] == ch:
                    points.append((tile[1], tile[2]))
                    free.pop(i)
                    break
        xs = [t[1] for t in tiles]
        ys = [t[2] for t in tiles]
        centre = (sum(xs) / len(xs), sum(ys) / len(ys))
        # Between two tiles the finger goes by the middle of the wheel, so it never
        # crosses a third.
        path = []
        for p in points[1:]:
            path += [centre, p]
        self.drag(points[0], path, hold=0.04, step=0.03)
        self.word_count += 1
        print("  word %s" % word, flush=True)

    def run(self, seconds, words_every):
        end = time.monotonic() + seconds
        last_word = 0.0
        last_drop = 0.0
        while time.monotonic() < end:
            try:
                self.frame()
                time.sleep(0.04)
                img, t, layout, crowds = self.frame()
            except RuntimeError:
                self.advance()
                continue
            items = find_items(img, layout)
            acted = False
            if items and time.monotonic() - last_drop > 0.6:
                for cell in items:
                    if self.aim(cell[0], cell, img, t, layout, crowds):
                        acted = True
                        last_drop = time.monotonic()
                        break
            if not acted and words_every and time.monotonic() - last_word > words_every:
                self.play_word(img, layout)
                last_word = time.monotonic()
            time.sleep(0.05)

    # Where the way on sits on a screen without a board, in the order a player looks:
    # a comic page's "Next" / "Fight!", the end screen's "Next level" / "Retry" / "Play
    # again", the cover's "Open the book" (the end screen's "Words" there), and the
    # words page's "Back".
    ADVANCE = ((435, 905), (95, 827), (270, 835), (270, 866))

    def advance(self):
        """No board: a story page, an end screen or its words page: press on."""
        if self.stills:
            img, t = self.s.grab()
            self.keep_still(img, t, "page")
        for x, y in self.ADVANCE:
            self.s.move(x, y)
            time.sleep(0.05)
            self.s.button(True)
            time.sleep(0.05)
            self.s.button(False)
            time.sleep(0.8)

    def report(self):
        print("\nper powerup: tries until the first use, uses / tries")
        for name in RIMS:
            t = self.tries.get(name, [])
            if not t:
                print("  %-14s %-11s not held" % (name, TARGETS[name]))
                continue
            first = t.index(True) + 1 if True in t else None
            print(
                "  %-14s %-11s first use on try %s, %d / %d used"
                % (name, TARGETS[name], first if first else "-", sum(t), len(t))
            )
        if self.out_json:
            with open(self.out_json, "w") as f:
                json.dump({"words": self.word_count, "tries": self.records}, f, indent=1)


def free_display():
    for n in range(70, 100):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    sys.exit("no free X display number")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", default=os.path.join(ROOT, "build/release/lexiclaw"))
    ap.add_argument("--seconds", type=float, default=120)
    ap.add_argument("--words-every", type=float, default=2.5, help="seconds between words; 0: none")
    ap.add_argument("--json", help="write every try to this file")
    ap.add_argument("--aim", choices=["lead", "still"], default="lead",
                    help="lead: where a crowd will be when the finger lifts; still: where it was seen")
    ap.add_argument("--beside", type=float, default=0.0,
                    help="land up to this many pixels beside a crowd (half to all of it), as a thumb does")
    ap.add_argument("--flick", action="store_true",
                    help="press, cross and lift within a frame or two, as a quick flick does")
    ap.add_argument("--seed", type=int, default=1, help="seeds the player's own random choices")
    ap.add_argument("--keep", action="store_true", help="keep the data dir")
    ap.add_argument("--data-dir", help="play on this data dir (kept), e.g. to replay with a profile")
    ap.add_argument("--stills", help="save the screen into this folder every few seconds and on every page")
    ap.add_argument("--stills-every", type=float, default=5.0, help="seconds between stills while playing")
    ap.add_argument("flags", nargs="*", help="the game's own flags, after --")
    args = ap.parse_args()

    disp = free_display()
    data_dir = args.data_dir or tempfile.mkdtemp(prefix="lexiclaw-play-")
    if args.data_dir:
        os.makedirs(data_dir, exist_ok=True)
        args.keep = True
    if args.stills:
        os.makedirs(args.stills, exist_ok=True)
    xvfb = subprocess.Popen(["Xvfb", disp, "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    game = None
    try:
        for _ in range(50):
            if os.path.exists("/tmp/.X11-unix/X" + disp[1:]):
                break
            time.sleep(0.1)
        env = dict(os.environ, DISPLAY=disp, SDL_AUDIODRIVER="dummy")
        game = subprocess.Popen([args.game, "--data-dir", data_dir] + args.flags, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["xdotool", "search", "--sync", "--name", "Lexiclaw"], env=env, check=True,
                       stdout=subprocess.DEVNULL, timeout=30)
        screen = Screen(disp)
        random.seed(args.seed)
        player = Player(screen, Log(os.path.join(data_dir, "lexiclaw.log")), args.json, args.aim, args.beside,
                        args.flick, args.stills, args.stills_every)
        # The board is ready once the grass shows.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                Layout(screen.grab()[0])
                break
            except RuntimeError:
                time.sleep(0.3)
        print("playing %s for %.0f s on %s" % (" ".join(args.flags) or "the menu", args.seconds, disp), flush=True)
        player.run(args.seconds, args.words_every)
        player.report()
    finally:
        if game:
            game.terminate()
            game.wait(10)
        xvfb.terminate()
        xvfb.wait(10)
        if not args.keep:
            shutil.rmtree(data_dir, ignore_errors=True)
        else:
            print("data dir:", data_dir)


if __name__ == "__main__":
    main()
