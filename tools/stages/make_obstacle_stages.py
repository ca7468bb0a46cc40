#!/usr/bin/env python3
"""Writes the obstacle stages 41-70 into assets/stages/A/ in the level editor's source form.

Each stage is a picture of nine rows of nine characters and a legend; every character stands for
the layers, the piece and its colour of one cell. Run from the repository root:

    python3 tools/stages/make_obstacle_stages.py

then check them with the bot (`crumbfall --headless --bot --stage-file assets/stages/A/<n>.txt
--seed S`) and keep the output with the other stage files.
"""
import copy
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "stages", "A")

FLOOR = {"paneltype": "Default_Full", "defence": -1, "value": 0}


def layer(kind, defence=1, value=0, add=None):
    d = {"paneltype": kind, "defence": defence, "value": value}
    if add is not None:
        d["addData"] = add
    return d


def belt(role, din, dout, start):
    return layer("ConveyerBelt", 0, 0,
                 json.dumps({"Type": role, "Dir_In": din, "Dir_Out": dout, "WaropIndex": start},
                            separators=(",", ":")))


# Legend entries: (layers over the floor, piece, colour); None layers = a hole.
NORMAL = ([], "Normal", "Rnd")
HOLE = (None, "None", "None")
BLOCK = ([layer("Fixed_Block")], "None", "None")

BASE_LEGEND = {".": NORMAL, " ": HOLE, "#": BLOCK}


def base():
    line = [False] * 9
    return {
        "DropDirs": [], "isUseGravity": False, "panels": [], "items": [], "colors": [], "focus": [],
        "defaultSpawnLine": [True] * 9, "foodSpawnLine": list(line), "SpiralSpawnLine": list(line),
        "DonutSpawnLine": list(line), "TimeBombSpawnLine": list(line), "MysterySpawnLine": list(line),
        "ChameleonSpawnLine": list(line), "KeySpawnLine": list(line),
        "appearColor": [True, True, True, True, True, False],
        "scoreStar1": 3000, "scoreStar2": 6000, "scoreStar3": 9000, "limit_Move": 25,
        "missionType": "OrderN", "isOrderNMission": True, "isOrderSMission": False, "isWaferMission": False,
        "isFoodMission": False, "isBearMission": False, "isIceCreamMission": False, "isJamMission": False,
        "missionInfo": [],
        "food_MaxExist": 0, "food_Interval": 0, "food_SpawnCnt": 0,
        "Spiral_MinExist": 0, "Spiral_MaxExist": 0, "Spiral_Interval": 0, "Spiral_SpawnCnt": 0,
        "Donut_MinExist": 0, "Donut_MaxExist": 0, "Donut_Interval": 0, "Donut_SpawnCnt": 0,
        "TimeBomb_MinExist": 0, "TimeBomb_MaxExist": 0, "TimeBomb_Interval": 0, "TimeBomb_SpawnCnt": 0,
        "TimeBomb_FirstCount": 15, "Bear_MaxExist": 0, "Bear_Interval": 0, "Bear_SpawnCnt": 0,
        "IceCream_Interval": 0, "IceCreamCreator_Interval": 0, "Mystery_SettingType": "Mystery_Basic",
        "Mystery_MinExist": 0, "Mystery_MaxExist": 0, "Mystery_Interval": 0, "Mystery_SpawnCnt": 0,
        "Chameleon_MinExist": 0, "Chameleon_MaxExist": 0, "Chameleon_Interval": 0, "Chameleon_SpawnCnt": 0,
        "Key_MinExist": 0, "Key_MaxExist": 0, "Key_Interval": 0, "Key_SpawnCnt": 0,
        "S_Tree_SettingType": "Basic", "JewelTreeItem": ["Line_X", "Line_Y", "Bomb", "Line_C"],
        "JewelTreeItemColor": ["Rnd", "Rnd", "Rnd", "Rnd"], "difficultyType": "Normal",
    }


def goal(kind, count=0, type_="OrderN"):
    return {"type": type_, "kind": kind, "count": count}


def stage(rows, legend, goals, moves, stars, **fields):
    assert len(rows) == 9 and all(len(r) == 9 for r in rows), rows
    s = base()
    full = dict(BASE_LEGEND)
    full.update(legend)
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            layers, item, colour = full[ch]
            cell = x + 9 * y
            if layers is None:
                s["panels"].append({"listinfo": [layer("Default_Empty", 0)]})
            else:
                ls = [copy.deepcopy(FLOOR)]
                for l in layers:
                    l = copy.deepcopy(l)
                    if l["paneltype"] == "Stele" and l["value"] == "anchor":
                        l["value"] = cell
                    ls.append(l)
                s["panels"].append({"listinfo": ls})
            s["items"].append(item)
            s["colors"].append(colour)
    s["missionInfo"] = goals
    s["limit_Move"] = moves
    s["scoreStar1"], s["scoreStar2"], s["scoreStar3"] = stars
    s.update(fields)
    return s


def stele_anchor(shape, covers=1):
    return ([layer("Stele", shape, "anchor"), layer("Stele_Hide", covers)], "Normal", "Rnd")


def stele_part(anchor_cell, shape, covers=1):
    ls = [layer("Stele", shape, anchor_cell)]
    if covers:
        ls.append(layer("Stele_Hide", covers))
    return (ls, "Normal", "Rnd")


STAGES = {}

# 41: ice cages, one layer: the piece inside still matches but cannot be moved.
STAGES[41] = stage([
    ".........",
    ".........",
    ".........",
    "...i.i...",
    ".........",
    "...i.i...",
    ".........",
    ".........",
    ".........",
], {"i": ([layer("Ice_Cage", 1)], "Normal", "Rnd")}, [goal("IceCage")], 22, (2000, 4000, 6000))

# 42: ice cages of two layers in a ring.
STAGES[42] = stage([
    ".........",
    ".........",
    ".........",
    "..i.i.i..",
    ".........",
    "..i.i.i..",
    ".........",
    ".........",
    ".........",
], {"i": ([layer("Ice_Cage", 2)], "Normal", "Rnd")}, [goal("IceCage")], 34, (3000, 6000, 9000))

# 43: bread blocks, broken by bursts next to them.
STAGES[43] = stage([
    ".........",
    ".........",
    ".........",
    ".bb...bb.",
    ".bb...bb.",
    ".........",
    ".........",
    ".........",
    ".........",
], {"b": ([layer("Bread_Block", 1)], "None", "None")}, [goal("Bread")], 20, (2000, 4000, 6000))

# 44: bread of three layers in the middle.
STAGES[44] = stage([
    ".........",
    ".........",
    ".........",
    "...121...",
    "...232...",
    "...121...",
    ".........",
    ".........",
    ".........",
], {"1": ([layer("Bread_Block", 1)], "None", "None"), "2": ([layer("Bread_Block", 2)], "None", "None"),
    "3": ([layer("Bread_Block", 3)], "None", "None")}, [goal("Bread")], 32, (4000, 8000, 12000))

# 45: wafer floor under the pieces: clear the pieces above it.
STAGES[45] = stage([
    ".........",
    ".........",
    "..wwwww..",
    "..wwwww..",
    "..wwwww..",
    ".........",
    ".........",
    ".........",
    ".........",
], {"w": ([layer("Wafer_floor", 1)], "Normal", "Rnd")}, [goal("Wafer", 0, "Wafer")], 24, (3000, 6000, 9000),
    missionType="Wafer", isOrderNMission=False, isWaferMission=True)

# 46: lolly cages.
STAGES[46] = stage([
    ".........",
    ".........",
    "..l...l..",
    "...l.l...",
    ".........",
    "...l.l...",
    "..l...l..",
    ".........",
    ".........",
], {"l": ([layer("Lolly_Cage", 1)], "Normal", "Rnd")}, [goal("LollyCage")], 34, (3000, 6000, 9000))

# 47: crackers break only for a burst of their own colour next to them (or a direct hit).
STAGES[47] = stage([
    ".........",
    ".........",
    "..r.y.g..",
    ".........",
    ".........",
    ".........",
    "..g.y.r..",
    ".........",
    ".........",
], {c: ([layer("Cracker", n)], "None", "None") for c, n in (("r", 1), ("y", 2), ("g", 3), ("b", 4))},
    [goal("Cracker")], 30, (2000, 4000, 6000))

# 48: donuts: burst them with bursts beside them.
STAGES[48] = stage([
    ".........",
    ".........",
    "..d...d..",
    ".........",
    "....d....",
    ".........",
    "..d...d..",
    ".........",
    ".........",
], {"d": ([], "Donut", "None")}, [goal("Donut", 5)], 20, (2000, 4000, 6000))

# 49: spirals come in from the top now and then.
STAGES[49] = stage([
    ".........",
    ".........",
    ".........",
    "...s.s...",
    ".........",
    "...s.s...",
    ".........",
    ".........",
    ".........",
], {"s": ([], "Spiral", "None")}, [goal("Spiral", 8)], 25, (2500, 5000, 7500),
    SpiralSpawnLine=[True] * 9, Spiral_MinExist=1, Spiral_MaxExist=3, Spiral_Interval=2, Spiral_SpawnCnt=1)

# 50: time bombs: clear them before their count runs out.
STAGES[50] = stage([
    ".........",
    ".........",
    "..t...t..",
    ".........",
    ".........",
    ".........",
    "..t...t..",
    ".........",
    ".........",
], {"t": ([], "TimeBomb", "Rnd")}, [goal("TimeBomb", 0, "OrderS")], 22, (2000, 4000, 6000),
    missionType="OrderS", isOrderNMission=False, isOrderSMission=True, TimeBomb_FirstCount=18)

# 51: mystery pieces turn into something when burst.
STAGES[51] = stage([
    ".........",
    "..m...m..",
    ".........",
    "....m....",
    ".........",
    "....m....",
    ".........",
    "..m...m..",
    ".........",
], {"m": ([], "Mystery", "Rnd")}, [goal("Red", 18), goal("Green", 18)], 22, (3000, 6000, 9000),
    MysterySpawnLine=[True] * 9, Mystery_MinExist=1, Mystery_MaxExist=3, Mystery_Interval=3, Mystery_SpawnCnt=1)

# 52: chameleons change colour after every move.
STAGES[52] = stage([
    ".........",
    ".........",
    "..c...c..",
    ".........",
    "....c....",
    ".........",
    "..c...c..",
    ".........",
    ".........",
], {"c": ([], "Chameleon", "Rnd")}, [goal("Blue", 20), goal("Yellow", 20)], 22, (3000, 6000, 9000),
    ChameleonSpawnLine=[True] * 9, Chameleon_MinExist=2, Chameleon_MaxExist=4, Chameleon_Interval=2,
    Chameleon_SpawnCnt=1)

# 53: keys open the bottle cages.
STAGES[53] = stage([
    ".........",
    ".k.....k.",
    ".........",
    "...o.o...",
    ".........",
    "...o.o...",
    ".........",
    ".k.....k.",
    ".........",
], {"k": ([], "Key", "Rnd"), "o": ([layer("Bottle_Cage", 1)], "Normal", "Rnd")}, [goal("Bottle")], 25,
    (3000, 6000, 9000), KeySpawnLine=[True] * 9, Key_MinExist=1, Key_MaxExist=3, Key_Interval=2, Key_SpawnCnt=1)

# 54: jelly bears climb one cell each move; match them to collect them.
STAGES[54] = stage([
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    "..j.j.j..",
    ".........",
    ".........",
], {"j": ([], "JellyBear", "Rnd")}, [goal("Bear", 3, "Bear")], 22, (2000, 4000, 6000),
    missionType="Bear", isOrderNMission=False, isBearMission=True)

# 55: food falls to the exits at the bottom.
FOOD_EXIT = ([layer("FoodArrive", 0)], "Normal", "Rnd")
STAGES[55] = stage([
    "         ",
    "         ",
    "         ",
    "         ",
    ".........",
    ".........",
    ".........",
    ".........",
    "eeeeeeeee",
], {"e": FOOD_EXIT}, [goal("StrawberryCake", 3, "Food")], 30, (2000, 4000, 6000),
    missionType="Food", isOrderNMission=False, isFoodMission=True,
    foodSpawnLine=[True] * 9,
    food_MaxExist=2, food_Interval=1, food_SpawnCnt=1)

# 56: ice cream spreads every second move unless some is eaten.
STAGES[56] = stage([
    ".........",
    ".........",
    ".........",
    ".........",
    "...ccc...",
    ".........",
    ".........",
    ".........",
    ".........",
], {"c": ([layer("IceCream_Block", 1)], "None", "None")}, [goal("IceCream", 0, "IceCream")], 25,
    (2500, 5000, 7500), missionType="IceCream", isOrderNMission=False, isIceCreamMission=True, IceCream_Interval=2)

# 57: jam: a match touching jam spreads it over the matched cells.
STAGES[57] = stage([
    "         ",
    "         ",
    "  J...J  ",
    "  .....  ",
    "  .....  ",
    "  .....  ",
    "  ..J..  ",
    "         ",
    "         ",
], {"J": ([layer("Jam", 1)], "Normal", "Rnd")}, [goal("Jam", 0, "Jam")], 30, (3000, 6000, 9000),
    missionType="Jam", isOrderNMission=False, isJamMission=True,
    defaultSpawnLine=[False, False, True, True, True, True, True, False, False])

# 58: jewel trees release four special pieces after four hits.
JT = lambda t: ([layer(t, 1 if t == "JewelTree_A" else 0)], "None", "None")
STAGES[58] = stage([
    ".........",
    ".........",
    ".........",
    "...AB....",
    "...CD....",
    ".........",
    ".........",
    ".........",
    ".........",
], {"A": JT("JewelTree_A"), "B": JT("JewelTree_B"), "C": JT("JewelTree_C"), "D": JT("JewelTree_D")},
    [goal("Purple", 22), goal("Orange", 22)], 22, (3000, 6000, 9000),
    appearColor=[False, True, True, True, True, True])

# 59: trees: the last layer releases a piece.
STAGES[59] = stage([
    ".........",
    ".........",
    "..t...t..",
    ".........",
    "....t....",
    ".........",
    "..t...t..",
    ".........",
    ".........",
], {"t": ([layer("S_Tree", 2)], "None", "None")}, [goal("S_Tree")], 25, (3000, 6000, 9000))

# 60: rings turn a piece of their colour that falls into them into a line piece.
STAGES[60] = stage([
    ".........",
    ".........",
    ".r.....b.",
    ".........",
    "....g....",
    ".........",
    ".y.....p.",
    ".........",
    ".........",
], {"r": ([layer("Ring", 1)], "None", "None"), "y": ([layer("Ring", 2)], "None", "None"),
    "g": ([layer("Ring", 3)], "None", "None"), "b": ([layer("Ring", 4)], "None", "None"),
    "p": ([layer("Ring", 5)], "None", "None")}, [goal("Red", 20), goal("Blue", 20)], 20, (3000, 6000, 9000))

# 61: magic colour squares recolour their piece after every move.
STAGES[61] = stage([
    ".........",
    ".........",
    "..M...M..",
    "...M.M...",
    "....M....",
    "...M.M...",
    "..M...M..",
    ".........",
    ".........",
], {"M": ([layer("MagicColor", 1)], "Normal", "Rnd")}, [goal("Green", 25), goal("Yellow", 25)], 24,
    (3000, 6000, 9000))

# 62: a stele under its covers: uncover all of it to collect it.
STAGES[62] = stage([
    ".........",
    ".........",
    "..AB.....",
    "..CD.....",
    ".....EF..",
    ".....GH..",
    ".........",
    ".........",
    ".........",
], {"A": stele_anchor(3), "B": stele_part(20, 3), "C": stele_part(20, 3), "D": stele_part(20, 3),
    "E": stele_anchor(3), "F": stele_part(41, 3), "G": stele_part(41, 3), "H": stele_part(41, 3)},
    [], 22, (2500, 5000, 7500))

# 63: a conveyor belt carries its pieces along after every move; ice cages ride on it.
BELT = 9 * 4 + 0
BELT_ROW = {str(x): ([belt("Start" if x == 0 else "End" if x == 8 else "Mid", "Left", "Right", BELT)]
                     + ([layer("Ice_Cage", 1)] if x in (2, 5) else []), "Normal", "Rnd") for x in range(9)}
STAGES[63] = stage([
    ".........",
    ".........",
    ".........",
    ".........",
    "012345678",
    ".........",
    ".i.....i.",
    ".........",
    ".........",
], dict(BELT_ROW, i=([layer("Ice_Cage", 1)], "Normal", "Rnd")), [goal("IceCage")], 22, (2000, 4000, 6000))

# 64: a cake explodes on its eighth hit and clears the field ring by ring.
CK = lambda t: ([layer(t, 3)], "None", "None")
STAGES[64] = stage([
    ".........",
    ".........",
    ".b.....b.",
    ".........",
    "...AB....",
    "...CD....",
    ".........",
    ".b.....b.",
    ".........",
], {"A": CK("Cake_A"), "B": CK("Cake_B"), "C": CK("Cake_C"), "D": CK("Cake_D"),
    "b": ([layer("Bread_Block", 2)], "None", "None")}, [goal("Bread")], 25, (3000, 6000, 9000))

# 65: spiral dispensers at the top drop a spiral now and then.
STAGES[65] = stage([
    "..S...S..",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
], {"S": ([layer("Creator_Sprial", 0)], "None", "None")}, [goal("Spiral", 6)], 25, (2500, 5000, 7500),
    Spiral_MinExist=1, Spiral_MaxExist=2, Spiral_Interval=2, Spiral_SpawnCnt=1)

# 66: bread and ice cages together.
STAGES[66] = stage([
    ".........",
    ".........",
    "..b...b..",
    "...i.i...",
    ".........",
    "...i.i...",
    "..b...b..",
    ".........",
    ".........",
], {"b": ([layer("Bread_Block", 1)], "None", "None"), "i": ([layer("Ice_Cage", 1)], "Normal", "Rnd")},
    [goal("Bread"), goal("IceCage")], 30, (4000, 8000, 12000))

# 67: time bombs and chameleons.
STAGES[67] = stage([
    ".........",
    "....t....",
    ".........",
    "...c.c...",
    ".........",
    "...c.c...",
    ".........",
    ".t.....t.",
    ".........",
], {"t": ([], "TimeBomb", "Rnd"), "c": ([], "Chameleon", "Rnd")},
    [goal("TimeBomb", 0, "OrderS")], 26, (3000, 6000, 9000),
    missionType="OrderS", isOrderNMission=False, isOrderSMission=True, TimeBomb_FirstCount=22)

# 68: bread locked under bottle cages: keys first, then the bread.
STAGES[68] = stage([
    ".........",
    ".k.....k.",
    ".........",
    "...B.B...",
    "....b....",
    "...B.B...",
    ".........",
    ".k.....k.",
    ".........",
], {"k": ([], "Key", "Rnd"), "B": ([layer("Bread_Block", 1), layer("Bottle_Cage", 1)], "None", "None"),
    "b": ([layer("Bread_Block", 2)], "None", "None")}, [goal("Bottle"), goal("Bread")], 28, (3500, 7000, 10500),
    KeySpawnLine=[True] * 9, Key_MinExist=1, Key_MaxExist=2, Key_Interval=2, Key_SpawnCnt=1)

# 69: two steles and a wafer floor.
STAGES[69] = stage([
    ".........",
    ".AB......",
    ".........",
    "..wwwww..",
    "..wwwww..",
    "......CD.",
    ".........",
    ".........",
    ".........",
], {"A": stele_anchor(1, 2), "B": stele_part(10, 1, 1), "C": stele_anchor(1, 1), "D": stele_part(51, 1, 2),
    "w": ([layer("Wafer_floor", 1)], "Normal", "Rnd")}, [goal("Wafer", 0, "Wafer")], 32, (3500, 7000, 10500),
    isWaferMission=True)

# 70: everything at once: a cake, a jewel tree, crackers and rings.
STAGES[70] = stage([
    ".........",
    ".r.....b.",
    ".........",
    "..AB.JK..",
    "..CD.LM..",
    ".........",
    ".3..4..5.",
    ".........",
    ".........",
], {"A": CK("Cake_A"), "B": CK("Cake_B"), "C": CK("Cake_C"), "D": CK("Cake_D"),
    "J": JT("JewelTree_A"), "K": JT("JewelTree_B"), "L": JT("JewelTree_C"), "M": JT("JewelTree_D"),
    "r": ([layer("Ring", 1)], "None", "None"), "b": ([layer("Ring", 4)], "None", "None"),
    "3": ([layer("Cracker", 3)], "None", "None"), "4": ([layer("Cracker", 4)], "None", "None"),
    "5": ([layer("Cracker", 5)], "None", "None")}, [goal("Cracker"), goal("Red", 20)], 28, (4000, 8000, 12000))


# Not a stage of the game: one field with every obstacle and goal piece on it, for the screenshot
# test of the board (tests/game/board/fixtures/every_obstacle.txt).
SHOWCASE = stage([
    "S.t.k.m.I",
    "iloOwcbrZ",
    "AB.JK.d.g",
    "CD.LM.s.j",
    "012..T.F.",
    "WX.q.y.a.",
    "YV.#...E.",
    ".n.C.v...",
    "..F..u...",
], {"S": ([layer("Creator_Sprial", 0)], "None", "None"), "t": ([], "TimeBomb", "Rnd"),
    "k": ([], "Key", "Rnd"), "m": ([], "Mystery", "Rnd"), "I": ([layer("IceCream_Creator", 0)], "None", "None"),
    "i": ([layer("Ice_Cage", 2)], "Normal", "Rnd"), "l": ([layer("Lolly_Cage", 2)], "Normal", "Rnd"),
    "o": ([layer("Bottle_Cage", 1)], "Normal", "Rnd"), "O": ([layer("Bread_Block", 3)], "None", "None"),
    "w": ([layer("Wafer_floor", 2)], "Normal", "Rnd"), "c": ([layer("Cracker", 3)], "None", "None"),
    "b": ([layer("IceCream_Block", 1)], "None", "None"), "r": ([layer("Ring", 4)], "None", "None"),
    "Z": ([layer("S_Tree", 2)], "None", "None"),
    "A": CK("Cake_A"), "B": CK("Cake_B"), "C": CK("Cake_C"), "D": CK("Cake_D"),
    "J": JT("JewelTree_A"), "K": JT("JewelTree_B"), "L": JT("JewelTree_C"), "M": JT("JewelTree_D"),
    "d": ([], "Donut", "None"), "g": ([], "Chameleon", "Rnd"), "s": ([], "Spiral", "None"),
    "j": ([], "JellyBear", "Rnd"),
    "0": ([belt("Start", "Left", "Right", 36)], "Normal", "Rnd"), "1": ([belt("Mid", "Left", "Right", 36)], "Normal", "Rnd"),
    "2": ([belt("End", "Left", "Right", 36)], "Normal", "Rnd"),
    "T": ([layer("Jam", 1)], "Normal", "Rnd"), "F": ([], "Misson_Food1", "None"),
    "W": stele_anchor(3), "X": stele_part(45, 3), "Y": stele_part(45, 3), "V": stele_part(45, 3),
    "q": ([layer("MagicColor", 1)], "Normal", "Rnd"), "y": ([layer("Warp_In", 0, 1)], "Normal", "Rnd"),
    "a": ([layer("JellyBearStart", 0)], "Normal", "Rnd"), "E": ([layer("FoodArrive", 0)], "Normal", "Rnd"),
    "n": ([layer("Warp_Out", 0, 1)], "Normal", "Rnd"), "v": ([layer("Jam", 1)], "Normal", "Rnd"),
    "u": ([layer("Jam", 1)], "Normal", "Rnd")},
    [goal("Red", 99)], 30, (1000, 2000, 3000))
SHOWCASE["panels"][7 * 9 + 3] = {"listinfo": [copy.deepcopy(FLOOR), layer("Creator_Key", 0)]}
SHOWCASE["items"][7 * 9 + 3] = "None"
SHOWCASE["colors"][7 * 9 + 3] = "None"


def main():
    fixture = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "game", "board", "fixtures")
    os.makedirs(fixture, exist_ok=True)
    with open(os.path.join(fixture, "every_obstacle.txt"), "w", encoding="utf-8-sig", newline="\n") as f:
        f.write(json.dumps(SHOWCASE, indent="\t", ensure_ascii=False))
    # Move limits and star scores tuned with the bot (tools/stages/tune.py) win over the ones above.
    tuning = {}
    tuning_file = os.path.join(os.path.dirname(__file__), "tuning.json")
    if os.path.exists(tuning_file):
        with open(tuning_file, encoding="utf-8") as f:
            tuning = json.load(f)
    for n, s in sorted(STAGES.items()):
        t = tuning.get(str(n), {})
        if "moves" in t:
            s["limit_Move"] = t["moves"]
        if "stars" in t:
            s["scoreStar1"], s["scoreStar2"], s["scoreStar3"] = t["stars"]
        path = os.path.join(OUT, "%d.txt" % n)
        with open(path, "w", encoding="utf-8-sig", newline="\n") as f:
            f.write(json.dumps(s, indent="\t", ensure_ascii=False))
    print("wrote stages", min(STAGES), "to", max(STAGES))


if __name__ == "__main__":
    main()
