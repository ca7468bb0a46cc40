#!/usr/bin/env python3
"""Writes the goal icons of the in-play screen from the board's own pictures.

Each goal kind has an icon by name (the goal slots, the flying goal pieces and the mission
window use them). Most are the piece or panel the goal asks for, drawn into a 72 x 72 icon;
the combination goals show their two special pieces overlapping. Run it after redrawing a
source picture and keep its output with the other sprites: the build does not run it.
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
SPRITES = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "sprites"))
SIZE = 72

SINGLE = {
    "panel_bread_01": "panel_bread_block_1",
    "panel_lolly_cage_01": "panel_lolly_cage_1",
    "panel_ice_cage_01": "panel_ice_cage_1",
    "panel_cracker_rnd": "panel_cracker",
    "panel_bottle_01": "panel_bottle_cage",
    "panel_s_tree_01": "panel_s_tree",
    "panel_wafer_01": "panel_wafer_floor_1",
    "panel_icecream_01": "panel_icecream_block",
    "panel_Stele": "panel_stele",
    "Mission_L": "piece_red_line_x",
    "Mission_C": "piece_blue_line_c",
    "Mission_B": "piece_green_bomb",
    "Mission_R": "item_rainbow",
    "Mission_TimeBomb": "item_timebomb",
    "Mission_Bear": "item_jellybear",
}
for n in range(1, 7):
    SINGLE["Food_0%d" % n] = "item_misson_food%d" % n
# One stele picture per shape (2x1, 1x2, 2x2, 3x2, 2x3).
for n in range(1, 6):
    SINGLE["panel_Stele_0%d" % n] = "panel_stele"

PAIRS = {
    "Mission_LL": ("piece_red_line_x", "piece_yellow_line_y"),
    "Mission_LC": ("piece_red_line_x", "piece_blue_line_c"),
    "Mission_CC": ("piece_blue_line_c", "piece_purple_line_c"),
    "Mission_BL": ("piece_green_bomb", "piece_red_line_x"),
    "Mission_BC": ("piece_green_bomb", "piece_blue_line_c"),
    "Mission_BB": ("piece_green_bomb", "piece_orange_bomb"),
    "Mission_LR": ("piece_red_line_x", "item_rainbow"),
    "Mission_CR": ("piece_blue_line_c", "item_rainbow"),
    "Mission_BR": ("piece_green_bomb", "item_rainbow"),
    "Mission_RR": ("item_rainbow", "item_rainbow"),
}


def load(name):
    with open(os.path.join(SPRITES, name + ".svg"), encoding="utf-8") as f:
        text = f.read()
    m = re.search(r'viewBox="([\d.\s-]+)"', text)
    vb = [float(v) for v in m.group(1).split()]
    body = text[text.index(">", text.index("<svg")) + 1: text.rindex("</svg>")]
    return vb, body


def placed(name, x, y, box, prefix):
    vb, body = load(name)
    # Keep gradient ids apart when one picture is drawn twice.
    body = re.sub(r'id="([^"]+)"', lambda m: 'id="%s%s"' % (prefix, m.group(1)), body)
    body = re.sub(r"url\(#([^)]+)\)", lambda m: "url(#%s%s)" % (prefix, m.group(1)), body)
    s = box / max(vb[2], vb[3])
    dx = x + (box - vb[2] * s) / 2 - vb[0] * s
    dy = y + (box - vb[3] * s) / 2 - vb[1] * s
    return '  <g transform="translate(%.2f %.2f) scale(%.4f)">%s</g>\n' % (dx, dy, s, body)


def write(name, comment, parts):
    out = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
           "  <!-- %s (written by tools/art/make_goal_icons.py) -->\n%s</svg>\n"
           % (SIZE, SIZE, SIZE, SIZE, comment, "".join(parts)))
    with open(os.path.join(SPRITES, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(out)


for name, src in sorted(SINGLE.items()):
    write(name, "goal icon: " + src, [placed(src, 0, 0, SIZE, "a_")])
for name, (a, b) in sorted(PAIRS.items()):
    write(name, "goal icon: %s with %s" % (a, b), [placed(a, 0, 0, 50, "a_"), placed(b, 22, 22, 50, "b_")])
