#!/usr/bin/env python3
"""Writes the sprite families that share one drawing, into assets/sprites/.

    python3 tools/art/make_sprites.py

Made here:
  piece_<colour>_line_x|line_y|line_c|bomb|butterfly|chameleon  (a marking over each plain piece)
  panel_creator_*                                               (the dispenser tab with its icons,
                                                                 panel_creator_empty with arrows)
  panel_cracker_<colour>, panel_ring_<colour>                   (the coloured obstacles with
                                                                 their colour's piece outline)
  panel_cake_a..d, panel_jeweltree_a..d                         (quarters of one 2 x 2 drawing,
                                                                 tools/art/cake_2x2.svg and
                                                                 tools/art/jeweltree_2x2.svg)

The plain pieces (piece_<colour>.svg) are drawn by hand and read from the sprite folder, so
redraw a plain piece first and run this again. The build never runs this script: its output is
kept as ordinary .svg files next to the hand-drawn ones.

Drawing rules for the game's SVG loader (nanosvg through SDL2_image): plain shapes, paths,
gradients, opacity and transforms only. Gradient coordinates must be percentages or
gradientUnits="userSpaceOnUse": bare fractions such as x2="1" are misread.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SPRITES = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "sprites"))

COLOURS = ["red", "yellow", "green", "blue", "purple", "orange"]
# The darkest tone of each plain piece: outlines of the markings.
DARK = {
    "red": "#8e0f22",
    "yellow": "#b8660a",
    "green": "#156628",
    "blue": "#0f3484",
    "purple": "#4a1478",
    "orange": "#a03a06",
}
# A light tone of each colour for details inside white markings.
LIGHT = {
    "red": "#ff8a8a",
    "yellow": "#ffd23a",
    "green": "#6fdc5e",
    "blue": "#5fb0ff",
    "purple": "#c07af0",
    "orange": "#ffa24a",
}

HEADER = '<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="{vb}">\n'
NOTE = "  <!-- written by tools/art/make_sprites.py: {what} -->\n"


def write(name, text):
    with open(os.path.join(SPRITES, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(text)


def svg(w, h, what, body, vb=None):
    return HEADER.format(w=w, h=h, vb=vb or f"0 0 {w} {h}") + NOTE.format(what=what) + body + "</svg>\n"


def inner(name, folder=SPRITES):
    """The body of a hand-drawn sprite, without its <svg> element and comments."""
    with open(os.path.join(folder, name + ".svg"), encoding="utf-8") as f:
        text = f.read()
    body = text[text.index(">", text.index("<svg")) + 1 : text.rindex("</svg>")]
    body = re.sub(r"\s*<!--.*?-->", "", body, flags=re.S)
    return body.strip("\n") + "\n"


# ---------------------------------------------------------------------------------------------
# Special-piece markings (70 x 70, centre 35 35)

ARROW = "M3 35 L14 25 L14 30.5 L56 30.5 L56 25 L67 35 L56 45 L56 39.5 L14 39.5 L14 45 Z"


def arrow(colour, angle, scale=1.0):
    t = f"rotate({angle} 35 35)" if angle else ""
    if scale != 1.0:
        t += f" translate(35 35) scale({scale}) translate(-35 -35)"
    t = f' transform="{t.strip()}"' if t else ""
    return (
        f'    <path d="{ARROW}"{t} fill="#ffffff" stroke="{DARK[colour]}"'
        ' stroke-width="2.5" stroke-linejoin="round"/>\n'
    )


def mark_line(colour, angles, scale=1.0):
    out = '  <g opacity="0.95">\n'
    for a in angles:
        out += arrow(colour, a, scale)
    out += f'    <circle cx="35" cy="35" r="5" fill="{LIGHT[colour]}" stroke="#ffffff" stroke-width="2"/>\n'
    return out + "  </g>\n"


def mark_bomb(colour):
    rays = ""
    for i in range(8):
        rays += f'    <path d="M35 14 L35 21" transform="rotate({i * 45} 35 35)"/>\n'
    return (
        f'  <circle cx="35" cy="35" r="13" fill="{DARK[colour]}" opacity="0.45"/>\n'
        f'  <g stroke="#ffffff" stroke-width="4.5" stroke-linecap="round">\n{rays}  </g>\n'
        f'  <circle cx="35" cy="35" r="10" fill="#ffffff" stroke="{DARK[colour]}" stroke-width="2"/>\n'
        f'  <circle cx="35" cy="35" r="5" fill="{LIGHT[colour]}"/>\n'
        '  <circle cx="32" cy="32" r="2" fill="#ffffff"/>\n'
    )


def mark_butterfly(colour):
    """A white butterfly with spread wings: big upper wings, small lower ones, a dark body and
    knobbed feelers, so it reads as a butterfly (not a flower) at play size."""
    d, l = DARK[colour], LIGHT[colour]
    # Drawn on a 70-unit grid, then shrunk round the piece's middle so the wings stay inside the
    # narrowest outline (the star's arms, the drop's tip).
    return (
        '  <g transform="translate(35 38) scale(0.84) translate(-35 -35)">\n'
        f'  <g fill="#ffffff" stroke="{d}" stroke-width="2.4" stroke-linejoin="round">\n'
        '    <path d="M34 32 C29 17 14 11 9 19 C5 27 14 37 34 37 Z"/>\n'
        '    <path d="M36 32 C41 17 56 11 61 19 C65 27 56 37 36 37 Z"/>\n'
        '    <path d="M34 38 C24 38 15 43 17 51 C19 58 30 55 34 43 Z"/>\n'
        '    <path d="M36 38 C46 38 55 43 53 51 C51 58 40 55 36 43 Z"/>\n'
        "  </g>\n"
        f'  <g fill="{l}">\n'
        '    <ellipse cx="20" cy="25" rx="5.5" ry="4.2" transform="rotate(-25 20 25)"/>\n'
        '    <ellipse cx="50" cy="25" rx="5.5" ry="4.2" transform="rotate(25 50 25)"/>\n'
        '    <circle cx="24" cy="48" r="3"/><circle cx="46" cy="48" r="3"/>\n'
        "  </g>\n"
        f'  <path d="M35 29 L35 52" stroke="{d}" stroke-width="5" stroke-linecap="round"/>\n'
        f'  <circle cx="35" cy="27" r="3.6" fill="{d}"/>\n'
        f'  <path d="M34 25 C32 19 29 15 25 13 M36 25 C38 19 41 15 45 13" fill="none" stroke="{d}"'
        ' stroke-width="2" stroke-linecap="round"/>\n'
        f'  <g fill="{d}"><circle cx="25" cy="13" r="2.2"/><circle cx="45" cy="13" r="2.2"/></g>\n'
        "  </g>\n"
    )


def mark_chameleon(colour):
    d = DARK[colour]
    dots = ""
    for (x, y), c in zip([(22, 49), (30, 53), (40, 53), (48, 49)], ["#ff5a6e", "#ffd23a", "#4ccf4a", "#5fb0ff"]):
        dots += f'    <circle cx="{x}" cy="{y}" r="3"/>\n'.replace("<circle", f'<circle fill="{c}"')
    return (
        f'  <g fill="#ffffff" stroke="{d}" stroke-width="2">\n'
        '    <circle cx="25" cy="31" r="8.5"/><circle cx="45" cy="31" r="8.5"/>\n'
        "  </g>\n"
        '  <g fill="#2a1a24">\n'
        '    <circle cx="27" cy="32" r="4"/><circle cx="43" cy="32" r="4"/>\n'
        "  </g>\n"
        '  <g fill="#ffffff">\n'
        '    <circle cx="28.3" cy="30.5" r="1.4"/><circle cx="44.3" cy="30.5" r="1.4"/>\n'
        "  </g>\n"
        f'  <path d="M29 42 C32 45 38 45 41 42" fill="none" stroke="{d}" stroke-width="2.5" stroke-linecap="round"/>\n'
        f'  <g stroke="#ffffff" stroke-width="1.2">\n{dots}  </g>\n'
    )


SPECIALS = {
    "line_x": ("a row-clearing piece", lambda c: mark_line(c, [0])),
    "line_y": ("a column-clearing piece", lambda c: mark_line(c, [90])),
    "line_c": ("a diagonal-cross piece", lambda c: mark_line(c, [45, -45], 0.92)),
    "bomb": ("a bomb piece", mark_bomb),
    "butterfly": ("a butterfly piece", mark_butterfly),
    "chameleon": ("a chameleon piece", mark_chameleon),
}


def make_specials():
    for colour in COLOURS:
        base = inner("piece_" + colour)
        for kind, (what, mark) in SPECIALS.items():
            write(f"piece_{colour}_{kind}", svg(70, 70, f"{what}, {colour}", base + mark(colour)))


# ---------------------------------------------------------------------------------------------
# Creator dispensers (72 x 72): a tab hanging from the top edge with the icons of what it makes

def icon_food(x, y, s):
    return (
        f'    <g transform="translate({x} {y}) scale({s})">\n'
        '      <path d="M-1 -8 C0 -3 -3 1 -5 3 M-1 -8 C1 -4 4 0 5 3" fill="none" stroke="#4b8a2a" stroke-width="1.8" stroke-linecap="round"/>\n'
        '      <path d="M-1 -8 C2 -10 5 -9 7 -7 C4 -6 1 -6 -1 -8 Z" fill="#5cc04a"/>\n'
        '      <circle cx="-5" cy="4" r="4.2" fill="#e8283c"/><circle cx="5" cy="4" r="4.2" fill="#d81f33"/>\n'
        '      <circle cx="-6.5" cy="2.6" r="1.2" fill="#ffffff" opacity="0.8"/>\n'
        "    </g>\n"
    )


def icon_spiral(x, y, s):
    return (
        f'    <g transform="translate({x} {y}) scale({s})">\n'
        '      <circle r="8" fill="#e0a45c"/>\n'
        '      <path d="M0 0 C1.5 -1.5 3 0 2 2 C0.5 4 -3 3 -3.5 0 C-4 -4 0 -6 3.5 -4.5 C7 -2.5 6.5 3 4 5" fill="none"'
        ' stroke="#8a4a1c" stroke-width="1.8" stroke-linecap="round"/>\n'
        "    </g>\n"
    )


def icon_timebomb(x, y, s):
    return (
        f'    <g transform="translate({x} {y}) scale({s})">\n'
        '      <path d="M3 -6 C5 -9 7 -9 8 -8" fill="none" stroke="#8a6a4a" stroke-width="1.6" stroke-linecap="round"/>\n'
        '      <circle cx="8.5" cy="-8.5" r="1.8" fill="#ffcf3a"/>\n'
        '      <circle cy="1" r="7.5" fill="#3a3448"/>\n'
        '      <circle cy="1" r="4" fill="#ffffff"/>\n'
        '      <path d="M0 -1 L0 1 L1.6 2" fill="none" stroke="#3a3448" stroke-width="1.2" stroke-linecap="round"/>\n'
        "    </g>\n"
    )


def icon_key(x, y, s):
    return (
        f'    <g transform="translate({x} {y}) scale({s})">\n'
        '      <circle cx="-4" cy="0" r="5" fill="none" stroke="#f2b41c" stroke-width="3"/>\n'
        '      <path d="M1 0 L9 0 M6 0 L6 3.5 M8.5 0 L8.5 3" fill="none" stroke="#f2b41c" stroke-width="2.6" stroke-linecap="round"/>\n'
        "    </g>\n"
    )


ICONS = {"food": icon_food, "sprial": icon_spiral, "timebomb": icon_timebomb, "key": icon_key}
WORDS = {"food": "food", "sprial": "spirals", "timebomb": "time bombs", "key": "keys"}

CREATOR_TAB = (
    '  <path d="M13 0 L59 0 L59 12 C59 20 54 24 46 24 L26 24 C18 24 13 20 13 12 Z" fill="#7a3e6a" opacity="0.45"'
    ' transform="translate(0 2)"/>\n'
    '  <path d="M13 0 L59 0 L59 12 C59 20 54 24 46 24 L26 24 C18 24 13 20 13 12 Z" fill="#ff9ec8" stroke="#d8558f" stroke-width="2"/>\n'
    '  <path d="M16 3 L56 3" stroke="#ffd6e8" stroke-width="3" stroke-linecap="round"/>\n'
    '  <path d="M31 25.5 L36 30 L41 25.5" fill="none" stroke="#d8558f" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>\n'
    '  <circle cx="36" cy="13" r="9.5" fill="#fff4f8" opacity="0.9"/>\n'
)
CREATOR_TAB_WIDE = CREATOR_TAB.replace('<circle cx="36" cy="13" r="9.5" fill="#fff4f8" opacity="0.9"/>',
                                       '<rect x="19" y="4" width="34" height="18" rx="9" fill="#fff4f8" opacity="0.9"/>')


def make_creators():
    spawn = ('  <path d="M30 9 L36 15 L42 9" fill="none" stroke="#d8558f" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>\n'
             '  <path d="M30 15 L36 21 L42 15" fill="none" stroke="#d8558f" stroke-width="3" stroke-linecap="round" stroke-linejoin="round" opacity="0.6"/>\n')
    write("panel_creator_empty", svg(72, 72, "a spawn point that drops new pieces", CREATOR_TAB + spawn))
    for kinds in (["food"], ["sprial"], ["timebomb"], ["food", "sprial"], ["food", "timebomb"],
                  ["sprial", "timebomb"], ["key"], ["key", "food"], ["key", "timebomb"]):
        name = "panel_creator_" + "_".join(kinds)
        if len(kinds) == 1:
            body = CREATOR_TAB + "  <g>\n" + ICONS[kinds[0]](36, 13, 0.95) + "  </g>\n"
        else:
            body = (CREATOR_TAB_WIDE + "  <g>\n" + ICONS[kinds[0]](28, 13, 0.8)
                    + ICONS[kinds[1]](44, 13, 0.8) + "  </g>\n")
        what = " and ".join(WORDS[k] for k in kinds)
        write(name, svg(72, 72, "a dispenser of " + what, body))


# ---------------------------------------------------------------------------------------------
# Coloured obstacles (72 x 72): the cracker and the ring come in one picture per colour, pale so
# the game's tint with the piece colour shows through, and each carries its colour's piece
# outline, so a player who cannot tell the colours apart still sees which pieces break it.

# The plain pieces' outlines on their 70-unit grid (centre 35 35).
OUTLINE = {
    "red": '<path d="M35 63.5 C20 51.5 4 41.5 4 23.5 C4 11.5 12 4.5 21.5 4.5 C28 4.5 32.5 8 35 13'
           ' C37.5 8 42 4.5 48.5 4.5 C58 4.5 66 11.5 66 23.5 C66 41.5 50 51.5 35 63.5 Z"/>',
    "yellow": '<path d="M35 7 L43.5 25.5 L63.5 27.5 L48.5 41 L53 61 L35 50.5 L17 61 L21.5 41 L6.5 27.5 L26.5 25.5 Z"/>',
    "green": '<circle cx="35" cy="19" r="14.5"/><circle cx="51" cy="35" r="14.5"/>'
             '<circle cx="35" cy="51" r="14.5"/><circle cx="19" cy="35" r="14.5"/>'
             '<rect x="21" y="21" width="28" height="28"/>',
    "blue": '<path d="M35 4 C45 17.5 61 29.5 61 42.5 C61 57 49.5 64 35 64 C20.5 64 9 57 9 42.5 C9 29.5 25 17.5 35 4 Z"/>',
    "purple": '<path d="M18 9 L52 9 L65.5 26 L35 65 L4.5 26 Z"/>',
    "orange": '<path d="M35 5 L61 20 L61 50 L35 65 L9 50 L9 20 Z"/>',
}


def badge(colour, cx, cy, size, fill, stroke, stroke_width):
    """The colour's outline, `size` units across, centred on (cx, cy)."""
    k = size / 70.0
    return (f'  <g transform="translate({cx} {cy}) scale({k:.4f}) translate(-35 -35)" fill="{fill}"'
            f' stroke="{stroke}" stroke-width="{stroke_width / k:.2f}" stroke-linejoin="round">'
            f'{OUTLINE[colour]}</g>\n')


def make_coloured_panels():
    cracker = inner("panel_cracker")
    cracker = re.sub(r'\s*<g fill="#b0b0b0">.*?</g>', "", cracker, flags=re.S)
    corners = ('  <g fill="#b0b0b0">\n'
               '    <circle cx="16" cy="16" r="2.4"/><circle cx="56" cy="16" r="2.4"/>\n'
               '    <circle cx="16" cy="54" r="2.4"/><circle cx="56" cy="54" r="2.4"/>\n'
               "  </g>\n")
    ring = inner("panel_ring")
    ring = re.sub(r'\s*<g fill="#ffffff" stroke="#c8b8dc".*?</g>', "", ring, flags=re.S)
    for colour in COLOURS:
        shape = badge(colour, 36, 35, 36, "#a6a6a6", "#7c7c7c", 2.2)
        write(f"panel_cracker_{colour}",
              svg(72, 72, f"the cracker that {colour} pieces break, with their outline", cracker + corners + shape))
        charms = "".join(badge(colour, 36 + dx, 36 + dy, 19, "#ffffff", "#5a4a6a", 2.2)
                         for dx, dy in ((-21.2, -21.2), (21.2, -21.2), (-21.2, 21.2), (21.2, 21.2)))
        write(f"panel_ring_{colour}",
              svg(72, 72, f"the sugar ring of {colour} pieces, with their outline as charms", ring + charms))


# ---------------------------------------------------------------------------------------------
# 2 x 2 panels: one 144 x 144 drawing, each quarter shows its part of it through its viewBox

QUARTERS = {"a": "0 0", "b": "72 0", "c": "0 72", "d": "72 72"}


def make_quarters(source, prefix, what):
    body = inner(source, HERE)
    for q, origin in QUARTERS.items():
        write(f"{prefix}_{q}", svg(72, 72, f"{what}, quarter {q.upper()} of tools/art/{source}.svg", body, vb=origin + " 72 72"))


def main():
    if not os.path.isdir(SPRITES):
        sys.exit("no sprite folder at " + SPRITES)
    make_specials()
    make_creators()
    make_coloured_panels()
    make_quarters("cake_2x2", "panel_cake", "the cake")
    make_quarters("jeweltree_2x2", "panel_jeweltree", "the jewel tree")


if __name__ == "__main__":
    main()
