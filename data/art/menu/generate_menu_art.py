# Draws the menu's art (run from this folder): python3 generate_menu_art.py
# Writes the title logo here (menu/logo) and, one folder up, the chapter icons and
# pack backgrounds that the level catalogue names (chapter_icon_*, bg_*).
# Every colour comes from ../palette.json; outlines are cocoa ink.
import math

INK = "#3B2314"; INKSOFT = "#6B4A33"; COCOA = "#2B1B17"; COCOAL = "#4A2E23"; CREAM = "#FFF4DE"
PAPER = "#F7E3C0"; SHADE = "#E8C999"; TAN = "#FF8A3D"; TANL = "#FFB27A"; TAND = "#C2541F"
SUN = "#FFC93C"; SUNL = "#FFE08A"; SUND = "#C98B1A"; BERRY = "#E5484D"; BERRYD = "#A8262B"
LEAF = "#58B368"; LEAFD = "#2F7A3E"; SKY = "#5BB6E8"; SKYL = "#B8E4FA"; SKYD = "#2E7BB0"
PLUM = "#7A4E9C"; STONE = "#BFAE9C"; STONED = "#8C7B6B"; WHITE = "#FFFFFF"


def svg(path, w, h, body):
    with open(path, "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')


def S(w=8):
    return f'stroke="{INK}" stroke-width="{w}" stroke-linejoin="round" stroke-linecap="round"'


# ---- the logo: "LEXICLAW" in fat rounded strokes, claw scratches, a cat on the A ----

# Letter strokes in a 100 x 140 cell (y down); each letter is a list of path data.
LETTERS = {
    "L": (80, ["M0 0 V140 H78"]),
    "E": (80, ["M78 0 H0 V140 H78", "M0 70 H62"]),
    "X": (92, ["M0 0 L92 140", "M92 0 L0 140"]),
    "I": (0, ["M0 0 V140"]),
    "C": (88, ["M88 24 C70 -6 0 -8 0 70 C0 148 70 146 88 116"]),
    "A": (96, ["M0 140 L48 0 L96 140", "M20 92 H76"]),
    "W": (124, ["M0 0 L28 140 L62 46 L96 140 L124 0"]),
}


def logo():
    word = "LEXICLAW"
    gap = 56
    stroke = 40
    x = 0
    placed = []
    for i, ch in enumerate(word):
        w, paths = LETTERS[ch]
        # A small bounce and tilt per letter keeps the word lively.
        dy = [0, -10, 6, -8, 4, -6, -14, 2][i]
        rot = [-4, 3, -2, 4, -3, 2, -2, 4][i]
        placed.append((ch, x, dy, rot, w, paths))
        x += w + gap
    total = x - gap
    pad = 70
    W = int(total + 2 * pad)
    H = 360
    oy = 150  # top of the letters
    b = []
    # Three claw scratches behind the word, as if a paw swiped the sign.
    for k in range(3):
        x0 = W * 0.30 + k * 70
        b.append(f'<path d="M{x0:.0f} 40 Q{x0 + 60:.0f} 170 {x0 + 150:.0f} 330" fill="none" stroke="{TAND}" stroke-width="30" stroke-linecap="round" opacity="0.85"/>')
        b.append(f'<path d="M{x0 + 4:.0f} 52 Q{x0 + 58:.0f} 170 {x0 + 140:.0f} 312" fill="none" stroke="{TANL}" stroke-width="9" stroke-linecap="round" opacity="0.9"/>')

    def letters(colour_of, width, extra=""):
        out = []
        for i, (ch, lx, dy, rot, w, paths) in enumerate(placed):
            cx = pad + lx + w / 2
            cy = oy + 70 + dy
            d = " ".join(paths)
            out.append(f'<g transform="translate({pad + lx:.1f} {oy + dy:.1f}) rotate({rot} {w / 2:.1f} 70)">'
                       f'<path d="{d}" fill="none" stroke="{colour_of(i)}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"{extra}/></g>')
        return out

    # A soft drop shadow, the ink outline, the colour, then a highlight line.
    b += [f'<g transform="translate(6 12)" opacity="0.45">'] + letters(lambda i: COCOA, stroke + 26) + ['</g>']
    b += letters(lambda i: INK, stroke + 22)
    b += letters(lambda i: SUN if i < 4 else TAN, stroke)
    b += [f'<g transform="translate(-5 -6)" opacity="0.8">'] + letters(lambda i: SUNL if i < 4 else TANL, 8) + ['</g>']

    # The cat peeking over the A: ears and eyes on top of the apex.
    a = placed[6]
    ax = pad + a[1] + a[4] / 2
    ay = oy + a[2]
    b.append(f'<path d="M{ax - 52} {ay - 6} L{ax - 44} {ay - 74} L{ax - 8} {ay - 38} Z" fill="{TAN}" {S(10)}/>')
    b.append(f'<path d="M{ax + 52} {ay - 6} L{ax + 44} {ay - 74} L{ax + 8} {ay - 38} Z" fill="{TAN}" {S(10)}/>')
    b.append(f'<path d="M{ax - 40} {ay - 20} L{ax - 38} {ay - 54} L{ax - 18} {ay - 36} Z" fill="{TANL}"/>')
    b.append(f'<path d="M{ax + 40} {ay - 20} L{ax + 38} {ay - 54} L{ax + 18} {ay - 36} Z" fill="{TANL}"/>')
    b.append(f'<ellipse cx="{ax}" cy="{ay - 6}" rx="58" ry="40" fill="{TAN}" {S(10)}/>')
    b.append(f'<ellipse cx="{ax - 22}" cy="{ay - 10}" rx="9" ry="12" fill="{INK}"/><ellipse cx="{ax + 22}" cy="{ay - 10}" rx="9" ry="12" fill="{INK}"/>')
    b.append(f'<circle cx="{ax - 19}" cy="{ay - 15}" r="3.5" fill="{WHITE}"/><circle cx="{ax + 25}" cy="{ay - 15}" r="3.5" fill="{WHITE}"/>')
    b.append(f'<path d="M{ax - 6} {ay + 6} L{ax + 6} {ay + 6} L{ax} {ay + 13} Z" fill="{BERRY}" {S(4)}/>')
    for side in (-1, 1):
        b.append(f'<path d="M{ax + side * 40} {ay + 2} L{ax + side * 82} {ay - 6} M{ax + side * 40} {ay + 12} L{ax + side * 82} {ay + 16}" {S(5)}/>')
    # Its front paws hang over the A's shoulders.
    for side in (-1, 1):
        px = ax + side * 34
        py = ay + 30
        b.append(f'<ellipse cx="{px}" cy="{py}" rx="19" ry="14" fill="{TAN}" {S(7)}/>')
        b.append(f'<path d="M{px - 6} {py + 2} V{py + 10} M{px + 6} {py + 2} V{py + 10}" {S(4)}/>')
    svg("logo.svg", W, H, "\n".join(b))


# ---- chapter icons: a bold round badge per chapter ---------------------------------

def badge(name, rim, disc, art):
    b = [
        f'<circle cx="128" cy="134" r="112" fill="{COCOA}" opacity="0.35"/>',
        f'<circle cx="128" cy="126" r="112" fill="{rim}" {S(8)}/>',
        f'<circle cx="128" cy="126" r="88" fill="{disc}" {S(6)}/>',
        f'<path d="M62 86 A80 80 0 0 1 150 48" fill="none" stroke="{WHITE}" stroke-width="8" stroke-linecap="round" opacity="0.35"/>',
        art,
    ]
    svg(f"../{name}.svg", 256, 256, "\n".join(b))


def chapter_icons():
    # Whisker Woods: two pines and a leaf.
    badge("chapter_icon_woods", LEAF, SKYL,
          f'<rect x="90" y="160" width="16" height="34" fill="{INKSOFT}" {S(6)}/>'
          f'<path d="M98 52 L142 118 L122 118 L152 166 L44 166 L74 118 L54 118 Z" fill="{LEAFD}" {S(8)}/>'
          f'<rect x="160" y="168" width="12" height="24" fill="{INKSOFT}" {S(5)}/>'
          f'<path d="M166 96 L196 140 L182 140 L202 172 L130 172 L150 140 L136 140 Z" fill="{LEAF}" {S(7)}/>'
          f'<path d="M40 196 Q128 176 216 196" fill="none" {S(7)}/>')
    # Mirror Marsh: reeds over water with their mirror image.
    badge("chapter_icon_marsh", PLUM, SKY,
          f'<rect x="44" y="128" width="168" height="70" fill="{SKYD}"/>'
          f'<path d="M44 128 H212" {S(6)}/>'
          f'<g fill="{LEAF}" {S(6)}><path d="M92 128 Q86 84 96 50 Q104 84 102 128 Z"/><path d="M128 128 Q124 70 134 36 Q142 72 138 128 Z"/><path d="M164 128 Q160 92 172 64 Q176 96 174 128 Z"/></g>'
          f'<g fill="{LEAF}" opacity="0.45"><path d="M92 130 Q88 160 96 190 Q102 160 102 130 Z"/><path d="M128 130 Q125 168 134 196 Q140 168 138 130 Z"/><path d="M164 130 Q161 152 170 176 Q174 152 174 130 Z"/></g>'
          f'<ellipse cx="96" cy="46" rx="9" ry="18" fill="{INKSOFT}" {S(5)}/><ellipse cx="134" cy="32" rx="9" ry="18" fill="{INKSOFT}" {S(5)}/>'
          f'<path d="M60 160 H90 M150 172 H190 M110 186 H136" stroke="{SKYL}" stroke-width="6" stroke-linecap="round"/>')
    # Fish Flu: a trout with a thermometer and green cheeks.
    badge("chapter_icon_fish", SKY, SKYL,
          f'<path d="M190 126 L228 96 L224 156 Z" fill="{TAN}" {S(8)}/>'
          f'<ellipse cx="128" cy="126" rx="76" ry="44" fill="{TANL}" {S(8)}/>'
          f'<path d="M92 92 Q128 70 166 96" fill="none" stroke="{TAN}" stroke-width="10" stroke-linecap="round"/>'
          f'<circle cx="120" cy="126" r="5" fill="{TAN}"/><circle cx="146" cy="114" r="5" fill="{TAN}"/><circle cx="150" cy="140" r="5" fill="{TAN}"/>'
          f'<circle cx="82" cy="114" r="13" fill="{WHITE}" {S(5)}/><circle cx="79" cy="117" r="6" fill="{INK}"/>'
          f'<ellipse cx="88" cy="142" rx="14" ry="8" fill="{LEAF}" opacity="0.8"/>'
          f'<path d="M52 138 Q60 146 68 140" fill="none" {S(5)}/>'
          f'<g transform="rotate(-30 70 160)"><rect x="62" y="150" width="80" height="16" rx="8" fill="{WHITE}" {S(5)}/><rect x="66" y="155" width="40" height="6" rx="3" fill="{BERRY}"/><circle cx="146" cy="158" r="12" fill="{BERRY}" {S(5)}/></g>')
    # Zombie Cats: a green cat head with stitches.
    badge("chapter_icon_zombie", LEAFD, PLUM,
          f'<path d="M62 112 L66 44 L112 76 Z" fill="{LEAF}" {S(8)}/><path d="M194 112 L190 44 L144 76 Z" fill="{LEAF}" {S(8)}/>'
          f'<ellipse cx="128" cy="128" rx="76" ry="62" fill="{LEAF}" {S(8)}/>'
          f'<circle cx="98" cy="120" r="20" fill="{SUNL}" {S(6)}/><circle cx="98" cy="120" r="6" fill="{INK}"/>'
          f'<g {S(7)}><path d="M146 106 L170 130"/><path d="M170 106 L146 130"/></g>'
          f'<path d="M102 160 Q128 146 154 160" fill="none" {S(6)}/>'
          f'<path d="M112 150 L114 162 M128 146 V160 M144 150 L142 162" {S(4)}/>'
          f'<path d="M120 70 L132 100 M114 80 L130 76 M118 90 L134 86" {S(5)}/>'
          f'<path d="M176 156 Q190 176 178 196" fill="none" stroke="{LEAF}" stroke-width="14" stroke-linecap="round"/>')
    # The Long Night: a cat skull under a moon.
    badge("chapter_icon_skull", PLUM, COCOAL,
          f'<circle cx="186" cy="70" r="20" fill="{SUNL}"/><circle cx="196" cy="62" r="18" fill="{COCOAL}"/>'
          f'<circle cx="60" cy="92" r="4" fill="{SUNL}"/><circle cx="80" cy="62" r="3" fill="{SUNL}"/><circle cx="204" cy="120" r="3" fill="{SUNL}"/>'
          f'<path d="M72 120 L76 58 L114 88 Z" fill="{CREAM}" {S(8)}/><path d="M184 120 L180 58 L142 88 Z" fill="{CREAM}" {S(8)}/>'
          f'<path d="M68 132 C68 78 188 78 188 132 C188 160 170 172 160 176 V196 H96 V176 C86 172 68 160 68 132 Z" fill="{CREAM}" {S(8)}/>'
          f'<ellipse cx="104" cy="132" rx="18" ry="20" fill="{INK}"/><ellipse cx="152" cy="132" rx="18" ry="20" fill="{INK}"/>'
          f'<path d="M122 156 L134 156 L128 166 Z" fill="{INK}"/>'
          f'<path d="M112 180 V196 M128 180 V196 M144 180 V196" {S(5)}/>')


# ---- pack backgrounds behind the level list -----------------------------------------

def background(name, top, bottom, art):
    b = [
        f'<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{top}"/>'
        f'<stop offset="1" stop-color="{bottom}"/></linearGradient></defs>',
        '<rect width="1080" height="1920" fill="url(#sky)"/>',
        art,
        # A dark veil keeps the cream titles and the level cards readable.
        f'<rect width="1080" height="1920" fill="{COCOA}" opacity="0.28"/>',
    ]
    svg(f"../{name}.svg", 1080, 1920, "\n".join(b))


def pine(x, y, s, fill, trunk=INKSOFT, outline=""):
    w = 120 * s
    h = 300 * s
    return (f'<rect x="{x - 12 * s:.0f}" y="{y - 40 * s:.0f}" width="{24 * s:.0f}" height="{60 * s:.0f}" fill="{trunk}"/>'
            f'<path d="M{x:.0f} {y - h:.0f} L{x + w * 0.55:.0f} {y - h * 0.55:.0f} L{x + w * 0.3:.0f} {y - h * 0.55:.0f} '
            f'L{x + w * 0.75:.0f} {y - h * 0.15:.0f} L{x + w * 0.45:.0f} {y - h * 0.15:.0f} L{x + w:.0f} {y - 20 * s:.0f} '
            f'L{x - w:.0f} {y - 20 * s:.0f} L{x - w * 0.45:.0f} {y - h * 0.15:.0f} L{x - w * 0.75:.0f} {y - h * 0.15:.0f} '
            f'L{x - w * 0.3:.0f} {y - h * 0.55:.0f} L{x - w * 0.55:.0f} {y - h * 0.55:.0f} Z" fill="{fill}" {outline}/>')


def backgrounds():
    woods = []
    for cx, cy, r in ((180, 260, 70), (260, 240, 90), (350, 270, 60), (760, 420, 60), (840, 400, 80), (920, 430, 55)):
        woods.append(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{WHITE}" opacity="0.22"/>')
    woods.append(f'<path d="M0 1100 Q270 1000 540 1080 T1080 1040 V1920 H0 Z" fill="{LEAF}" opacity="0.55"/>')
    for i, x in enumerate(range(-40, 1140, 150)):
        woods.append(pine(x, 1180 + (i % 3) * 40, 1.3 + (i % 2) * 0.3, LEAFD, outline=f'stroke="{INKSOFT}" stroke-width="6" stroke-linejoin="round"'))
    woods.append(f'<path d="M0 1400 Q300 1320 600 1400 T1080 1380 V1920 H0 Z" fill="{LEAFD}"/>')
    woods.append(f'<rect x="0" y="1380" width="1080" height="540" fill="{COCOA}" opacity="0.25"/>')
    for i, x in enumerate(range(30, 1140, 230)):
        woods.append(pine(x, 1700 + (i % 2) * 60, 1.8, LEAF, outline=S(8)))
    woods.append(f'<path d="M0 1780 Q540 1700 1080 1780 V1920 H0 Z" fill="{COCOA}" opacity="0.55"/>')
    for x, y in ((160, 420), (300, 620), (640, 520), (940, 700), (480, 300)):
        woods.append(f'<circle cx="{x}" cy="{y}" r="6" fill="{SUNL}" opacity="0.6"/>')
    background("bg_woods", "#2E7BB0", "#58B368", "\n".join(woods))

    marsh = []
    # Fireflies over the water.
    for x, y, r in ((700, 60, 9), (860, 420, 12), (560, 540, 8), (980, 150, 10), (110, 620, 12), (420, 70, 8),
                    (40, 300, 9), (1040, 760, 10), (30, 980, 8), (1050, 1000, 12)):
        marsh.append(f'<circle cx="{x}" cy="{y}" r="{r * 2.2:.0f}" fill="{SUNL}" opacity="0.18"/><circle cx="{x}" cy="{y}" r="{r * 0.6:.0f}" fill="{SUNL}"/>')
    marsh.append(f'<path d="M0 1050 Q300 980 560 1040 T1080 1000 V1120 H0 Z" fill="{PLUM}" opacity="0.7"/>')
    marsh.append(f'<rect x="0" y="1110" width="1080" height="810" fill="{SKYD}" opacity="0.75"/>')
    for i, y in enumerate(range(1180, 1900, 90)):
        x = 80 + (i * 170) % 900
        marsh.append(f'<path d="M{x} {y} H{x + 220}" stroke="{SKYL}" stroke-width="8" stroke-linecap="round" opacity="0.35"/>')
    for i, x in enumerate(range(20, 1100, 70)):
        h = 160 + (i * 53) % 140
        marsh.append(f'<path d="M{x} 1115 Q{x - 8} {1115 - h / 2:.0f} {x + 6} {1115 - h}" fill="none" stroke="{LEAFD}" stroke-width="14" stroke-linecap="round"/>')
        marsh.append(f'<path d="M{x} 1115 Q{x - 8} {1115 + h / 2:.0f} {x + 6} {1115 + h}" fill="none" stroke="{LEAFD}" stroke-width="14" stroke-linecap="round" opacity="0.35"/>')
        if i % 3 == 0:
            marsh.append(f'<ellipse cx="{x + 6}" cy="{1115 - h}" rx="10" ry="24" fill="{INKSOFT}"/>')
    for x in (220, 640, 900):
        marsh.append(f'<ellipse cx="{x}" cy="1500" rx="80" ry="22" fill="{LEAF}" opacity="0.7"/>')
    background("bg_marsh", COCOA, PLUM, "\n".join(marsh))

    arena = []
    for i in range(9):
        a = -60 + i * 15
        x2 = 540 + 2000 * math.sin(math.radians(a))
        y2 = 2000 * math.cos(math.radians(a))
        arena.append(f'<path d="M540 -40 L{x2 - 90:.0f} {y2:.0f} L{x2 + 90:.0f} {y2:.0f} Z" fill="{SUN if i % 2 else TAN}" opacity="0.12"/>')
    arena.append(f'<ellipse cx="540" cy="1700" rx="760" ry="260" fill="{TAND}" opacity="0.5"/>')
    arena.append(f'<ellipse cx="540" cy="1720" rx="560" ry="170" fill="{COCOA}" opacity="0.5"/>')
    for x in range(30, 1080, 90):
        arena.append(f'<circle cx="{x}" cy="{1480 + (x // 90 % 2) * 30}" r="34" fill="{COCOAL}"/>'
                     f'<path d="M{x - 26} {1470 + (x // 90 % 2) * 30} L{x - 20} {1432 + (x // 90 % 2) * 30} L{x - 4} {1452 + (x // 90 % 2) * 30} Z" fill="{COCOAL}"/>'
                     f'<path d="M{x + 26} {1470 + (x // 90 % 2) * 30} L{x + 20} {1432 + (x // 90 % 2) * 30} L{x + 4} {1452 + (x // 90 % 2) * 30} Z" fill="{COCOAL}"/>')
    background("bg_arena", COCOAL, TAND, "\n".join(arena))


if __name__ == "__main__":
    logo()
    chapter_icons()
    backgrounds()
