#!/usr/bin/env python3
"""Writes stages 71-300 into assets/stages/A/ in the level editor's source form.

The stages come in chapters of ten. The first stage of a chapter from 71 to 160 brings one thing
the player has not met yet, alone on a plain board (warps, drop arrows, ice-cream makers, bear
starts, key, time-bomb and food dispensers, the jelly monster, spawners in the middle of the
field); the rest of the chapter combines it with what came before. From 161 on every chapter
mixes a theme of earlier obstacles on boards of many shapes. The last stage of a chapter is its
hard one, the first of the next an easy one.

Each stage is built from a board shape (holes, blocks, warps, drop arrows, belts) and a few
obstacle sets placed mirror-symmetrically, with goals that follow from what was placed. A random
stream seeded by the stage number makes every choice, so the output only changes when this file
or the tuning changes.

The move limit and the star scores of each stage come from tools/stages/tuning.json when it holds
the stage (written by tools/stages/tune.py from the bot's runs), else from an estimate here.

    python3 tools/stages/make_stages.py            # write 71-300
    python3 tools/stages/make_stages.py 71 80      # write a range
"""
import copy
import json
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_obstacle_stages import FLOOR, base, belt, goal, layer  # noqa: E402

OUT = os.path.join(HERE, "..", "..", "assets", "stages", "A")
TUNING = os.path.join(HERE, "tuning.json")
FIRST, LAST = 71, 300

COLOURS = ["RED", "YELLOW", "GREEN", "BLUE", "PURPLE", "ORANGE"]
COLOUR_GOALS = ["Red", "Yellow", "Green", "Blue", "Purple", "Orange"]
SPAWN_KINDS = ["default", "food", "Spiral", "Donut", "TimeBomb", "Mystery", "Chameleon", "Key"]


# ---- the board ---------------------------------------------------------------------------------

class Board:
    """81 cells: each a list of layers over the floor (None: a hole), a piece and its colour, and
    with drop arrows the feeding sides."""

    def __init__(self):
        self.layers = [[] for _ in range(81)]
        self.items = ["Normal"] * 81
        self.colors = ["Rnd"] * 81
        self.drops = None  # per cell a list of sides when the stage has drop arrows
        self.reserved = set()  # cells an obstacle set may not take (warps, exits, spawners)
        self.fields = {}
        self.spawn = {k: [False] * 9 for k in SPAWN_KINDS}
        self.spawn["default"] = [True] * 9

    @staticmethod
    def at(x, y):
        return x + 9 * y

    def hole(self, i):
        return self.layers[i] is None

    def play(self, i):
        return self.layers[i] is not None and self.items[i] != "None"

    def make_hole(self, i):
        self.layers[i] = None
        self.items[i] = "None"
        self.colors[i] = "None"

    def block(self, i, kind="Fixed_Block", defence=1, value=0):
        self.layers[i] = [layer(kind, defence, value)]
        self.items[i] = "None"
        self.colors[i] = "None"

    def add(self, i, lay):
        self.layers[i].append(lay)

    def free(self, i):
        """A cell with a plain piece and nothing over its floor."""
        return (self.layers[i] is not None and self.layers[i] == [] and self.items[i] == "Normal"
                and i not in self.reserved)


def parse_shape(rows):
    """'.' a cell, ' ' a hole, '#' a block."""
    b = Board()
    for y, row in enumerate(rows):
        assert len(row) == 9, row
        for x, ch in enumerate(row):
            i = Board.at(x, y)
            if ch == " ":
                b.make_hole(i)
            elif ch == "#":
                b.block(i)
    return b


# Board shapes without warps or drop arrows. Each keeps every column's top cell (or the first
# cell under holes) able to spawn, and has no cell that pieces cannot reach.
SHAPES = {
    "full": [".........", ".........", ".........", ".........", ".........", ".........",
             ".........", ".........", "........."],
    "corners": ["  .....  ", " ....... ", ".........", ".........", ".........", ".........",
                ".........", " ....... ", "  .....  "],
    "diamond": ["   ...   ", "  .....  ", " ....... ", ".........", ".........", ".........",
                " ....... ", "  .....  ", "   ...   "],
    "hourglass": [".........", ".........", " ....... ", "  .....  ", "   ...   ", "  .....  ",
                  " ....... ", ".........", "........."],
    "pillars": [".........", ".........", ".#.....#.", ".#.....#.", ".........", ".#.....#.",
                ".#.....#.", ".........", "........."],
    "narrow": [" ....... ", " ....... ", " ....... ", " ....... ", " ....... ", " ....... ",
               " ....... ", " ....... ", " ....... "],
    "arch": [".........", ".........", ".........", ".........", "...   ...", "...   ...",
             "...   ...", "...   ...", "...   ..."],
    "bowl": [".       .", "..     ..", "...   ...", ".........", ".........", ".........",
             ".........", ".........", "........."],
    "twin": ["....#....", "....#....", "....#....", "....#....", ".........", ".........",
             ".........", ".........", "........."],
    "cross": ["  .....  ", "  .....  ", ".........", ".........", ".........", ".........",
              ".........", "  .....  ", "  .....  "],
    "stairs": ["....     ", ".....    ", "......   ", ".......  ", "........ ", ".........",
               ".........", ".........", "........."],
    "low": ["         ", "         ", "         ", "         ", ".........", ".........",
            ".........", ".........", "........."],
    "box": ["         ", " ....... ", " ....... ", " ....... ", " ....... ", " ....... ",
            " ....... ", " ....... ", "         "],
    "low_cross": ["         ", "         ", "  .....  ", "  .....  ", ".........", ".........",
                  ".........", "  .....  ", "  .....  "],
    "tee": [".........", ".........", ".........", "  .....  ", "  .....  ", "  .....  ",
            "  .....  ", "  .....  ", "  .....  "],
    "frame": [".........", ".........", "..     ..", "..     ..", "..     ..", "..     ..",
              "..     ..", ".........", "........."],
    "ledges": [".........", ".........", "###...###", ".........", ".........", ".........",
               "##.....##", ".........", "........."],
    "vase": [" ....... ", "  .....  ", "  .....  ", " ....... ", ".........", ".........",
             ".........", " ....... ", "  .....  "],
}
# The frame's middle is holes: pieces fall through them to the rows below.
EASY_SHAPES = ["full", "corners", "narrow", "cross", "diamond"]
# Goals that ask for the whole board (jam) or for pieces brought to the bottom (food) are played
# on the smaller boards.
SMALL_SHAPES = ["low", "box", "low_cross"]
# Shapes that starve parts of the board of pieces: too hard for a chapter's ordinary stages.
HARD_SHAPES = ["frame", "bowl"]


def warp_split(mirror):
    """The left four columns feed the right four through warps on their bottom row."""
    b = Board()
    for y in range(9):
        for x in range(9):
            i = Board.at(x, y)
            in_left = x <= 3
            in_right = x >= 5 and y >= 3
            if not (in_left or in_right):
                b.make_hole(i)
    # Entrances on the bottom row of the left part, exits on the top row of the right part.
    for k in range(4):
        b.add(Board.at(k, 8), layer("Warp_In", 0, k + 1))
        b.add(Board.at(5 + k, 3), layer("Warp_Out", 0, k + 1))
        b.reserved.update({Board.at(k, 8), Board.at(5 + k, 3)})
        b.spawn["default"][5 + k] = False
    return mirrored(b) if mirror else b


def warp_bands():
    """A band at the top and one at the bottom, split by a wall of blocks; the bottom band is
    fed through warps that cross over: the left half of the top band feeds the right half of the
    bottom band and the other way round."""
    b = parse_shape([".........", ".........", ".........", ".........", "#########",
                     ".........", ".........", ".........", "........."])
    for x in range(9):
        b.add(Board.at(x, 3), layer("Warp_In", 0, x + 1))
        b.add(Board.at(8 - x, 5), layer("Warp_Out", 0, x + 1))
        b.reserved.update({Board.at(x, 3), Board.at(8 - x, 5)})
    return b


def warp_island():
    """A top band feeds a five by four island in the middle through five warps."""
    rows = [".........", ".........", "         ", "         ", "  .....  ", "  .....  ",
            "  .....  ", "  .....  ", "         "]
    b = parse_shape(rows)
    for k in range(5):
        b.add(Board.at(2 + k, 1), layer("Warp_In", 0, k + 1))
        b.add(Board.at(6 - k, 4), layer("Warp_Out", 0, k + 1))
        b.reserved.update({Board.at(2 + k, 1), Board.at(6 - k, 4)})
        b.spawn["default"][2 + k] = True
    return b


def mirrored(b):
    m = Board()
    for y in range(9):
        for x in range(9):
            i, j = Board.at(x, y), Board.at(8 - x, y)
            m.layers[j] = copy.deepcopy(b.layers[i])
            m.items[j], m.colors[j] = b.items[i], b.colors[i]
            if b.drops:
                if m.drops is None:
                    m.drops = [None] * 81
                m.drops[j] = [{"L": "R", "R": "L"}.get(d, d) for d in b.drops[i]]
    m.reserved = {Board.at(8 - (i % 9), i // 9) for i in b.reserved}
    for k in SPAWN_KINDS:
        m.spawn[k] = list(reversed(b.spawn[k]))
    return m


def gravity(b, rule):
    """Feeding sides from rule(x, y) -> 'U', 'D', 'L' or 'R'."""
    b.drops = [[rule(i % 9, i // 9)] for i in range(81)]
    return b


def gravity_shape(name):
    full = SHAPES["full"]
    if name == "sideways":  # everything moves right, in from the left edge
        return gravity(parse_shape(full), lambda x, y: "L")
    if name == "sideways_left":
        return gravity(parse_shape(full), lambda x, y: "R")
    if name == "rising":  # pieces rise from the bottom edge
        return gravity(parse_shape(full), lambda x, y: "D")
    if name == "converge":  # both halves move toward the middle column, which falls
        return gravity(parse_shape(full), lambda x, y: "L" if x < 4 else "R" if x > 4 else "U")
    if name == "split":  # the left half falls, the right half rises
        return gravity(parse_shape(full), lambda x, y: "U" if x < 4 else "D" if x > 4 else "L")
    if name == "whirl":  # four quarters, each fed from a different edge
        def rule(x, y):
            if y < 4 and x < 5:
                return "L"
            if x >= 5 and y < 5:
                return "U"
            if y >= 5 and x > 3:
                return "R"
            return "D"
        return gravity(parse_shape(full), rule)
    if name == "sideways_holes":
        b = parse_shape(["         ", ".........", ".........", ".........", ".........",
                         ".........", ".........", ".........", "         "])
        return gravity(b, lambda x, y: "L")
    raise KeyError(name)


GRAVITY_SHAPES = ["sideways", "rising", "converge", "sideways_left", "split", "whirl", "sideways_holes"]


def board_for(shape):
    if shape in SHAPES:
        return parse_shape(SHAPES[shape])
    if shape == "warp_split":
        return warp_split(False)
    if shape == "warp_split_r":
        return warp_split(True)
    if shape == "warp_bands":
        return warp_bands()
    if shape == "warp_island":
        return warp_island()
    return gravity_shape(shape)


WARP_SHAPES = ["warp_split", "warp_island", "warp_split_r", "warp_bands"]


# ---- placing obstacles -----------------------------------------------------------------------

def pick_cells(b, rng, n, rows=range(1, 8), cond=None, sym=True):
    """n cells (about: pairs of mirrored cells) among free cells of the given rows."""
    cond = cond or b.free
    left = [Board.at(x, y) for y in rows for x in range(0, 4) if cond(Board.at(x, y)) and cond(Board.at(8 - x, y))]
    mid = [Board.at(4, y) for y in rows if cond(Board.at(4, y))]
    rng.shuffle(left)
    rng.shuffle(mid)
    out = []
    while len(out) < n and (left or mid):
        if sym and left and (n - len(out) >= 2 or not mid):
            i = left.pop()
            out += [i, Board.at(8 - i % 9, i // 9)]
        elif mid:
            out.append(mid.pop())
        else:
            break
    return out[:max(n, 0)] if not sym else out


def pick_blocks2(b, rng, n, rows=range(1, 7)):
    """Top-left cells of n free 2x2 areas, mirrored."""
    out = []
    cand = [Board.at(x, y) for y in rows for x in range(0, 8)]
    rng.shuffle(cand)
    used = set()
    for i in cand:
        if len(out) >= n:
            break
        x, y = i % 9, i // 9
        mx = 7 - x
        cells = [Board.at(x + dx, y + dy) for dx in (0, 1) for dy in (0, 1)]
        mcells = [Board.at(mx + dx, y + dy) for dx in (0, 1) for dy in (0, 1)]
        group = set(cells) | set(mcells)
        if any(not b.free(c) or c in used for c in group):
            continue
        if mx == x or abs(mx - x) >= 2:
            out.append(i)
            used |= group
            if mx != x and len(out) < n:
                out.append(Board.at(mx, y))
    return out


class Plan:
    """What a stage holds besides its board: goals, spawn settings and flags."""

    def __init__(self):
        self.goals = []
        self.fields = {}

    def add_goal(self, kind, count=0, type_="OrderN"):
        for g in self.goals:
            if g["kind"] == kind and g["type"] == type_:
                g["count"] += count
                return
        self.goals.append(goal(kind, count, type_))


def place(feature, b, plan, rng, amount):
    """Puts one obstacle set on the board; amount 1 (a few) to 3 (many)."""
    n = {1: 4, 2: 6, 3: 10}[amount]
    if feature == "ice":
        d = 1 if amount < 3 else 2
        for i in pick_cells(b, rng, n + 2):
            b.add(i, layer("Ice_Cage", rng.choice([1, d])))
        plan.add_goal("IceCage")
    elif feature == "lolly":
        for i in pick_cells(b, rng, n):
            b.add(i, layer("Lolly_Cage", 1 if amount < 3 else 2))
        plan.add_goal("LollyCage")
    elif feature == "bread":
        for i in pick_cells(b, rng, n, rows=range(2, 8)):
            b.block(i, "Bread_Block", rng.randint(1, amount))
        plan.add_goal("Bread")
    elif feature == "wafer":
        rows = range(3, 3 + amount + 1)
        for y in rows:
            for x in range(1, 8):
                i = Board.at(x, y)
                if b.free(i):
                    b.add(i, layer("Wafer_floor", 1 if amount < 3 or (x + y) % 2 else 2))
        plan.add_goal("Wafer", 0, "Wafer")
    elif feature == "jam":
        for i in pick_cells(b, rng, 3 if amount < 3 else 4, rows=range(2, 7)):
            b.add(i, layer("Jam", 1))
        plan.add_goal("Jam", 0, "Jam")
    elif feature == "cracker":
        colours = plan.fields.get("_colours", 5)
        for i in pick_cells(b, rng, n, rows=range(2, 8)):
            b.block(i, "Cracker", rng.randint(1, colours))
        plan.add_goal("Cracker")
    elif feature == "donut":
        cells = pick_cells(b, rng, n, rows=range(1, 6))
        for i in cells:
            b.items[i], b.colors[i] = "Donut", "None"
        plan.add_goal("Donut", len(cells))
    elif feature == "spiral":
        cells = pick_cells(b, rng, 4, rows=range(1, 6))
        for i in cells:
            b.items[i], b.colors[i] = "Spiral", "None"
        b.spawn["Spiral"] = [True] * 9
        plan.fields.update(Spiral_MinExist=1, Spiral_MaxExist=2 + amount // 2, Spiral_Interval=2, Spiral_SpawnCnt=1)
        plan.add_goal("Spiral", len(cells) + 2 * amount)
    elif feature == "timebomb":
        cells = pick_cells(b, rng, 1 + amount, rows=range(1, 7))
        for i in cells:
            b.items[i], b.colors[i] = "TimeBomb", "Rnd"
        plan.fields.setdefault("TimeBomb_FirstCount", 26 - 2 * amount)
        plan.add_goal("TimeBomb", 0, "OrderS")
    elif feature == "mystery":
        for i in pick_cells(b, rng, n, rows=range(1, 8)):
            b.items[i], b.colors[i] = "Mystery", "Rnd"
        b.spawn["Mystery"] = [True] * 9
        plan.fields.update(Mystery_MinExist=1, Mystery_MaxExist=3, Mystery_Interval=3, Mystery_SpawnCnt=1,
                           Mystery_SettingType=rng.choice(["Mystery_Basic", "Mystery_Easy", "Mystery_Normal"]))
        plan.add_goal(rng.choice(COLOUR_GOALS[:plan.fields.get("_colours", 5)]), 14 + 4 * amount)
    elif feature == "chameleon":
        for i in pick_cells(b, rng, n, rows=range(1, 8)):
            b.items[i], b.colors[i] = "Chameleon", "Rnd"
        b.spawn["Chameleon"] = [True] * 9
        plan.fields.update(Chameleon_MinExist=2, Chameleon_MaxExist=4, Chameleon_Interval=2, Chameleon_SpawnCnt=1)
        plan.add_goal(rng.choice(COLOUR_GOALS[:plan.fields.get("_colours", 5)]), 14 + 4 * amount)
    elif feature == "bottle":
        for i in pick_cells(b, rng, 2 + amount, rows=range(2, 8)):
            b.add(i, layer("Bottle_Cage", 1))
        for i in pick_cells(b, rng, 2, rows=range(0, 3)):
            b.items[i], b.colors[i] = "Key", "Rnd"
        if not plan.fields.get("_key_creator"):
            b.spawn["Key"] = [True] * 9
        plan.fields.update(Key_MinExist=1, Key_MaxExist=2, Key_Interval=2, Key_SpawnCnt=1)
        plan.add_goal("Bottle")
    elif feature == "bear":
        cells = pick_cells(b, rng, 2 + amount, rows=range(5, 8))
        for i in cells:
            b.items[i], b.colors[i] = "JellyBear", "Rnd"
        plan.add_goal("Bear", len(cells), "Bear")
    elif feature == "icecream":
        cells = pick_cells(b, rng, 1 + amount, rows=range(3, 7))
        for i in cells:
            b.block(i, "IceCream_Block", 1)
        plan.fields.setdefault("IceCream_Interval", 3)
        plan.add_goal("IceCream", 0, "IceCream")
    elif feature == "stree":
        for i in pick_cells(b, rng, 2 + amount, rows=range(2, 7)):
            b.block(i, "S_Tree", rng.randint(1, 2))
        plan.fields["S_Tree_SettingType"] = rng.choice(["Basic", "Easy", "Normal"])
        plan.add_goal("S_Tree")
    elif feature == "ring":
        colours = plan.fields.get("_colours", 5)
        picked = set()
        for i in pick_cells(b, rng, 2 + amount, rows=range(2, 7)):
            c = rng.randint(1, colours)
            picked.add(c)
            b.block(i, "Ring", c)
        for c in sorted(picked)[:2]:
            plan.add_goal(COLOUR_GOALS[c - 1], 12 + 4 * amount)
    elif feature == "magic":
        for i in pick_cells(b, rng, n, rows=range(2, 8)):
            b.add(i, layer("MagicColor", 1))
        plan.add_goal(rng.choice(COLOUR_GOALS[:plan.fields.get("_colours", 5)]), 16 + 4 * amount)
    elif feature == "jewel":
        for i in pick_blocks2(b, rng, 1 if amount < 3 else 2, rows=range(2, 6)):
            for k, t in enumerate(["JewelTree_A", "JewelTree_B", "JewelTree_C", "JewelTree_D"]):
                j = i + (k % 2) + 9 * (k // 2)
                b.block(j, t, 1 if t == "JewelTree_A" else 0)
        plan.add_goal(rng.choice(COLOUR_GOALS[:plan.fields.get("_colours", 5)]), 16 + 4 * amount)
    elif feature == "cake":
        for i in pick_blocks2(b, rng, 1, rows=range(2, 6)):
            for k, t in enumerate(["Cake_A", "Cake_B", "Cake_C", "Cake_D"]):
                b.block(i + (k % 2) + 9 * (k // 2), t, 3)
        plan.add_goal(rng.choice(COLOUR_GOALS[:plan.fields.get("_colours", 5)]), 16 + 4 * amount)
    elif feature == "stele":
        for i in pick_blocks2(b, rng, 1 if amount < 3 else 2, rows=range(2, 7)):
            cells = [i, i + 1, i + 9, i + 10]
            for c in cells:
                ls = [layer("Stele", 3, i if c != i else c)]
                ls.append(layer("Stele_Hide", 1 if amount < 2 else 2))
                b.layers[c] = ls
        # The game adds the stele goal by itself.
    elif feature == "belt":
        rows = [r for r in range(2, 7) if all(b.free(Board.at(x, r)) for x in range(9))]
        if rows:
            y = rng.choice(rows)
            right = rng.random() < 0.5
            start = Board.at(0 if right else 8, y)
            for x in range(9):
                i = Board.at(x, y)
                pos = x if right else 8 - x
                role = "Start" if pos == 0 else "End" if pos == 8 else "Mid"
                d_in, d_out = ("Left", "Right") if right else ("Right", "Left")
                b.add(i, belt(role, d_in, d_out, start))
                b.reserved.add(i)
        plan.add_goal(rng.choice(COLOUR_GOALS[:plan.fields.get("_colours", 5)]), 14 + 4 * amount)
    elif feature == "food":
        plan.fields.update(food_MaxExist=2, food_Interval=1, food_SpawnCnt=1)
        b.spawn["food"] = [True] * 9
        bottom_exits(b)
        plan.add_goal(rng.choice(FOOD_KINDS[:plan.fields.get("_foods", 1)]), 2 + amount, "Food")
    elif feature == "colour":
        colours = plan.fields.get("_colours", 5)
        for c in rng.sample(COLOUR_GOALS[:colours], min(amount, 2)):
            plan.add_goal(c, 14 + 5 * amount)
    elif feature == "special":
        kind, count, pieces = rng.choice(SPECIAL_GOALS)
        if pieces:
            pairs = [i for i in pick_cells(b, rng, 8, rows=range(2, 7), sym=False)
                     if i % 9 < 8 and b.free(i + 1)]
            if not pairs:
                kind, count, pieces = SPECIAL_GOALS[0]
            else:
                i = pairs[0]
                colour = COLOURS[rng.randrange(plan.fields.get("_colours", 5))]
                for j, piece in ((i, pieces[0]), (i + 1, pieces[1])):
                    if piece is None:
                        continue
                    b.items[j] = piece
                    b.colors[j] = "None" if piece == "Rainbow" else colour
                    b.reserved.add(j)
        plan.add_goal(kind, count, "OrderS")
    # ---- the things that arrive from stage 71 on
    elif feature == "icecream_creator":
        for i in pick_cells(b, rng, 2, rows=range(3, 7)):
            b.block(i, "IceCream_Creator", 0)
        for i in pick_cells(b, rng, amount - 1, rows=range(3, 7)):
            b.block(i, "IceCream_Block", 1)
        plan.fields.update(IceCream_Interval=3, IceCreamCreator_Interval=5 - (amount > 2))
        plan.add_goal("IceCream", 0, "IceCream")
    elif feature == "bear_start":
        for i in pick_cells(b, rng, 2 if amount < 3 else 4, rows=range(7, 9)):
            b.add(i, layer("JellyBearStart", 0))
            b.reserved.add(i)
        plan.fields.update(Bear_MaxExist=2 + (amount > 1), Bear_Interval=2, Bear_SpawnCnt=1)
        plan.add_goal("Bear", 3 + amount, "Bear")
    elif feature == "key_creator":
        top_creators(b, rng, "Creator_Key", 2)
        plan.fields["_key_creator"] = True
        for i in pick_cells(b, rng, 2 + amount, rows=range(3, 8)):
            b.add(i, layer("Bottle_Cage", 1))
        plan.fields.update(Key_MinExist=1, Key_MaxExist=2, Key_Interval=2, Key_SpawnCnt=1)
        plan.add_goal("Bottle")
    elif feature == "bomb_creator":
        top_creators(b, rng, "Creator_TimeBomb", 2)
        plan.fields.update(TimeBomb_MinExist=1, TimeBomb_MaxExist=1, TimeBomb_Interval=4, TimeBomb_SpawnCnt=1)
        plan.fields.setdefault("TimeBomb_FirstCount", 18 - amount)
        plan.add_goal("TimeBomb", 1 + amount, "OrderS")
    elif feature == "food_creator":
        top_creators(b, rng, "Creator_Food", 2)
        bottom_exits(b)
        plan.fields.update(food_MaxExist=2, food_Interval=1, food_SpawnCnt=1)
        plan.add_goal(rng.choice(FOOD_KINDS[:max(2, plan.fields.get("_foods", 2))]), 1 + amount, "Food")
    elif feature == "zivavuva":
        cells = pick_cells(b, rng, 1 if amount < 3 else 2, rows=range(3, 6), sym=False)
        colours = plan.fields.get("_colours", 5)
        for i in cells:
            b.items[i], b.colors[i] = "ZivavUva", COLOURS[rng.randrange(colours)]
        for c in rng.sample(COLOUR_GOALS[:colours], 2):
            plan.add_goal(c, 16 + 5 * amount)
    elif feature == "spawner":
        ys = [2, 3] if amount < 3 else [2, 4]
        for y in ys[:1 + (amount > 1)]:
            for x in (1, 7) if y == ys[0] else (4,):
                i = Board.at(x, y)
                if b.free(i):
                    b.block(i, "Creator_Empty", 0)
        plan.add_goal(rng.choice(COLOUR_GOALS[:plan.fields.get("_colours", 5)]), 18 + 5 * amount)
    else:
        raise KeyError(feature)


FOOD_KINDS = ["StrawberryCake", "ChocolatePiece", "MintCake", "Parfait", "WhiteCake", "Hamburger"]
# Special-piece goals: the kind and count, and for a combination the two pieces the board starts
# with side by side (the bot, like a new player, seldom builds a combination by chance).
SPECIAL_GOALS = [("Line", 2, ("Line_X", "Line_Y")), ("Bomb", 1, ("Bomb", None)), ("Cross", 1, ("Line_C", None)),
                 ("Line_Line", 1, ("Line_X", "Line_Y")),
                 ("Bomb_Line", 1, ("Bomb", "Line_X")), ("Bomb_Bomb", 1, ("Bomb", "Bomb")),
                 ("Rainbow_Line", 1, ("Rainbow", "Line_Y"))]


def top_creators(b, rng, kind, n):
    """Dispensers on the top row over two columns (mirrored), or in the first free cells."""
    xs = rng.choice([(2, 6), (1, 7), (3, 5)])
    for x in xs[:n]:
        for y in range(0, 9):
            i = Board.at(x, y)
            if b.layers[i] is None:
                continue
            if b.free(i):
                b.block(i, kind, 0)
                b.reserved.add(i)
            break


def bottom_exits(b):
    """Food exits on the lowest cell of every column."""
    for x in range(9):
        for y in range(8, -1, -1):
            i = Board.at(x, y)
            if b.layers[i] is not None and b.items[i] == "Normal" and i not in b.reserved:
                if not any(l["paneltype"] == "FoodArrive" for l in b.layers[i]):
                    b.add(i, layer("FoodArrive", 0))
                    b.reserved.add(i)
                break
            if b.layers[i] is not None:
                break


# ---- the stage list ----------------------------------------------------------------------------

OLD_FEATURES = ["ice", "bread", "lolly", "cracker", "donut", "spiral", "timebomb", "mystery", "chameleon",
                "bottle", "bear", "icecream", "jam", "wafer", "jewel", "stree", "ring", "magic", "stele",
                "belt", "cake", "colour", "special", "food"]
# Chapters that bring something new: (first stage, the new thing, the shapes it is shown on).
NEW = [
    (71, "warp", WARP_SHAPES),
    (81, "gravity", GRAVITY_SHAPES),
    (91, "icecream_creator", None),
    (101, "bear_start", None),
    (111, "key_creator", None),
    (121, "bomb_creator", None),
    (131, "food_creator", None),
    (141, "zivavuva", None),
    (151, "spawner", None),
]
# Things that cannot share a board: what each rules out.
CLASH = {
    "food": {"food_creator", "bear_start", "belt", "jam", "wafer", "bear", "spawner"},
    "food_creator": {"food", "bear_start", "belt", "jam", "wafer", "bear", "spawner"},
    "bear": {"bear_start", "food", "food_creator"},
    "bear_start": {"bear", "food", "food_creator"},
    "jam": {"wafer", "icecream", "icecream_creator", "food", "food_creator"},
    "wafer": {"jam", "food", "food_creator"},
    "icecream": {"jam", "icecream_creator"},
    "icecream_creator": {"jam", "icecream"},
    "timebomb": {"bomb_creator"},
    "bomb_creator": {"timebomb"},
    "bottle": {"key_creator"},
    "key_creator": {"bottle"},
    "belt": {"food", "food_creator"},
    "zivavuva": {"jam", "wafer"},
    "spawner": {"food", "food_creator"},
}
# Dispensers drop their pieces downward and bears climb upward: neither suits a board whose
# pieces come in from another side.
NOT_ON_GRAVITY = {"key_creator", "bomb_creator", "food_creator", "food", "bear", "bear_start", "belt"}
SMALL_ONLY = {"food", "food_creator", "jam"}
# Shapes where every column runs from the top to the bottom without a block.
OPEN_SHAPES = ["full", "corners", "narrow", "cross", "diamond"]
# The parts of a warp board are narrow and fed slowly: nothing that spreads or needs 2 x 2 room.
NOT_ON_WARPS = {"icecream", "icecream_creator", "jam", "food", "food_creator", "bear", "bear_start", "belt", "cake",
                "jewel", "stele", "spawner"}
# Goals that take the whole of a small board share it with one other obstacle set at most.
CROWDING = {"food", "food_creator", "jam", "bear", "bear_start"}
# Goal groups whose pieces must be able to reach the bottom row (food) need a plain shape.
NEEDS_OPEN_BOTTOM = {"food", "food_creator", "bear", "bear_start"}


def chapter_of(n):
    return (n - 1) // 10


def unlocked(n):
    out = list(OLD_FEATURES)
    for first, feat, _ in NEW:
        if n >= first and feat not in ("warp", "gravity"):
            out.append(feat)
    return out


def design(n):
    """The recipe of stage n: shape, obstacle sets with amounts, colours."""
    rng = random.Random(n * 7919 + 17)
    pos = (n - 1) % 10  # 0: the chapter's first (easy) stage, 9: its hard one
    new = [(f, feat, shapes) for f, feat, shapes in NEW if f <= n < f + 10]
    colours = 5
    if pos == 0:
        colours = 4 if n < 200 else 5
    elif pos == 9 and 100 < n < 150:
        colours = 6 if rng.random() < 0.5 else 5
    shape = None
    features = []
    if new:
        first, feat, shapes = new[0]
        if feat == "warp":
            shape = shapes[0] if n == first else shapes[(n - first) % len(shapes)]
        elif feat == "gravity":
            shape = shapes[0] if n == first else shapes[(n - first) % len(shapes)]
        else:
            features.append((feat, 1 if n == first else 2 if pos < 9 else 3))
            if feat == "food_creator":
                shape = "low" if n == first else SMALL_SHAPES[(n - first) % 3]
        if n == first:
            if feat in ("warp", "gravity"):
                features.append(("colour", 1))
            return dict(shape=shape or "full", features=features, colours=4, intro=feat)
    pool = unlocked(n)
    # Warps and drop arrows return as shapes now and then once they have been met.
    if shape is None:
        r = rng.random()
        if n >= 91 and r < 0.12:
            shape = rng.choice(WARP_SHAPES[:3])
        elif n >= 91 and r < 0.24:
            shape = rng.choice(GRAVITY_SHAPES)
        elif pos == 0:
            shape = rng.choice(EASY_SHAPES)
        else:
            shape = rng.choice([k for k in SHAPES if k not in HARD_SHAPES])
    names = {x for x, _ in features}
    if (shape in GRAVITY_SHAPES and names & NOT_ON_GRAVITY) or (shape in WARP_SHAPES and names & NOT_ON_WARPS) or (
            names & NEEDS_OPEN_BOTTOM and shape not in OPEN_SHAPES + SMALL_SHAPES):
        shape = rng.choice(EASY_SHAPES)
    count = 1 if pos == 0 else 2 if pos < 7 or n < 120 else 3
    if pos == 9:
        count = 2 if n < 150 else 3
    if features:
        count -= 1
    tries = 0
    while count > 0 and tries < 50:
        tries += 1
        f = rng.choice(pool)
        names = [x for x, _ in features]
        if len(features) >= 2 and (CROWDING & (set(names) | {f})):
            break
        if f in names or any(f in CLASH.get(x, ()) for x in names):
            continue
        if f in NEEDS_OPEN_BOTTOM and shape not in OPEN_SHAPES + SMALL_SHAPES:
            continue
        if f in NOT_ON_WARPS and shape in WARP_SHAPES:
            continue
        if f in SMALL_ONLY and shape not in SMALL_SHAPES:
            if features or shape in WARP_SHAPES or shape in GRAVITY_SHAPES:
                continue
            shape = rng.choice(SMALL_SHAPES)
        if f in NOT_ON_GRAVITY and shape in GRAVITY_SHAPES:
            continue
        if f == "belt" and shape not in ("full", "corners", "narrow", "pillars", "twin"):
            continue
        amount = 1 if pos == 0 else 2 if pos < 9 or len(features) >= 2 else 3
        features.append((f, amount))
        count -= 1
    return dict(shape=shape, features=features, colours=colours, intro=None)


def estimate_moves(recipe):
    moves = 18
    for f, amount in recipe["features"]:
        moves += {1: 3, 2: 5, 3: 8}[amount]
    if recipe["colours"] >= 6:
        moves += 4
    return min(moves, 40)


def build(n, tuning):
    r = design(n)
    b = board_for(r["shape"])
    plan = Plan()
    plan.fields["_colours"] = r["colours"]
    plan.fields["_foods"] = 1 + min(5, max(0, (n - 131) // 20)) if n >= 131 else 1
    plan.fields["_specials"] = len(SPECIAL_GOALS)
    rng = random.Random(n * 104729 + 3)
    for f, amount in r["features"]:
        place(f, b, plan, rng, amount)
    if not plan.goals and not any(f == "stele" for f, _ in r["features"]):
        place("colour", b, plan, rng, 1)
    fields = {k: v for k, v in plan.fields.items() if not k.startswith("_")}
    t = tuning.get(str(n), {})
    moves = t.get("moves", estimate_moves(r))
    stars = t.get("stars", [2000 + 40 * n, 5000 + 80 * n, 9000 + 120 * n])
    return write_stage(b, plan.goals, r["colours"], moves, stars, fields), r


def write_stage(b, goals, colours, moves, stars, fields):
    s = base()
    s["panels"] = []
    for i in range(81):
        if b.layers[i] is None:
            s["panels"].append({"listinfo": [layer("Default_Empty", 0)]})
        else:
            s["panels"].append({"listinfo": [copy.deepcopy(FLOOR)] + copy.deepcopy(b.layers[i])})
    s["items"] = list(b.items)
    s["colors"] = list(b.colors)
    s["appearColor"] = [k < colours for k in range(6)]
    for k in SPAWN_KINDS:
        s[k + "SpawnLine"] = list(b.spawn[k])
    s["missionInfo"] = goals
    s["limit_Move"] = int(moves)
    s["scoreStar1"], s["scoreStar2"], s["scoreStar3"] = (int(v) for v in stars)
    types = {g["type"] for g in goals}
    flags = {"OrderN": "isOrderNMission", "OrderS": "isOrderSMission", "Wafer": "isWaferMission",
             "Food": "isFoodMission", "Bear": "isBearMission", "IceCream": "isIceCreamMission",
             "Jam": "isJamMission"}
    for t, key in flags.items():
        s[key] = t in types
    s["missionType"] = goals[0]["type"] if goals else "OrderN"
    s.update(fields)
    if b.drops is not None:
        s["isUseGravity"] = True
        s["DropDirs"] = [list(d) for d in b.drops]
        # The per-row spawn lines come right after the per-column ones in the file.
        ordered = {}
        for key, value in s.items():
            ordered[key] = value
            if key == "KeySpawnLine":
                for k in SPAWN_KINDS:
                    ordered[k + "SpawnLineY"] = [True] * 9
        s = ordered
    return s


def text_of(s):
    return json.dumps(s, indent="\t", ensure_ascii=False)


def main(argv):
    lo, hi = FIRST, LAST
    if len(argv) >= 2:
        lo, hi = int(argv[0]), int(argv[1])
    tuning = {}
    if os.path.exists(TUNING):
        with open(TUNING, encoding="utf-8") as f:
            tuning = json.load(f)
    for n in range(lo, hi + 1):
        s, _ = build(n, tuning)
        with open(os.path.join(OUT, "%d.txt" % n), "w", encoding="utf-8-sig", newline="\n") as f:
            f.write(text_of(s))
    print("wrote stages", lo, "to", hi)


if __name__ == "__main__":
    main(sys.argv[1:])
