#!/usr/bin/env python3
"""Writes the SVG sources of every bitmap and the icon into res/art/svg/.

One palette and one set of shapes for all windows, so the pictures stay consistent. The file
names carry the bitmap number: bmp<id>-<role>.svg, ico128.svg. Run res/art/render to turn them
into the PNGs that the build embeds.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "svg")

# Palette
PANEL = "#E5F5FF"        # panels behind the figures, RGB(229, 245, 255)
LABEL = "#003398"        # label text, RGB(0, 51, 152)
WINDOW = "#104469"       # window blue, RGB(16, 68, 105)
WINDOW_DARK = "#0A2F4A"
WINDOW_LIGHT = "#1B5C8C"
BODY = "#F6FBFE"
PANEL_EDGE = "#A9D3EE"
MUTED = "#4F6F88"
ACCENT = "#3FA9F5"
WARN = "#D32F2F"
FONT = "DejaVu Sans"
TITLE = "Lumetra Online Backup Vulnerability Scanner"


def svg(w, h, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n<defs>{defs}</defs>\n{body}\n</svg>\n')


def write(name, text):
    with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
        f.write(text)


def text(x, y, s, size, fill, weight="normal", anchor="start", extra=""):
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return (f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="{size}" font-weight="{weight}" '
            f'fill="{fill}" text-anchor="{anchor}" {extra}>{s}</text>')


def grad(gid, stops, vertical=True):
    coords = 'x1="0" y1="0" x2="0" y2="1"' if vertical else 'x1="0" y1="0" x2="1" y2="0"'
    st = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
    return f'<linearGradient id="{gid}" {coords}>{st}</linearGradient>'


# ---------------------------------------------------------------- emblem (icon and logo)

def shield(x, y, s, gid):
    """The product emblem: a blue shield with a magnifier over a green tick, s pixels high."""
    k = s / 64.0
    def p(px, py):
        return f"{x + px * k:.2f},{y + py * k:.2f}"
    outline = (f"M{p(32, 2)} L{p(58, 11)} L{p(58, 30)} C{p(58, 46)} {p(47, 56)} {p(32, 62)} "
               f"C{p(17, 56)} {p(6, 46)} {p(6, 30)} L{p(6, 11)} Z")
    inner = (f"M{p(32, 7)} L{p(53, 14.5)} L{p(53, 30)} C{p(53, 43)} {p(44, 51.5)} {p(32, 56.5)} "
             f"C{p(20, 51.5)} {p(11, 43)} {p(11, 30)} L{p(11, 14.5)} Z")
    defs = (grad(gid + "o", [(0, "#5FC0FF"), (1, "#1769AA")]) +
            grad(gid + "i", [(0, "#2A7FC0"), (1, "#0D3B5E")]))
    lw = max(1.2, 3.2 * k)
    body = (f'<path d="{outline}" fill="url(#{gid}o)"/>'
            f'<path d="{inner}" fill="url(#{gid}i)"/>'
            # tick
            f'<path d="M{p(19, 31)} L{p(28, 40)} L{p(44, 22)}" fill="none" stroke="#5CE07E" '
            f'stroke-width="{5.5 * k:.2f}" stroke-linecap="round" stroke-linejoin="round"/>'
            # magnifier
            f'<circle cx="{x + 38 * k:.2f}" cy="{y + 34 * k:.2f}" r="{9 * k:.2f}" fill="none" '
            f'stroke="#FFFFFF" stroke-width="{lw:.2f}"/>'
            f'<path d="M{p(44.5, 40.5)} L{p(51, 47)}" stroke="#FFFFFF" stroke-width="{lw * 1.35:.2f}" '
            f'stroke-linecap="round"/>')
    return defs, body


def icon():
    defs, body = shield(0, 0, 64, "ic")
    write("ico128.svg", svg(64, 64, body, defs))


# ---------------------------------------------------------------- shared window parts

def title_strip(w, h=30):
    """The title strip painted into every borderless window: emblem and product name."""
    defs = grad("strip", [(0, WINDOW_LIGHT), (1, WINDOW)])
    sd, sb = shield(8, 5, 20, "ts")
    body = (f'<rect x="0" y="0" width="{w}" height="{h}" fill="url(#strip)"/>' + sb +
            text(34, 19.5, TITLE, 11, "#FFFFFF", "bold") +
            f'<rect x="0" y="{h - 1}" width="{w}" height="1" fill="{WINDOW_DARK}"/>')
    return defs + sd, body


def footer(w, y, h):
    defs = grad("foot", [(0, WINDOW), (1, WINDOW_DARK)])
    body = (f'<rect x="0" y="{y}" width="{w}" height="{h}" fill="url(#foot)"/>'
            f'<rect x="0" y="{y}" width="{w}" height="1" fill="{ACCENT}" opacity="0.55"/>')
    return defs, body


def warning_sign(x, y, s):
    k = s / 40.0
    tri = f"M{x + 20 * k:.2f},{y + 2 * k:.2f} L{x + 39 * k:.2f},{y + 36 * k:.2f} L{x + 1 * k:.2f},{y + 36 * k:.2f} Z"
    defs = grad("warn", [(0, "#FF6B5B"), (1, "#C62020")])
    body = (f'<path d="{tri}" fill="url(#warn)" stroke="#9E1616" stroke-width="{1.2 * k:.2f}" '
            f'stroke-linejoin="round"/>'
            f'<rect x="{x + 18 * k:.2f}" y="{y + 12 * k:.2f}" width="{4 * k:.2f}" height="{13 * k:.2f}" '
            f'rx="{1.5 * k:.2f}" fill="#FFFFFF"/>'
            f'<circle cx="{x + 20 * k:.2f}" cy="{y + 30 * k:.2f}" r="{2.3 * k:.2f}" fill="#FFFFFF"/>')
    return defs, body


def panel(x, y, w, h, r=6, fill=PANEL, edge=PANEL_EDGE):
    return (f'<rect x="{x + 0.5}" y="{y + 0.5}" width="{w - 1}" height="{h - 1}" rx="{r}" '
            f'fill="{fill}" stroke="{edge}" stroke-width="1"/>')


# ---------------------------------------------------------------- category glyphs (26 x 26)

def glyph(kind, x, y):
    g = f'<g transform="translate({x},{y})">'
    if kind == "documents":
        g += ('<path d="M5,1 H16 L22,7 V25 H5 Z" fill="#FFFFFF" stroke="#1B6FB0" stroke-width="1.5" '
              'stroke-linejoin="round"/><path d="M16,1 V7 H22" fill="#CFE8FA" stroke="#1B6FB0" '
              'stroke-width="1.5" stroke-linejoin="round"/>'
              '<path d="M8.5,12 H18.5 M8.5,15.5 H18.5 M8.5,19 H15" stroke="#3FA9F5" stroke-width="1.6" '
              'stroke-linecap="round"/>')
    elif kind == "images":
        g += ('<rect x="1.5" y="4" width="23" height="18" rx="2.5" fill="#FFFFFF" stroke="#1B6FB0" '
              'stroke-width="1.5"/><circle cx="8" cy="9.5" r="2.3" fill="#F5B32F"/>'
              '<path d="M3.5,20 L10,13 L14,17 L18,12.5 L22.5,20 Z" fill="#3DAE5B"/>')
    elif kind == "music":
        g += ('<path d="M10,19 V5 L22,2.5 V16.5" fill="none" stroke="#1B6FB0" stroke-width="2" '
              'stroke-linejoin="round"/><ellipse cx="7" cy="19.5" rx="3.8" ry="3" fill="#1B6FB0"/>'
              '<ellipse cx="19" cy="17" rx="3.8" ry="3" fill="#1B6FB0"/>'
              '<path d="M10,8.5 L22,6" stroke="#3FA9F5" stroke-width="2"/>')
    elif kind == "video":
        g += ('<rect x="1.5" y="5" width="17" height="16" rx="2.5" fill="#1B6FB0"/>'
              '<path d="M18.5,11 L24.5,7 V19 L18.5,15 Z" fill="#1B6FB0"/>'
              '<path d="M7.5,9 L13.5,13 L7.5,17 Z" fill="#FFFFFF"/>')
    elif kind == "total":
        g += ('<path d="M13,2 L24,7 L13,12 L2,7 Z" fill="#3FA9F5" stroke="#1B6FB0" stroke-width="1.2" '
              'stroke-linejoin="round"/>'
              '<path d="M2,12.5 L13,17.5 L24,12.5" fill="none" stroke="#1B6FB0" stroke-width="1.6" '
              'stroke-linejoin="round" stroke-linecap="round"/>'
              '<path d="M2,18 L13,23 L24,18" fill="none" stroke="#1B6FB0" stroke-width="1.6" '
              'stroke-linejoin="round" stroke-linecap="round"/>')
    return g + "</g>"


# ---------------------------------------------------------------- 129: main window, 349 x 518

def main_background():
    w, h = 349, 518
    defs, body = "", ""
    defs += grad("head", [(0, WINDOW_LIGHT), (0.55, WINDOW), (1, WINDOW_DARK)])
    defs += grad("bodyg", [(0, BODY), (1, "#EAF4FB")])
    body += f'<rect width="{w}" height="{h}" fill="url(#bodyg)"/>'
    # header with title row and logo
    body += f'<rect width="{w}" height="112" fill="url(#head)"/>'
    sd, sb = shield(8, 5, 18, "hs")
    defs += sd
    body += sb + text(32, 18, TITLE, 10.5, "#CFE7F8")
    body += f'<rect x="8" y="26" width="{w - 16}" height="1" fill="#FFFFFF" opacity="0.18"/>'
    ld, lb = shield(16, 36, 64, "logo")
    defs += ld
    body += lb
    body += text(92, 60, "Lumetra", 25, "#FFFFFF", "bold")
    body += text(92, 80, "Online Backup", 15, "#9FD3FF", "bold")
    body += text(92, 99, "Vulnerability Scanner", 12, "#DDEFFC")
    body += f'<rect x="0" y="111" width="{w}" height="1" fill="{ACCENT}" opacity="0.6"/>'
    # section heading above the panels
    body += text(14, 209, "Files found on your drives", 10.5, LABEL, "bold")
    body += f'<rect x="188" y="205" width="150" height="1" fill="{PANEL_EDGE}"/>'
    # one panel per category; figures (x = 200) and details buttons (x = 304) sit on them
    rows = [("documents", "Documents", "Office, PDF, mail", 222),
            ("images", "Images", "Photos, pictures", 271),
            ("music", "Music", "Songs, recordings", 320),
            ("video", "Video", "Films, clips", 369)]
    for kind, cap, sub, y in rows:
        top = y - 5
        body += panel(10, top, 329, 39)
        body += glyph(kind, 22, top + 6)
        body += text(61, y + 10, cap, 11, LABEL, "bold")
        body += text(61, y + 28, sub, 9, MUTED)
        body += text(195, y + 10, "Files:", 10, MUTED, anchor="end")
        body += text(195, y + 28, "Size:", 10, MUTED, anchor="end")
    # the total row, set apart with a stronger edge
    body += panel(10, 416, 329, 41, 6, PANEL, "#5FA8DA")
    body += glyph("total", 22, 424)
    body += text(61, 431, "Total", 11, LABEL, "bold")
    body += text(61, 449, "All categories", 9, MUTED)
    body += text(195, 431, "Files:", 10, MUTED, anchor="end")
    body += text(195, 449, "Size:", 10, MUTED, anchor="end")
    fd, fb = footer(w, 466, 52)
    defs += fd
    body += fb
    write("bmp129-main-background.svg", svg(w, h, body, defs))


# ---------------------------------------------------------------- 162: unsupported platform, 359 x 200

def warning_dialog(w, h, sign, heading):
    """The top of both warning dialogs: body gradient, title strip, sign and "Warning!"."""
    defs, body = "", ""
    defs += grad("bodyg", [(0, "#FFFFFF"), (1, "#EEF6FC")])
    body += f'<rect width="{w}" height="{h}" fill="url(#bodyg)"/>'
    sd, sb = title_strip(w)
    defs += sd
    body += sb
    wd, wb = warning_sign(*sign)
    defs += wd
    body += wb
    body += text(*heading, "Warning!", 17, WARN, "bold")
    return defs, body


def unsupported_background():
    w, h = 359, 200
    defs, body = warning_dialog(w, h, (18, 42, 34), (62, 68))
    lines = ["This application is not officially supported on",
             "this platform. If you proceed, there may be issues",
             "that prevent it from working properly in all cases."]
    for i, line in enumerate(lines):
        body += text(20, 99 + i * 16, line, 10.5, "#1F2F3D")
    fd, fb = footer(w, 148, 52)
    defs += fd
    body += fb
    write("bmp162-unsupported-background.svg", svg(w, h, body, defs))


# ---------------------------------------------------------------- 168: scan result, 415 x 340

def result_background():
    w, h = 415, 340
    defs, body = warning_dialog(w, h, (20, 38, 30), (60, 61))
    body += panel(20, 75, 375, 48)
    body += text(122, 93, "You have:", 11, LABEL, "bold", "end")
    body += text(122, 112, "Total:", 11, LABEL, "bold", "end")
    body += text(20, 147, "These files are at risk of deletion, virus attack or corruption.", 10.5, "#1F2F3D")
    body += text(20, 166, "What would you do if you lost all of your data?", 10.5, "#1F2F3D", "bold")
    fd, fb = footer(w, 286, 54)
    defs += fd
    body += fb
    write("bmp168-result-background.svg", svg(w, h, body, defs))


# ---------------------------------------------------------------- banners

BANNER_STATES = {
    "normal": (["#4CCB6B", "#23A047", "#178235"], 0, 0.0),
    "hover": (["#63DA80", "#2DB354", "#1B9440"], 0, 0.35),
    "pressed": (["#1C8A39", "#1E9640", "#26A64A"], 1, 0.0),
}


def banner(bid, state, w, h):
    cols, shift, glow = BANNER_STATES[state]
    defs = grad("bg", [(0, cols[0]), (0.55, cols[1]), (1, cols[2])])
    top = 0.30 + glow * 0.12
    defs += ('<linearGradient id="shine" x1="0" y1="0" x2="0" y2="1">'
             f'<stop offset="0" stop-color="#FFFFFF" stop-opacity="{top:.2f}"/>'
             '<stop offset="1" stop-color="#FFFFFF" stop-opacity="0.02"/></linearGradient>')
    r = 11
    body = (f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="{r}" fill="url(#bg)" '
            f'stroke="#11652A" stroke-width="1"/>')
    if state != "pressed":
        body += (f'<rect x="2" y="2" width="{w - 4}" height="{h * 0.55:.1f}" rx="{r - 2}" '
                 'fill="url(#shine)"/>')
    else:
        body += (f'<rect x="1.5" y="1.5" width="{w - 3}" height="{h - 3}" rx="{r - 1}" fill="none" '
                 f'stroke="#0C4D1F" stroke-width="2" opacity="0.45"/>')
    if glow:
        body += (f'<rect x="1.5" y="1.5" width="{w - 3}" height="{h - 3}" rx="{r - 1}" fill="none" '
                 f'stroke="#C8FFD6" stroke-width="1.5" opacity="0.9"/>')
    s = shift
    cy = h / 2 + s
    # a cloud with an upward arrow: backing up
    cx = 38 + s
    body += (f'<g transform="translate({cx - 26},{cy - 21})">'
             '<path d="M14,34 C6,34 3,28 5,23 C6,19 10,17 13,18 C14,10 21,6 28,8 C33,9 36,13 37,17 '
             'C42,16 48,20 47,26 C47,31 43,34 38,34 Z" fill="#FFFFFF"/>'
             '<path d="M26,31 V19 M20.5,24 L26,18.5 L31.5,24" fill="none" stroke="#1E9A43" '
             'stroke-width="3.2" stroke-linecap="round" stroke-linejoin="round"/></g>')
    tx = 76 + s
    big = 17 if w > 320 else 16.5
    body += text(tx, h * 0.40 + s, "Start backing up now \u00bb", big, "#FFFFFF", "bold",
                 extra='style="letter-spacing:0.1px"')
    small = 9.6 if w > 320 else 9.3
    body += text(tx, h * 0.62 + s, "Protect your data from viruses, crashes,", small, "#EFFFF3")
    body += text(tx, h * 0.62 + small * 1.35 + s, "theft and natural disasters.", small, "#EFFFF3")
    write(f"bmp{bid}-banner-{w}-{state}.svg", svg(w, h, body, defs))


# ---------------------------------------------------------------- push button faces, 86 x 28

FACE_STATES = {
    # state: gradient, edge, text colour, text offset, focus ring
    "normal": (["#FFFFFF", "#E2F1FB", "#C9E3F5"], "#0B3552", "#0F3F66", 0, False),
    "focus": (["#FFFFFF", "#EAF7FF", "#D3EDFF"], "#0B3552", "#003398", 0, True),
    "pressed": (["#B4D6EE", "#CFE6F6", "#E5F5FF"], "#0B3552", "#0F3F66", 1, False),
    "disabled": (["#A7BCCB", "#9DB3C3", "#93AABB"], "#3E5B70", "#6A8396", 0, False),
}


def button_glyph(kind, x, y, colour):
    if kind == "start" or kind == "resume":
        return f'<path d="M{x},{y - 5} L{x + 8},{y} L{x},{y + 5} Z" fill="{colour}"/>'
    if kind == "pause":
        return (f'<rect x="{x}" y="{y - 5}" width="3" height="10" fill="{colour}"/>'
                f'<rect x="{x + 5}" y="{y - 5}" width="3" height="10" fill="{colour}"/>')
    if kind == "stop":
        return f'<rect x="{x}" y="{y - 4.5}" width="9" height="9" rx="1" fill="{colour}"/>'
    if kind in ("close", "cancel"):
        return (f'<path d="M{x},{y - 4} L{x + 8},{y + 4} M{x + 8},{y - 4} L{x},{y + 4}" '
                f'stroke="{colour}" stroke-width="2.2" stroke-linecap="round"/>')
    if kind == "continue":
        return (f'<path d="M{x},{y} H{x + 8} M{x + 4},{y - 4} L{x + 8.5},{y} L{x + 4},{y + 4}" '
                f'fill="none" stroke="{colour}" stroke-width="2.2" stroke-linecap="round" '
                f'stroke-linejoin="round"/>')
    return ""


GLYPH_COLOUR = {"start": "#1E9A43", "resume": "#1E9A43", "pause": "#1B6FB0", "stop": "#C62828",
                "close": "#1B6FB0", "cancel": "#C62828", "continue": "#1E9A43"}


def face(bid, kind, caption, state):
    w, h = 86, 28
    cols, edge, tc, s, ring = FACE_STATES[state]
    defs = grad("f", [(0, cols[0]), (0.5, cols[1]), (1, cols[2])])
    body = (f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="5" fill="url(#f)" '
            f'stroke="{edge}" stroke-width="1"/>')
    if ring:
        body += (f'<rect x="1.5" y="1.5" width="{w - 3}" height="{h - 3}" rx="4" fill="none" '
                 f'stroke="{ACCENT}" stroke-width="2"/>')
    gc = "#6A8396" if state == "disabled" else GLYPH_COLOUR[kind]
    # centre glyph + gap + caption as one group; caption width from DejaVu Sans Bold advances
    cw = caption_width(caption, 11.5)
    total = 9 + 6 + cw
    x0 = (w - total) / 2 + s
    body += button_glyph(kind, round(x0), h / 2 + s, gc)
    body += text(x0 + 15, h / 2 + 4.2 + s, caption, 11.5, tc, "bold")
    write(f"bmp{bid}-{kind}-{state}.svg", svg(w, h, body, defs))


# Advance widths of DejaVu Sans Bold, in em, for the letters the captions use.
BOLD_ADV = {
    "A": .774, "C": .734, "D": .830, "L": .637, "P": .733, "R": .770, "S": .720, "T": .682,
    "a": .675, "c": .593, "e": .678, "l": .343, "n": .712, "o": .687, "p": .716, "r": .493,
    "s": .595, "t": .478, "u": .712, "i": .343, " ": .348,
}


def caption_width(s, size):
    return sum(BOLD_ADV.get(ch, .7) for ch in s) * size


# ---------------------------------------------------------------- details button faces, 26 x 35

DETAIL_STATES = {
    "normal": (["#2E86C9", "#1B6FB0", "#135A92"], "#0D4470", "#FFFFFF", 0, False),
    "focus": (["#4FA6E6", "#2B85CC", "#1B6FB0"], "#0D4470", "#FFFFFF", 0, True),
    "pressed": (["#0F4E80", "#15609A", "#1B6FB0"], "#0A3558", "#E5F5FF", 1, False),
    "disabled": (["#C6DDEC", "#BBD5E7", "#B0CDE2"], "#9CBED6", "#EEF7FD", 0, False),
}


def details_face(bid, state):
    w, h = 26, 35
    cols, edge, cc, s, ring = DETAIL_STATES[state]
    defs = grad("d", [(0, cols[0]), (0.5, cols[1]), (1, cols[2])])
    body = (f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="4" fill="url(#d)" '
            f'stroke="{edge}" stroke-width="1"/>')
    if ring:
        body += (f'<rect x="1.5" y="1.5" width="{w - 3}" height="{h - 3}" rx="3" fill="none" '
                 f'stroke="#BFE6FF" stroke-width="1.5"/>')
    cx, cy = 13 + s, 17.5 + s
    for dx in (-5, 1):
        body += (f'<path d="M{cx + dx - 1},{cy - 6} L{cx + dx + 5},{cy} L{cx + dx - 1},{cy + 6}" '
                 f'fill="none" stroke="{cc}" stroke-width="2.4" stroke-linecap="round" '
                 f'stroke-linejoin="round"/>')
    write(f"bmp{bid}-details-{state}.svg", svg(w, h, body, defs))


# ---------------------------------------------------------------- header arrows, 9 x 5, black on white

def arrow(bid, up):
    rows = ""
    for i in range(5):
        width = 9 - 2 * i
        y = 4 - i if up else i
        rows += f'<rect x="{i}" y="{y}" width="{width}" height="1" fill="#000000"/>'
    body = f'<rect width="9" height="5" fill="#FFFFFF"/><g shape-rendering="crispEdges">{rows}</g>'
    write(f"bmp{bid}-arrow-{'up' if up else 'down'}.svg", svg(9, 5, body))


def main():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        if f.endswith(".svg"):
            os.remove(os.path.join(OUT, f))
    icon()
    main_background()
    unsupported_background()
    result_background()
    for bid, state in ((152, "normal"), (151, "hover"), (153, "pressed")):
        banner(bid, state, 322, 74)
    for bid, state in ((171, "normal"), (169, "hover"), (172, "pressed")):
        banner(bid, state, 317, 70)
    sets = [("start", "Start", (137, 138, 135, 136)),
            ("pause", "Pause", (149, 150, 147, 148)),
            ("resume", "Resume", (180, 181, 178, 179)),
            ("stop", "Stop", (141, 142, 139, 140)),
            ("close", "Close", (176, 177, 174, 175)),
            ("continue", "Continue", (165, 166, 163, 164)),
            ("cancel", "Cancel", (145, 146, 143, 144))]
    for kind, caption, ids in sets:
        for bid, state in zip(ids, ("normal", "pressed", "focus", "disabled")):
            face(bid, kind, caption, state)
    for bid, state in zip((156, 157, 154, 155), ("normal", "pressed", "focus", "disabled")):
        details_face(bid, state)
    arrow(182, False)
    arrow(183, True)


if __name__ == "__main__":
    main()
