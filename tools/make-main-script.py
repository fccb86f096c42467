#!/usr/bin/env python3
"""Writes Pulsemire's main GUI script (Content/Vorn/Pulsemire/Scripts/Pulsemire.txt)
from the layout below.

The editor's own script format is long-winded (a dozen lines per control);
the layout is kept here as a table of panes, each a grid of cells, and this
program writes the lines. The editor then saves the script in its own
canonical form: after running this, run

    ZT_UPDATE_GOLDENS=1 build/test/tests/tests_ZT_View_Controls \
        --gtest_filter='MainScript.SavesTheTextItRead'

which loads the draft and writes the editor's save of it over the file (the
same test without the variable checks that the shipped file is that save).
The layout test (MainScript.EveryTextFitsItsPlaceAtScalesOneAndTwo) says
which caption or value does not fit.

Layout rules, as a player reads the editor:
  - panes follow the signal: sources on top (the two oscillators, the
    routing of the voice engine, the voices), then the mixers, filter and
    amplifiers, then the modulators, then the delay, the mapper's steps and
    the sequencer;
  - every control has a caption under it in words a player uses; selectors
    show their value by name and open a menu of their values;
  - the top bar holds the name, the switch of skin and window size, the
    preset bar (previous and next preset,
    the current preset's name, save), the tabs of the pages, the MIDI Learn,
    MIDI and Settings buttons and the readout of the touched or hovered
    parameter (its module, name and value);
  - under it one of three pages: "Synth" (the modules, as above),
    "Modulation" (four tables, each listing the inputs that take the
    modulation source it watches) and "Browser" (the preset browser over
    the preset library with the taggers of the current preset). Only the
    chosen page is shown; the MIDI-learn overlay covers the pages, not the
    top bar.

Usage: tools/make-main-script.py [OUTPUT]   (default: the shipped file)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "Content", "Vorn", "Pulsemire", "Scripts", "Pulsemire.txt")

# Grid: a cell is CW x RH points; a knob sits on top of its cell, a display
# or button in the knob's middle; the caption below both.
CW = 58          # cell width
RH = 54          # cell height
HEAD = 22        # pane title band
PAD = 4          # pane inner margin
GAP = 6          # between panes
TOP = 44         # the top bar
KNOB = 30
BOX_W, BOX_H = 58, 16  # displays, buttons, the module name
CAP_H = 14
FONT = "DejaVuSans"

# A cell: (kind, module, parameter, caption, extra)
#   knob: extra = value formatter ("generic", "percent", ...)
#   menu: a display with a menu of its values; extra = named value list or None
#   src:  a display of the voice engine's sources (grouped menu)
#   mod:  a display of a modulation source (the product's modulation menu)
#   button: an on/off button
#   name: the module's name (its "Label" text), editable
#   meter: a horizontal meter
#   gap:  nothing


def knob(m, p, cap, fmt="generic"):
    return ("knob", m, p, cap, fmt)


def menu(m, p, cap, lst=None):
    return ("menu", m, p, cap, lst)


def src(m, p, cap):
    return ("menu", m, p, cap, "SourceMenu")


def mod(m, p, cap):
    return ("menu", m, p, cap, None)


def button(m, p, cap):
    return ("button", m, p, cap, None)


def name(m):
    return ("name", m, "Label", "Name", None)


def meter(m, p, cap):
    return ("meter", m, p, cap, None)


GAP_CELL = ("gap", None, None, None, None)


def oscillator(m):
    return [
        [knob(m, "Tune", "Tune"), knob(m, "Fine", "Fine"), menu(m, "TMode", "Tune Mode"),
         menu(m, "FineTy", "Fine Mode"), knob(m, "Phase", "Phase"), menu(m, "Reset", "Phase Reset"),
         knob(m, "Vol", "Level", "percent"), src(m, "VMSc", "Level Src")],
        [menu(m, "PDWv1", "PD Wave 1"), menu(m, "PDWv2", "PD Wave 2"), knob(m, "PDVal", "PD Amount"),
         src(m, "PDSrc", "PD Source"), knob(m, "PDDpt", "PD Mod"), menu(m, "FType", "Fractal"),
         knob(m, "FVal", "Fractal Amt"), knob(m, "VMDpt", "Level Mod")],
        [src(m, "PMSrc", "PM Source"), knob(m, "PMDpt", "PM Depth"), menu(m, "PMRes", "PM Range"),
         src(m, "FMSrc", "FM Source"), knob(m, "FMDpt", "FM Depth"), menu(m, "FMRes", "FM Range"),
         src(m, "FSrc", "Fractal Src"), knob(m, "FDpt", "Fractal Mod")],
    ]


def mixer(m):
    return [
        [src(m, "In1A", "Input 1"), src(m, "In1B", "Input 2"), knob(m, "Gain12", "Gain 1+2", "percent")],
        [src(m, "In2A", "Input 3"), src(m, "In2B", "Input 4"), knob(m, "Gain34", "Gain 3+4", "percent")],
        [src(m, "InRM", "Ring Mod"), name(m)],
    ]


def envelope(m):
    return [
        [knob(m, "Atk", "Attack"), knob(m, "Dec", "Decay"), knob(m, "Sus", "Sustain", "percent"),
         knob(m, "Rel", "Release"), knob(m, "FR", "Fall/Rise")],
        [knob(m, "Vel", "Velocity", "percent"), mod(m, "VSrc", "Vel Source"), menu(m, "Trig", "Trigger"),
         button(m, "Snappy", "Snappy")],
        [mod(m, "RMSrc", "Rate Src"), knob(m, "RMod", "Rate Mod"), mod(m, "LMSrc", "Level Src"),
         knob(m, "LMod", "Level Mod")],
    ]


# (pane name, title, columns, rows of cells, the module whose name the
# title band shows[, its cell width]); a pane is as wide as its columns.
PANES = [
    # Row 1: the sound sources and where the voice engine sends them.
    ("Oscillator 1", "Oscillator 1", 8, oscillator("Osc1"), "Osc1"),
    ("Oscillator 2", "Oscillator 2", 8, oscillator("Osc2"), "Osc2"),
    ("Routing", "Voice Routing and Outputs", 6, [
        [src("PhsIV", "OutSrc1", "Output 1"), src("PhsIV", "Out1B", "Output 1 B"),
         src("PhsIV", "OutSrc2", "Output 2"), src("PhsIV", "Out2B", "Output 2 B"),
         src("PhsIV", "CVSrc1", "CV 1"), src("PhsIV", "CVSrc2", "CV 2")],
        [mod("PhsIV", "KeySrc", "Key Source"), mod("PhsIV", "VtoS", "Vibrato Src"),
         knob("PhsIV", "VtoD", "Vibrato"), menu("PhsIV", "FiltSat", "Drive"),
         menu("PhsIV", "Map1", "Map 1 Curve"), menu("PhsIV", "Map2", "Map 2 Curve")],
        [src("PhsIV", "InvSrc1", "Inverter"), src("PhsIV", "RecSrc1", "Rectifier"),
         src("PhsIV", "SHSrc1", "S&H Input"), src("PhsIV", "SHTrg1", "S&H Clock"),
         src("PhsIV", "Qtz1S", "Quant Input"), knob("PhsIV", "Qtz1", "Quant Steps")],
    ], None, 62),
    # Row 2: mixing, filtering, amplifying.
    ("Mixer 1", "Mixer 1", 3, mixer("Multi1"), None),
    ("Mixer 2", "Mixer 2", 3, mixer("Multi2"), None),
    ("Filter", "Filter", 5, [
        [src("Filt1", "FMSrc", "Input"), src("Filt1", "FBSrc", "Input B"),
         knob("Filt1", "FMDpt", "Input Gain"), knob("Filt1", "Cutoff", "Cutoff"),
         knob("Filt1", "Res", "Resonance")],
        [src("Filt1", "FMSrc1", "Freq Src 1"), knob("Filt1", "FMDpt1", "Freq Mod 1"),
         src("Filt1", "FMSrc2", "Freq Src 2"), knob("Filt1", "FMDpt2", "Freq Mod 2"),
         knob("Filt1", "KeyFol", "Key Track", "percent")],
        [src("Filt1", "ResSrc", "Reso Source"), knob("Filt1", "ResDpt", "Reso Mod")],
    ], "Filt1"),
    ("Lag", "Lag", 2, [
        [src("Lag1", "Input", "Input"), src("Lag1", "Input2", "Input 2")],
        [knob("Lag1", "Attack", "Rise"), knob("Lag1", "Release", "Fall")],
        [name("Lag1")],
    ], None),
    ("Amplifiers", "Amplifiers", 4, [
        [knob("VCA1", "Vol", "Amp 1", "percent"), menu("VCA1", "VCA", "Amp 1 Env"),
         knob("VCA2", "Vol", "Amp 2", "percent"), menu("VCA2", "VCA", "Amp 2 Env")],
        [mod("VCA1", "Gate", "Amp 1 Gate"), mod("VCA1", "PanSrc", "Pan 1 Src"),
         mod("VCA2", "Gate", "Amp 2 Gate"), mod("VCA2", "PanSrc", "Pan 2 Src")],
        [knob("VCA1", "PanDpt", "Pan 1 Mod"), button("VCA1", "AttS", "Soft Attack"),
         knob("VCA2", "PanDpt", "Pan 2 Mod")],
    ], None),
    ("Mapper", "Mapper", 2, [
        [mod("MMap1", "MSrc", "Input"), menu("MMap1", "Mode", "Mode")],
        [menu("MMap1", "Num", "Steps"), meter("MMap1", "Run", "Position")],
    ], None, 70),
    ("Global", "Output", 2, [
        [knob("main", "CcOp", "Level"), button("main", "#Delay1", "Delay")],
        [menu("PCore", "GScale", "Window Size")],
    ], None, 62),
    # Row 3: the modulators and the voices.
    ("Envelope 1", "Envelope 1", 5, envelope("ENV1"), "ENV1"),
    ("Envelope 2", "Envelope 2", 5, envelope("ENV2"), "ENV2"),
    ("LFO", "LFO", 5, [
        [knob("LFO1", "Rate", "Rate"), menu("LFO1", "Sync", "Sync"), menu("LFO1", "Trig", "Restart"),
         knob("LFO1", "Sym", "Shape", "percent"), knob("LFO1", "Phse", "Phase", "percent")],
        [knob("LFO1", "Dly", "Delay"), knob("LFO1", "Swing", "Swing", "percent"),
         menu("LFO1", "Polar", "Polarity"), mod("LFO1", "DMS1", "Depth Src"),
         knob("LFO1", "DMD1", "Depth", "percent")],
        [mod("LFO1", "FMS1", "Rate Src"), knob("LFO1", "FMD1", "Rate Mod"),
         meter("LFO1", "VMet", "LFO Output")],
    ], None),
    ("Voices", "Voices and Tuning", 5, [
        [menu("VCC", "Voices", "Voices"), menu("VCC", "Mode", "Voice Mode"),
         menu("VCC", "Prior", "Priority"), button("VCC", "Drft", "Drift"),
         button("VCC", "MTunS", "Microtune")],
        [menu("VCC", "PortaM", "Glide Mode"), knob("VCC", "Porta", "Glide"),
         knob("VCC", "Porta2", "Glide 2"), knob("VCC", "PRange", "Glide Span"),
         knob("VCC", "FTun", "Fine Tune")],
        [menu("VCC", "PB", "Bend Up"), menu("VCC", "PBD", "Bend Down"), menu("VCC", "Trsp", "Transpose"),
         meter("VCC", "mMW", "Mod Wheel"), meter("VCC", "mPW", "Pitch Bend")],
    ], ("VCC", "MTunN", "Tuning")),
    # Row 4: the delay, the mapper's step editor (steps_pane) and the
    # snapshot sequencer.
    ("Mapper Steps", "Mapper Steps", 4, [], None, 68),
    ("Delay", "Delay", 5, [
        [knob("Delay1", "LDel", "Time Left"), knob("Delay1", "CDel", "Time Centre"),
         knob("Delay1", "RDel", "Time Right"), knob("Delay1", "FeedB", "Feedback", "percent"),
         knob("Delay1", "Wow", "Wow", "percent")],
        [knob("Delay1", "SVol", "Sides", "percent"), knob("Delay1", "CVol", "Centre", "percent"),
         knob("Delay1", "Dry", "Dry", "percent"), knob("Delay1", "HP", "Low Cut", "percent"),
         knob("Delay1", "LP", "High Cut", "percent")],
    ], None),
]

# The pages of modules and their rows of panes (names), top to bottom. The
# editor at 100 % fits a 1366 x 768 screen with a desktop panel, a window
# title and a host's toolbar (about 150 lines of the 768): the modules
# take two pages. The first holds the sound's path and the cable sources,
# so every selector with a socket shares the page with the sockets its
# cables come from; the second the envelopes, the LFO, the voices, the
# delay and the sequencers (their source selectors have no sockets).
MODULE_PAGES = [
    ("Synth", [
        ["Oscillator 1", "Oscillator 2", "Routing"],
        ["Mixer 1", "Mixer 2", "Filter", "Lag", "Amplifiers", "Mapper", "Global"],
        ["Sources", "Scope", "Keyboard"],
    ]),
    ("Env & FX", [
        ["Envelope 1", "Envelope 2", "LFO", "Voices"],
        ["Delay", "Mapper Steps", "Snapshot Sequencer"],
    ]),
]
ROWS = [row for _, rows in MODULE_PAGES for row in rows]


def page_of(pane_name):
    for page, rows in MODULE_PAGES:
        if any(pane_name in row for row in rows):
            return page
    raise KeyError(pane_name)

# The snapshot sequencer: its controls in a block on the left, the eight
# snapshots' step faders on the right, the step lamps under them.
SEQUENCER_CELLS = [
    [menu("Seq1", "Time", "Clock"), knob("Seq1", "Div", "Divide"), menu("Seq1", "gate", "Gate Mode"),
     meter("Seq1", "SnpM", "Snapshot")],
    [menu("Seq1", "Mul1", "Multiply 1"), menu("Seq1", "Mul2", "Multiply 2"),
     menu("Seq1", "Mul3", "Multiply 3"), menu("Seq1", "Mul4", "Multiply 4")],
    [knob("Seq1", "SnMo", "Morph"), src("Seq1", "SnMS", "Morph Src"), knob("Seq1", "SnMD", "Morph Mod")],
]
SEQUENCER_COLUMNS = 4


class Writer:
    def __init__(self):
        self.lines = []
        self.trailer = []

    def control(self, kind, nm, b, parent, mask=1):
        # The editor takes whole points only.
        b = tuple(float(round(v)) for v in b)
        self.lines.append("")
        self.lines.append("CONTROL type='%s' name='%s' bounds='%.2f %.2f %.2f %.2f' parent='%s' layerMask='%d'"
                          % (kind, esc(nm), b[0], b[1], b[2], b[3], esc(parent), mask))

    def prop(self, nm, key, value, i=0):
        self.lines.append("PROPERTY control='%s' name='%s' id='%d' value='%s'" % (esc(nm), key, i, esc(value)))

    def late(self, nm, key, value, i=0):
        self.trailer.append("PROPERTY control='%s' name='%s' id='%d' value='%s'" % (esc(nm), key, i, esc(value)))

    def param(self, nm, port, module, parameter, fmt=None):
        line = "PARAMETER control='%s' port='%s' module='%s' parameter='%s'" % (esc(nm), port, module, esc(parameter))
        if fmt:
            line += " valuestring='%s'" % fmt
        self.lines.append(line)

    def colours(self, nm, values):
        for i, v in enumerate(values):
            self.prop(nm, "colours", v, i)

    def graphics(self, nm, count, first="none"):
        for i in range(count):
            self.prop(nm, "graphics", first if i == 0 else "none", i)


def esc(s):
    return s.replace("'", "''")


def caption(w, nm, b, text, parent, ink="hint", align=None):
    """A label that clicks pass through: a caption, or the text over a
    button."""
    w.control("Label", nm, b, parent)
    w.colours(nm, ["none", ink])
    w.graphics(nm, 1)
    w.prop(nm, "labeltext", text)
    w.prop(nm, "clickThrough", "yes")
    w.late(nm, "font", FONT)
    if align:
        w.late(nm, "FontAlignment", align)
    w.late(nm, "clickThrough", "YES")


def cell(w, c, x, y, parent, cw=CW, sockets=True):
    """One cell `cw` wide at (x, y), the cell's top left in its pane; a
    wider cell has a wider box. A selector of the voice engine's sources
    gets an input socket when `sockets` (its page holds the sources)."""
    kind, m, p, cap, extra = c
    if kind == "gap":
        return
    nm = "%s %s" % (m, p)
    box_w = max(BOX_W, cw - 4)
    cx = x + cw / 2.0
    mid = y + 3 + KNOB / 2.0  # the middle of the knob row
    if kind == "knob":
        w.control("Knob", nm, (cx - KNOB / 2.0, y + 3, KNOB, KNOB), parent)
        w.graphics(nm, 3)
        w.param(nm, "Knob Value", m, p, extra)
    elif kind == "menu":
        w.control("Display", nm, (cx - box_w / 2.0, mid - BOX_H / 2.0, box_w, BOX_H), parent)
        w.colours(nm, ["back", "edge", "ink", "none"])
        w.graphics(nm, 2)
        if extra:
            w.prop(nm, "valueList", extra, 1)
        w.param(nm, "integer", m, p)
        w.late(nm, "font", FONT)
        w.late(nm, "Drag Mode", "force menu")
        if extra == "SourceMenu" and sockets:
            input_socket(w, m, p, cx, mid + BOX_H / 2.0 + 1, parent)
    elif kind == "button":
        w.control("Button On-Off", nm, (cx - BOX_W / 2.0 + 6, mid - BOX_H / 2.0, BOX_W - 12, BOX_H), parent)
        w.colours(nm, ["edge", "edge", "ink", "accent", "none"])
        w.graphics(nm, 4)
        w.param(nm, "Button Value", m, p)
    elif kind == "name":
        w.control("Label", nm, (cx - BOX_W / 2.0, mid - BOX_H / 2.0, BOX_W, BOX_H), parent)
        w.colours(nm, ["back", "accent"])
        w.graphics(nm, 1)
        w.param(nm, "Text", m, p)
        w.prop(nm, "inputTitle", "Module name" if p == "Label" else cap)
        w.late(nm, "font", FONT)
    elif kind == "meter":
        w.control("Meter", nm, (cx - BOX_W / 2.0 + 4, mid - 4, BOX_W - 8, 8), parent)
        w.colours(nm, ["back", "edge", "lamp"] + ["none"] * 7)
        w.graphics(nm, 3)
        w.param(nm, "Meter Value", m, p)
        w.prop(nm, "direction", "horizontal")
    caption(w, nm + " Cap", (x + 1, y + KNOB + 6, cw - 2, CAP_H), cap, parent)


def pane_size(columns, rows, cw=CW):
    return PAD * 2 + columns * cw, HEAD + PAD + len(rows) * RH


def pane(w, pname, title, b, named=None, overlay=False, parent="Pulsemire", mask=1, rounded=False):
    """A pane with its title band: the title on the left and, for a module
    with a name of its own, that name on the right, editable. An overlay
    pane floats over the modules, hidden until its button opens it. A
    rounded pane (the pages' own panes) is a plain rounded panel whose
    title stands on the panel."""
    w.control("RoundedPane" if rounded else "Pane", pname, b, parent, mask)
    w.colours(pname, ["panel", "title", "none", "none"])
    w.graphics(pname, 1, "defaultRoundRect" if rounded else "modulePane")
    w.prop(pname, "layer", "Layer 1")
    w.late(pname, "BlendMode", "normal")
    w.late(pname, "Radius", "12.00")
    if overlay:
        w.late(pname, "hideOnInit", "YES")
        w.late(pname, "Z Layer", "20")
    else:
        w.late(pname, "isAboveOverlays", "NO")
    hn = pname + " Header"
    w.control("Header", hn, (4, 2, b[2] - 8, 18) if rounded else (0, 0, b[2], 18), pname)
    w.colours(hn, ["none", "none", "ink", "none", "none", "accent"])
    w.graphics(hn, 4)
    w.prop(hn, "labeltext", title)
    w.late(hn, "FontAlignment", "left")
    if named is None:
        return
    m, p, cap = named if isinstance(named, tuple) else (named, "Label", "Name")
    nm = "%s %s" % (m, p)
    x = b[2] - PAD - 6 - BOX_W
    w.control("Label", nm, (x, 1, BOX_W, BOX_H), pname)
    w.colours(nm, ["back", "accent"])
    w.graphics(nm, 1)
    w.param(nm, "Text", m, p)
    w.prop(nm, "inputTitle", "Module name" if p == "Label" else cap)
    w.late(nm, "font", FONT)
    caption(w, nm + " Cap", (x - 44, 2, 40, CAP_H), cap, pname, align="right")


def grid(w, pname, rows, x0, y0, width, columns, cell_w=CW):
    """The rows of cells `cell_w` wide, spread over `width`."""
    step = width / float(columns)
    sockets = page_of(pname) == page_of("Sources")
    for r, row in enumerate(rows):
        for k, c in enumerate(row):
            cell(w, c, x0 + k * step + (step - cell_w) / 2.0, y0 + r * RH, pname, cell_w, sockets)


# ---------------------------------------------------------------- cables
# Every routing selector (a display of the voice engine's sources) has an
# input socket under its box; the pane "Sources" holds one output socket
# per source, named "Wire@" + the source's value text (as the engine names
# the value), so a cable dragged from it onto a selector's socket sets the
# selector to that source. The socket of the routing's first output keeps
# the cables' order and colours in the voice engine's two texts.
SOCKET = 9
WIRE_BOSS = ("PhsIV", "OutSrc1")

# (heading, [(value text, label)]) in the order of the selectors' grouped
# menu (Pulsemire_ModulationMenu.cpp: "SourceMenu").
SOURCE_GROUPS = [
    ("Oscillators", [("Osc1", "Osc1"), ("Osc2", "Osc2"), ("Osc3", "Osc3"), ("Osc4", "Osc4"),
                     ("Osc1 raw wave", "Osc1 raw"), ("Osc2 raw wave", "Osc2 raw"),
                     ("Osc3 raw wave", "Osc3 raw"), ("Osc4 raw wave", "Osc4 raw")]),
    ("Filters", [(n, n) for n in ["Lowpass1", "Highpass1", "Lowpass2", "Highpass2", "BP1", "BP2",
                                  "LP6_1", "LP6_2", "LP12_1", "LP12_2", "LP18_1", "LP18_2",
                                  "Filter3 LP", "Filter3 HP", "Filter3 BP", "Filter4 LP",
                                  "Filter4 HP", "Filter4 BP"]]),
    ("Mixers and shapers", [(n, n) for n in ["Multiple1", "Multiple2", "Multiple3", "Multiple4",
                                             "Inverter1", "Inverter2", "Rectifier1", "Rectifier2",
                                             "Quantiser1", "S&H1", "Lag1A", "Lag1B", "Lag2A",
                                             "Lag2B"]]),
    ("Modulators", [(n, n) for n in ["ADSR1", "ADSR2", "ADSR3", "ADSR4", "LFO1 Tri", "LFO1 Sqr",
                                     "LFO1 Rnd", "LFO2 Tri", "LFO2 Sqr", "LFO2 Rnd", "Map1", "Map2",
                                     "Ramp1", "Ramp2", "Seq4", "Seq8", "Seq12", "Seq16"]]),
    ("Playing", [(n, n) for n in ["Gate", "Velocity", "Key1", "Key2", "ModWheel", "PitchWheel",
                                  "Pressure", "Breath", "XPress"]]),
    ("Others", [(n, n) for n in ["Pink", "White", "Current", "Random", "Alternate", "StackIndex"]]),
]
SOURCE_ROWS = 9      # sockets in a column
SOURCE_COL = 78      # a column: the socket and its name
SOURCE_PITCH = 14    # one socket under the next


def socket_colours(w, nm, kind):
    # Ring, inner edge (and for an input the outer), the cable's colour
    # (a plugged cable's own, from "WireC1" .. "WireC6").
    if kind == "in":
        w.colours(nm, ["title", "hint", "none", "none"])
    else:
        w.colours(nm, ["title", "accent", "none"])
    w.graphics(nm, 1)


def input_socket(w, m, p, cx, top, parent):
    nm = "%s %s Socket" % (m, p)
    w.control("Wire In", nm, (cx - SOCKET / 2.0, top, SOCKET, SOCKET), parent)
    socket_colours(w, nm, "in")
    w.param(nm, "Wire Param", m, p)
    if (m, p) == WIRE_BOSS:
        w.param(nm, "WireSeqText", "PhsIV", "WSeq")
        w.param(nm, "WireColourText", "PhsIV", "Cmap")


def source_columns():
    return sum((len(items) + SOURCE_ROWS - 1) // SOURCE_ROWS for _, items in SOURCE_GROUPS)


def sources_size():
    return (PAD * 2 + source_columns() * SOURCE_COL,
            HEAD + PAD + CAP_H + 2 + SOURCE_ROWS * SOURCE_PITCH + PAD)


def sources_pane(w, b, parent, mask):
    pname = "Sources"
    pane(w, pname, "Sources (drag a cable onto a selector's socket)", b, parent=parent, mask=mask)
    column = 0
    top = HEAD + PAD
    for heading, items in SOURCE_GROUPS:
        columns = (len(items) + SOURCE_ROWS - 1) // SOURCE_ROWS
        x0 = PAD + column * SOURCE_COL
        caption(w, "Sources %s Cap" % heading, (x0 + 2, top, columns * SOURCE_COL - 4, CAP_H), heading,
                pname, align="left")
        for i, (value, label) in enumerate(items):
            x = x0 + (i // SOURCE_ROWS) * SOURCE_COL + 2
            y = top + CAP_H + 2 + (i % SOURCE_ROWS) * SOURCE_PITCH
            nm = "Wire@" + value
            w.control("Wire Out", nm, (x, y + (SOURCE_PITCH - SOCKET) / 2.0, SOCKET, SOCKET), pname)
            socket_colours(w, nm, "out")
            ln = nm + " Name"
            w.control("Label", ln, (x + SOCKET + 3, y, SOURCE_COL - SOCKET - 7, SOURCE_PITCH), pname)
            w.colours(ln, ["none", "ink"])
            w.graphics(ln, 1)
            w.prop(ln, "labeltext", label)
            w.late(ln, "font", FONT)
            w.late(ln, "FontAlignment", "left")
        column += columns


# The scope: the oscilloscope's trace, redrawn while its update meter
# moves; its input is the selector a source dropped on it sets.
SCOPE_W = 216
SCOPE_H = 132


def scope_pane(w, b, parent, mask):
    pname = "Scope"
    pane(w, pname, "Scope", b, parent=parent, mask=mask)
    nm = "Scope Trace"
    w.control("DataGraph", nm, (PAD, HEAD + PAD, b[2] - 2 * PAD, b[3] - HEAD - 2 * PAD), pname)
    w.colours(nm, ["back", "edge", "lamp", "none", "hint", "edge", "none", "none"])
    w.graphics(nm, 2)
    w.param(nm, "Oscilloscope", "Scope1", "Plot")
    w.param(nm, "DoUpdate", "Scope1", "upd")
    w.param(nm, "ScopeSource1", "Scope1", "Inp")
    w.late(nm, "font", FONT)


# The keyboard: 61 keys (C2 .. C7) that play the voice circuit's internal
# note; the keys the engine holds light up (the graphics "keyWhiteHeld"
# and "keyBlackHeld", sized for KEY_W x KEY_H keys).
KEY_W = 11
KEY_H = 110


def keyboard_pane(w, b, parent, mask):
    pname = "Keyboard"
    pane(w, pname, "Keyboard", b, parent=parent, mask=mask)
    nm = "Keyboard Keys"
    width = 36 * KEY_W
    w.control("Keyboard", nm, ((b[2] - width) / 2.0, HEAD + PAD + 4, width, KEY_H), pname)
    w.colours(nm, ["ink", "back", "none"])
    w.prop(nm, "graphics", "none", 0)
    w.prop(nm, "graphics", "none", 1)
    w.prop(nm, "graphics", "none", 2)
    w.prop(nm, "graphics", "keyWhiteHeld", 3)
    for pitch in range(12):
        black = pitch in (1, 3, 6, 8, 10)
        w.prop(nm, "graphics", "keyBlackHeld" if black else "keyWhiteHeld", 4 + pitch)
    w.param(nm, "InternalKey", "VCC", "RNote")
    w.param(nm, "InternalVel", "VCC", "RVel")
    w.param(nm, "KeyPressed", "VCC", "KeyP")



def sequencer(w, b, parent="Pulsemire", mask=1):
    pname = "Snapshot Sequencer"
    pane(w, pname, "Snapshot Sequencer", b, parent=parent, mask=mask)
    block = SEQUENCER_COLUMNS * CW
    grid(w, pname, SEQUENCER_CELLS, PAD, HEAD + PAD, block, SEQUENCER_COLUMNS)
    # The snapshots: a caption and 16 faders each, the step lamps below.
    left = PAD + block + 8
    capw = 64
    fx = left + capw
    fw = b[2] - fx - PAD
    top = HEAD + PAD
    lamps = 10
    bank_h = (b[3] - top - PAD - lamps) / 8.0
    for s in range(8):
        y = top + s * bank_h
        cn = "Snapshot %d Caption" % (s + 1)
        w.control("Label", cn, (left, y + (bank_h - CAP_H) / 2.0, capw - 4, CAP_H), pname)
        w.colours(cn, ["none", "hint"])
        w.graphics(cn, 1)
        w.prop(cn, "labeltext", "Snapshot %d" % (s + 1))
        w.late(cn, "font", FONT)
        fn = "Snapshot %d Steps" % (s + 1)
        w.control("FaderBox16", fn, (fx, y + 1, fw, bank_h - 2), pname)
        w.colours(fn, ["back", "edge", "accent", "lamp"])
        w.graphics(fn, 3)
        for k in range(16):
            w.param(fn, "Value %d" % (k + 1), "Seq1", "V%d_%d" % (s + 1, k + 1), "generic")
        w.prop(fn, "direction", "vertical")
    step = fw / 16.0
    for k in range(16):
        ln = "Step %d Lamp" % (k + 1)
        w.control("Meter", ln, (fx + k * step + step / 2.0 - 4, b[3] - PAD - 8, 8, 8), pname)
        w.colours(ln, ["back", "edge", "lamp"] + ["none"] * 7)
        w.graphics(ln, 3)
        w.param(ln, "Meter Value", "Seq1", "SRL%d" % (k + 1))
        w.prop(ln, "direction", "horizontal")


def steps_pane(w, pname, b):
    """The mapper's step editor over the whole pane: 128 steps get two
    pixels each; its count and running step come from the mapper."""
    nm = "Mapper Step Editor"
    x, y = PAD, HEAD + PAD
    width = b[2] - 2 * PAD
    height = b[3] - y - PAD - CAP_H - 2
    w.control("GenericStep", nm, (x, y, width, height), pname)
    w.colours(nm, ["back", "edge", "ink", "accent", "none", "hint", "lamp", "none"])
    w.graphics(nm, 1)
    w.param(nm, "Steps", "MMap1", "Stps")
    w.param(nm, "Meter", "MMap1", "Run")
    w.param(nm, "NumSteps", "MMap1", "Num")
    caption(w, nm + " Cap", (x + 1, y + height + 2, width - 2, CAP_H), "Step Values", pname)


def text_button(w, nm, b, text, pane, parent="Pulsemire"):
    """A button that opens and closes `pane`, its text a label over it."""
    w.control("Button On-Off", nm, b, parent)
    # No text colour: the label over the button is its text.
    w.colours(nm, ["title", "edge", "none", "accent", "none"])
    w.graphics(nm, 4)
    w.late(nm, "clientpane", pane, 1)
    caption(w, nm + " Text", b, text, parent, ink="ink")


def midi_pane(w, x, y):
    """The MIDI controller assignments: the table named "MidiAssignMenu"
    (the engine addresses its notices to that name)."""
    pname = "MidiAssignPane"
    pane(w, pname, "MIDI Controllers", (x, y, 648, 300), overlay=True)
    nm = "MidiAssignMenu"
    w.control("MidiAssignMenu", nm, (8, 26, 632, 260), pname)
    w.colours(nm, ["back", "edge", "ink", "panel", "edge", "hint", "accent", "back", "accent",
                   "hint", "title", "ink", "panel"])
    w.graphics(nm, 3)
    for key, value in [("FontSize", "10.00"), ("maxDisplayedRows", "12"), ("headerFontSize", "10.00"),
                       ("headerOffsetY", "16.00"), ("offsetXRowIndex", "34.00"),
                       ("widthScrollbar", "12.00"), ("widthParamName", "200.00"),
                       ("widthChannel", "54.00"), ("widthControllerNr", "70.00"),
                       ("widthMode", "74.00"), ("widthResolution", "108.00"),
                       ("widthAddButton", "70.00"), ("widthDeleteAll", "90.00"),
                       ("offsetXDeleteAll", "12.00"), ("offsetYToolbar", "10.00")]:
        w.late(nm, key, value)
    w.late(nm, "font", FONT)


def preferences_pane(w, x, y):
    """The preferences: the menu named "PreferencesMenu" (PreferencesMenu.txt
    configures it) and the note line it writes into "PreferencesMenuInfo"."""
    pname = "PreferencesPane"
    pane(w, pname, "Settings", (x, y, 420, 530), overlay=True)
    nm = "PreferencesMenu"
    w.control("PreferencesMenu", nm, (8, 24, 402, 450), pname)
    w.colours(nm, ["back", "edge", "ink", "panel", "edge", "back", "accent", "ink", "title", "hint"])
    w.graphics(nm, 3)
    w.late(nm, "font", FONT)
    info = "PreferencesMenuInfo"
    w.control("Label", info, (8, 480, 404, 42), pname)
    w.colours(info, ["none", "hint"])
    w.graphics(info, 1)
    w.prop(info, "labeltext", "")
    w.late(info, "font", FONT)
    w.late(info, "FontAlignment", "left")


def skin_switch(w):
    """The look of the editor, right of the name: a press opens the menu of
    the skins, the window sizes (PCore "GScale" -3 to 10, 70 % to 200 %),
    text antialiasing and gamma."""
    nm = "Skin Switch"
    b = (148, 8, 50, 18)
    w.control("GSwitch", nm, b, "Pulsemire")
    w.colours(nm, ["none", "edge"])
    w.graphics(nm, 1)
    caption(w, nm + " Text", b, "View", "Pulsemire", ink="ink")
    caption(w, nm + " Cap", (b[0] - 4, b[1] + b[3] + 1, b[2] + 8, CAP_H), "Skin & Size", "Pulsemire")


# The preset bar in the top bar, from x = PRESET_BAR_X: the step buttons
# (our own triangles), the name of the current preset, the save button.
PRESET_BAR_X = 206


def preset_bar(w):
    x, y, h = PRESET_BAR_X, 8, 18
    for nm, graphic, action, bx in (("Preset Previous", "presetPrevious", "70767072", x),
                                    ("Preset Next", "presetNext", "6E657072", x + 26)):
        w.control("Button On-Off", nm, (bx, y, 22, h), "Pulsemire")
        w.colours(nm, ["none", "edge", "none", "none", "none"])
        w.prop(nm, "graphics", graphic, 0)
        for i in range(1, 4):
            w.prop(nm, "graphics", "none", i)
        w.prop(nm, "ActionID", action, 1)
        w.prop(nm, "PushOnly", "Yes", 1)
    caption(w, "Preset Step Cap", (x, y + h + 1, 48, CAP_H), "Presets", "Pulsemire")
    nm = "Preset Name"
    w.control("Label", nm, (x + 54, y, 300, h), "Pulsemire")
    w.colours(nm, ["panel", "ink"])
    w.graphics(nm, 1)
    w.param(nm, "Text", "PCore", "PFile")
    w.late(nm, "font", FONT)
    w.late(nm, "FontSize", "10.00")
    w.late(nm, "FontVOffset", "0.00")
    caption(w, "Preset Name Cap", (x + 54, y + h + 1, 300, CAP_H), "Current Preset", "Pulsemire")
    # The save button reads as the other buttons of the top bar: filled,
    # framed, its word on it.
    nm = "Preset Save"
    b = (x + 360, y, 40, h)
    w.control("PresetSaver", nm, b, "Pulsemire")
    w.colours(nm, ["title", "edge", "ink", "none", "none"])
    w.graphics(nm, 2)
    caption(w, "Preset Save Text", b, "Save", "Pulsemire", ink="ink")


# ---------------------------------------------------------------- pages
# The area under the top bar is a pane of three pages; the tab strip in the
# top bar, right of the preset bar, switches them. Only the chosen page is
# shown (the pane starts on its first layer, "Synth"); each page's panes
# are children of "Pages" on that page's layer, placed in its coordinates.
PAGES = [page for page, _ in MODULE_PAGES] + ["Modulation", "Browser"]
TABS_X = PRESET_BAR_X + 412   # right of the preset bar's save button
TAB_W = 68


def page_mask(page):
    return 1 << PAGES.index(page)


def pages_pane(w, b):
    w.control("Pane", "Pages", b, "Pulsemire")
    w.colours("Pages", ["none", "none", "none", "none"])
    w.graphics("Pages", 1)
    for i, page in enumerate(PAGES):
        w.prop("Pages", "layer", page, i)
    w.late("Pages", "BlendMode", "normal")
    w.late("Pages", "isAboveOverlays", "NO")


def page_tabs(w):
    """The tab strip of the pages, captioned as the preset bar's controls
    are; it keeps working while MIDI learn is on."""
    nm = "Page Tabs"
    b = (TABS_X, 8, TAB_W * len(PAGES), 18)
    w.control("LayerSelector", nm, b, "Pulsemire")
    w.colours(nm, ["panel", "edge", "ink", "accent", "back"])
    w.graphics(nm, 2)
    w.late(nm, "clientpane", "Pages", 0)
    w.late(nm, "throughMidiLearn", "yes", 0)
    caption(w, "Page Tabs Cap", (b[0], b[1] + b[3] + 1, b[2], CAP_H), "Pages", "Pulsemire")


# The modulation page: four tables, each listing the inputs that take the
# source it watches (chosen from its context menu's "Mod Source"), with
# their depths; two by two over the page. Each pane's title names the
# source its table watches (the table keeps it so), and the tables speak
# the Synth page's words: the sources as the source menus name them, the
# inputs as "<pane>: <caption>" of their selectors there.
MOD_TABLES = [("Modulation A", "LFO1 Tri"), ("Modulation B", "Env1"),
              ("Modulation C", "Env2"), ("Modulation D", "ModWhl")]
MOD_ROWS = 7
MOD_TITLE = "Modulated by %s"

# The engine's modulation sources by their engine names, as the source
# menus of the Synth page name them (Pulsemire_ModulationMenu.cpp,
# "ModulationMenu").
SOURCE_WORDS = [("ModWhl", "Mod Wheel"), ("PitchW", "Pitch Wheel"), ("CtrlA", "Control A"),
                ("CtrlB", "Control B"), ("Gate", "Gate"), ("Velocity", "Velocity"),
                ("Pressure", "Pressure"), ("KeyFollow", "KeyFollow"), ("KeyFollow2", "KeyFollow2"),
                ("Alternate", "Alternate"), ("Random", "Random"), ("StackVoice", "Constant"),
                ("Env1", "Envelope 1"), ("Env2", "Envelope 2"), ("LFO1 Tri", "LFO Tri"),
                ("LFO1 Sqr", "LFO Square"), ("LFO1 Rnd", "LFO Rnd"), ("LFO1 Sine", "LFO Sine"),
                ("MMap1", "Mapper"), ("CV1", "CV1"), ("CV2", "CV2")]

# Every modulation input of the engine (a selector of modulation sources):
# (module, selector, its depth or None, words when the Synth page has no
# control for it).
MOD_INPUTS = [
    ("ENV1", "VSrc", "Vel", None), ("ENV1", "RMSrc", "RMod", None), ("ENV1", "LMSrc", "LMod", None),
    ("ENV2", "VSrc", "Vel", None), ("ENV2", "RMSrc", "RMod", None), ("ENV2", "LMSrc", "LMod", None),
    ("PhsIV", "KeySrc", None, None), ("PhsIV", "VtoS", "VtoD", None),
    ("PhsIV", "VSrc", None, "Voice Routing and Outputs: Velocity Src"),
    ("PhsIV", "StkSrc", None, "Voice Routing and Outputs: Stack Src"),
    ("LFO1", "DMS1", "DMD1", None), ("LFO1", "FMS1", "FMD1", None),
    ("MMap1", "MSrc", None, None),
    ("VCA1", "Gate", None, None), ("VCA1", "VCA", None, None), ("VCA1", "PanSrc", "PanDpt", None),
    ("VCA1", "ModSrc", "ModDpt", "Amplifiers: Amp 1 Mod Src"),
    ("VCA2", "Gate", None, None), ("VCA2", "VCA", None, None), ("VCA2", "PanSrc", "PanDpt", None),
    ("VCA2", "ModSrc", "ModDpt", "Amplifiers: Amp 2 Mod Src"),
    ("Scope1", "Mod", None, "Scope: Mod Src"),
]


def synth_page_words():
    """(module, parameter) -> "<pane title>: <caption>" of every cell of
    the module panes."""
    words = {}
    for pane_def in PANES:
        title, rows = pane_def[1], pane_def[3]
        for row in rows:
            for kind, m, p, cap, _ in row:
                if kind != "gap":
                    words[(m, p)] = "%s: %s" % (title, cap)
    return words


def modulation_words(w, nm):
    """The table's vocabulary: source names, input words and depths."""
    for engine, shown in SOURCE_WORDS:
        w.late(nm, "sourceName", "%s->%s" % (engine, shown), 1)
    page = synth_page_words()
    for m, p, depth, own in MOD_INPUTS:
        words = own or page[(m, p)]
        assert "'" not in words and "->" not in words, words
        w.late(nm, "inputName", "%s:%s->%s" % (m, p, words), 1)
    for m, p, depth, _ in MOD_INPUTS:
        if depth:
            w.late(nm, "inputDepth", "%s:%s->%s" % (m, p, depth), 1)


def modulation_page(w, width, height):
    mask = page_mask("Modulation")
    pw = (width - 3 * GAP) / 2.0
    ph = (height - 3 * GAP) / 2.0
    shown = dict(SOURCE_WORDS)
    for i, (pname, watched) in enumerate(MOD_TABLES):
        b = (GAP + (i % 2) * (pw + GAP), GAP + (i // 2) * (ph + GAP), pw, ph)
        pane(w, pname, MOD_TITLE % shown[watched], b, parent="Pages", mask=mask, rounded=True)
        caption(w, pname + " Hint", (b[2] - 16 - 260, 4, 260, CAP_H),
                "Right-click the table to choose its source", pname, align="right")
        nm = pname + " Table"
        w.control("ModulationTable", nm, (10, HEAD + 6, b[2] - 20, b[3] - HEAD - 16), pname)
        w.colours(nm, ["back", "edge", "ink", "panel", "edge", "hint", "accent", "back", "edge",
                       "hint", "title", "ink", "panel", "accent", "edge", "ink"])
        w.graphics(nm, 5)
        # Rows 15 points high with the text centred in them (the font
        # control's offset of -2 would set it on the cell's top edge).
        for key, value in [("FontSize", "10.00"), ("FontVOffset", "0.50"), ("rowHeightFactor", "1.50"),
                           ("maxDisplayedRows", str(MOD_ROWS)),
                           ("headerFontSize", "10.00"), ("headerOffsetY", "20.00"),
                           # The row numbers end 4 font sizes from the left.
                           ("offsetXRowIndex", "44.00"), ("widthScrollbar", "12.00"),
                           ("offsetYToolbar", "10.00"), ("widthParameter", "270.00"),
                           ("widthMod Depth", "150.00"), ("widthMod Depth 2", "90.00"),
                           ("widthDelete", "14.00")]:
            w.late(nm, key, value)
        w.late(nm, "font", FONT)
        modulation_words(w, nm)
        w.late(nm, "titleControl", pname + " Header", 1)
        w.late(nm, "titleFormat", MOD_TITLE, 1)
        w.late(nm, "watchedModSource", watched, 1)


# The browser page: the preset browser over the "Presets" list (folder
# tree or tag filter, preset list, inspector; the search field and the
# database indicator on top, its options below) and, right of it, the
# taggers of the current preset.
TAGS_W = 300


def browser_button(w, nm, b, parent, action=None, text=None, graphic=None):
    """A button of the browser: its text from the browser (the modes,
    restore), from a label over it, or a picture (the menus, the folder
    steps) without text."""
    w.control("Button On-Off", nm, b, parent)
    if graphic:
        w.colours(nm, ["none", "edge", "none", "none", "none"])
    else:
        w.colours(nm, ["panel", "edge", "ink" if text is None else "none", "accent", "none"])
    w.graphics(nm, 4, graphic or "none")
    if action:
        w.prop(nm, "ActionID", action, 1)
    if text:
        caption(w, nm + " Text", b, text, parent, ink="ink")


def browser_stack(w, nm, b, parent, orientation=None, flexible=""):
    w.control("Layout-Stack", nm, b, parent)
    if orientation:
        w.prop(nm, "orientation", orientation)
    if "H" in flexible:
        w.prop(nm, "Resize Type H", "Flexible")
    if "V" in flexible:
        w.prop(nm, "Resize Type V", "Flexible")


def list_colours(w, nm):
    w.colours(nm, ["back", "ink", "accent", "back"])


def browser_page(w, width, height):
    mask = page_mask("Browser")
    bw = width - 3 * GAP - TAGS_W
    b = (GAP, GAP, bw, height - 2 * GAP)
    pname = "Browser Pane"
    pane(w, pname, "Presets", b, parent="Pages", mask=mask, rounded=True)
    nm = "Preset Browser"
    inner = (PAD, HEAD, b[2] - 2 * PAD, b[3] - HEAD - PAD)
    bwid, bh = inner[2], inner[3]
    w.control("PresetBrowser", nm, inner, pname)
    # Background, border; the indicator off (ready) and on (scanning):
    # background, frame, text, progress.
    w.colours(nm, ["none", "edge", "title", "edge", "ink", "accent",
                   "title", "accent", "ink", "accent"])
    w.graphics(nm, 1)
    w.prop(nm, "columns", "4")
    w.prop(nm, "spacing", "6")
    w.prop(nm, "margin H", "4")
    w.prop(nm, "margin V", "28")
    # The top row: the two modes, the search field, the indicator, the
    # restore button and the name it restores.
    top, rh = 4, 18
    browser_button(w, "_DirectoryButton", (4, top, 80, rh), nm)
    browser_button(w, "_SearchButton", (88, top, 80, rh), nm)
    si = "_SearchTextInput"
    w.control("TextInput", si, (176, top, 320, rh), nm)
    w.colours(si, ["back", "panel", "ink", "hint", "hint", "hint", "accent"])
    w.late(si, "font", FONT)
    w.control("StateButton", "_DatabaseUpdateIndicator", (504, top, 70, rh), nm)
    browser_button(w, "_RestoreButton", (582, top, 80, rh), nm)
    rl = "_RestoreLabel"
    w.control("Label", rl, (668, top, bwid - 672, rh), nm)
    w.colours(rl, ["none", "hint"])
    w.prop(rl, "labeltext", "")
    w.late(rl, "font", FONT)
    w.late(rl, "FontAlignment", "left")
    # The options below the columns.
    oy = bh - rh - 2
    for i, (bn, action, text) in enumerate([("_ShowEmptyFoldersButton", "74676566", "Empty Folders"),
                                            ("_ShowJunkButton", "7467736A", "Junk"),
                                            ("_ShowTagInspectorButton", "74677469", "Tags in Info")]):
        browser_button(w, bn, (4 + i * 104, oy, 100, rh), nm, action, text)
    # The three columns (the browser lays them out over its width: 1, 2
    # and 1 of its four units); their first sizes here.
    ch = oy - 6 - 28
    unit = (bwid - 2 * 4 - 2 * 6) / 4.0
    x1, x2, x3 = 4, 4 + unit + 6, 4 + 3 * unit + 12
    browser_stack(w, "_PresetManagerStack", (x1, 28, unit, ch), nm)
    browser_stack(w, "_PresetManagerFrameStack", (0, 0, unit, ch), "_PresetManagerStack", flexible="HV")
    browser_stack(w, "_DisplayRootStack", (0, 0, unit, 18), "_PresetManagerFrameStack", "horizontal", "H")
    browser_button(w, "_FolderUpButton", (0, 0, 18, 18), "_DisplayRootStack", graphic="folderUp")
    browser_button(w, "_ClearFolderButton", (18, 0, 18, 18), "_DisplayRootStack", graphic="presetPrevious")
    dp = "_DisplayPathLabel"
    w.control("Label", dp, (36, 0, unit - 36, 18), "_DisplayRootStack")
    w.prop(dp, "Resize Type H", "Flexible")
    w.colours(dp, ["none", "ink"])
    w.late(dp, "font", FONT)
    pm = "_PresetManagerView"
    w.control("PresetManager", pm, (0, 18, unit, ch - 18), "_PresetManagerFrameStack")
    w.prop(pm, "Resize Type H", "Flexible")
    w.prop(pm, "Resize Type V", "Flexible")
    list_colours(w, pm)
    browser_stack(w, "_TagFilterFrameStack", (0, 0, unit, ch), "_PresetManagerStack", flexible="HV")
    tf = "_TagFilterView 1"
    w.control("TagFilter", tf, (0, 0, unit, ch), "_TagFilterFrameStack")
    w.prop(tf, "Resize Type H", "Flexible")
    w.prop(tf, "Resize Type V", "Flexible")
    for i, c in [(0, "back"), (3, "ink"), (7, "panel"), (9, "ink"), (10, "accent"), (12, "back")]:
        w.prop(tf, "colours", c, i)
    browser_stack(w, "_PresetSelectorStack", (x2, 28, 2 * unit + 6, ch), nm)
    browser_button(w, "_ViewMenuButtonPS", (0, 0, 40, 16), "_PresetSelectorStack", graphic="menuDown")
    ps = "_PresetSelectorView"
    w.control("PresetSelector", ps, (0, 16, 2 * unit + 6, ch - 16), "_PresetSelectorStack")
    w.prop(ps, "Resize Type H", "Flexible")
    w.prop(ps, "Resize Type V", "Flexible")
    list_colours(w, ps)
    browser_stack(w, "_PresetInspectorStack", (x3, 28, unit, ch), nm)
    browser_button(w, "_ViewMenuButtonPI", (0, 0, 40, 16), "_PresetInspectorStack", graphic="menuDown")
    pi = "_PresetInspectorView"
    w.control("PresetInspector", pi, (0, 16, unit, ch - 16), "_PresetInspectorStack")
    w.prop(pi, "Resize Type H", "Flexible")
    w.prop(pi, "Resize Type V", "Flexible")
    for i, c in [(0, "back"), (3, "ink"), (6, "panel"), (8, "ink"), (10, "ink"), (12, "hint"), (14, "hint")]:
        w.prop(pi, "colours", c, i)
    tags_pane(w, (GAP + bw + GAP, GAP, TAGS_W, height - 2 * GAP), mask)


# The taggers of the current preset: one per tag group, each under its
# caption; a click sets or clears a tag at once.
# (group, its meta parameter, rows of 20 points): the character's five
# pairs, the twelve features in two columns of 7, the eleven categories
# (their sub-tags open right of the chosen one).
TAGGERS = [("Character", "MetaCha", 5), ("Features", "MetaF", 7), ("Categories", "MetaCat", 11)]
TAG_ROW = 18


def tags_pane(w, b, mask):
    pname = "Preset Tags"
    pane(w, pname, "Tags of This Preset", b, parent="Pages", mask=mask, rounded=True)
    y = HEAD + 4
    for group, parameter, rows in TAGGERS:
        h = rows * TAG_ROW
        caption(w, "Tagger %s Cap" % group, (10, y, b[2] - 20, CAP_H), group, pname, align="left")
        nm = "Tagger %s" % group
        w.control("PresetTagger", nm, (10, y + CAP_H + 2, b[2] - 20, h), pname)
        w.colours(nm, ["back", "edge", "ink", "accent", "back"])
        w.param(nm, "meta text", "PCore", parameter)
        w.late(nm, "font", FONT)
        w.late(nm, "Rows", str(rows))
        y += CAP_H + 2 + h + 10


def learn_overlay(w, b):
    """The MIDI-learn overlay over the pages (the top bar stays free: its
    button ends learning). The engine's notices go to the name
    "MidiLearnPane"."""
    nm = "MidiLearnPane"
    w.control("MidiLearnPane", nm, b, "Pulsemire")
    w.colours(nm, ["learnTint", "none", "none", "none"])
    w.graphics(nm, 1)
    w.late(nm, "hideOnInit", "YES")



def layout():
    """Pane rectangles in their page: each row as tall as its tallest pane;
    the last pane of a row takes what is left of the widest row. Answers
    the rectangles, the editor's width and the bottom of its tallest page."""
    sizes = {}
    for pane_def in PANES:
        pname, columns, rows = pane_def[0], pane_def[2], pane_def[3]
        sizes[pname] = pane_size(columns, rows, pane_def[5] if len(pane_def) > 5 else CW)
    seq_h = HEAD + PAD + len(SEQUENCER_CELLS) * RH
    sizes["Snapshot Sequencer"] = (SEQUENCER_COLUMNS * CW + 8 + 64 + 16 * 24 + PAD * 2, seq_h)
    sizes["Sources"] = sources_size()
    sizes["Scope"] = (SCOPE_W, SCOPE_H)
    sizes["Keyboard"] = (36 * KEY_W + 2 * PAD, HEAD + PAD + KEY_H + 8)
    width = max(sum(sizes[n][0] for n in row) + GAP * (len(row) - 1) for row in ROWS)
    rects = {}
    bottom = TOP
    for _, rows in MODULE_PAGES:
        y = TOP
        for row in rows:
            h = max(sizes[n][1] for n in row)
            x = GAP
            for i, n in enumerate(row):
                w = sizes[n][0]
                if i == len(row) - 1:
                    w = GAP + width - x
                rects[n] = (x, y, w, h)
                x += w + GAP
            y += h + GAP
        bottom = max(bottom, y)
    return rects, GAP * 2 + width, bottom


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else SCRIPT
    with open(SCRIPT, encoding="utf-8") as f:
        old = f.read()
    # The definitions (defaults, colours, graphics) stay as they are.
    head = old[: old.index("/********************************************************\n*                                                       *\n*\t\t\t\t\t Controls")]
    rects, total_w, rows_bottom = layout()
    total_h = rows_bottom
    w = Writer()
    w.control("Pane", "Pulsemire", (0, 0, total_w, total_h), "root")
    w.lines[0:1] = []  # no blank line before the first control
    w.colours("Pulsemire", ["back", "back", "none", "none"])
    w.graphics("Pulsemire", 1)
    w.prop("Pulsemire", "layer", "Layer 1")
    w.late("Pulsemire", "BlendMode", "normal")
    w.late("Pulsemire", "Radius", "12.00")
    w.late("Pulsemire", "isAboveOverlays", "NO")

    w.control("Label", "Product Name", (10, 8, 130, 28), "Pulsemire")
    w.colours("Product Name", ["none", "accent"])
    w.graphics("Product Name", 1)
    w.prop("Product Name", "labeltext", "PULSEMIRE")
    w.late("Product Name", "font", "DejaVuSans-Bold")
    w.late("Product Name", "FontSize", "18.00")

    # The readout: what is touched or hovered, else the sound's name. It
    # draws its lines from its own edges, so its frame is a pane around it
    # and the readout sits a few points inside.
    rw = 300
    frame = "Readout Frame"
    w.control("Pane", frame, (total_w - GAP - rw, 4, rw, 36), "Pulsemire")
    w.colours(frame, ["panel", "edge", "none", "none"])
    w.graphics(frame, 1)
    w.prop(frame, "layer", "Layer 1")
    w.late(frame, "BlendMode", "normal")
    w.late(frame, "isAboveOverlays", "NO")
    w.control("InfoDisplay", "Readout", (5, 2, rw - 10, 32), frame)
    w.colours("Readout", ["none", "none", "ink"])
    w.graphics("Readout", 1)
    w.late("Readout", "font", FONT)
    w.late("Readout", "FontSize", "10.00")
    w.late("Readout", "bigFontScale", "1.80")
    w.late("Readout", "topOffset", "0.08")
    w.late("Readout", "bottomOffset", "0.50")
    w.late("Readout", "bigOffset", "0.12")

    skin_switch(w)
    preset_bar(w)

    # The pages reach from the top bar to the bottom of the modules' rows.
    pages_h = rows_bottom - TOP
    pages_pane(w, (0, TOP, total_w, pages_h))
    # The synth page: the modules, placed in the page's coordinates.
    for pane_def in PANES:
        pname, title, columns, rows, named = pane_def[:5]
        x, y, pw, ph = rects[pname]
        b = (x, y - TOP, pw, ph)
        pane(w, pname, title, b, named, parent="Pages", mask=page_mask(page_of(pname)))
        grid(w, pname, rows, PAD, HEAD + PAD, b[2] - 2 * PAD, columns,
             pane_def[5] if len(pane_def) > 5 else CW)
        if pname == "Mapper Steps":
            steps_pane(w, pname, b)
    x, y, pw, ph = rects["Snapshot Sequencer"]
    sequencer(w, (x, y - TOP, pw, ph), parent="Pages", mask=page_mask(page_of("Snapshot Sequencer")))
    for pname, make in (("Sources", sources_pane), ("Scope", scope_pane), ("Keyboard", keyboard_pane)):
        x, y, pw, ph = rects[pname]
        make(w, (x, y - TOP, pw, ph), "Pages", page_mask(page_of(pname)))
    modulation_page(w, total_w, pages_h)
    browser_page(w, total_w, pages_h)
    page_tabs(w)

    # The global area: MIDI assignments and settings, each a pane over the
    # modules opened by its button left of the readout.
    bx = total_w - GAP - rw - 6 - 70
    text_button(w, "MIDI Button", (bx, 4, 70, 16), "MIDI", "MidiAssignPane")
    text_button(w, "Settings Button", (bx, 24, 70, 16), "Settings", "PreferencesPane")
    text_button(w, "MIDI Learn Button", (bx - 6 - 70, 4, 70, 36), "MIDI Learn", "MidiLearnPane")
    midi_pane(w, GAP, TOP)
    preferences_pane(w, total_w - GAP - 420, TOP)
    learn_overlay(w, (0, TOP, total_w, pages_h))

    text = head
    text += "/********************************************************\n*                                                       *\n*\t\t\t\t\t Controls                            *\n*                                                       *\n********************************************************/\n\n"
    text += "\n".join(w.lines) + "\n"
    text += "\n/********************************************************\n*                                                       *\n*\t\t\t\t\tProperties                           *\n*                                                       *\n********************************************************/\n"
    text += "\n".join(w.trailer) + "\n"
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    print("%s: %d x %d points" % (out, total_w, total_h))


if __name__ == "__main__":
    main()
