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
  - the top bar holds the name, the preset bar (previous and next preset,
    the current preset's name, save) and the readout of the touched or
    hovered parameter (its module, name and value);
  - the "Presets" pane, a row of its own across the editor under the
    sequencer, browses the presets: the folder tree on the left, the presets
    of the selected folder on the right.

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
    ], None, 68),
    ("Global", "Output", 2, [
        [knob("main", "CcOp", "Level"), button("main", "#Delay1", "Delay")],
        [menu("PCore", "GScale", "Window Size")],
    ], None, 64),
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

# The rows of panes (names), top to bottom.
ROWS = [
    ["Oscillator 1", "Oscillator 2", "Routing"],
    ["Mixer 1", "Mixer 2", "Filter", "Lag", "Amplifiers", "Mapper", "Global"],
    ["Envelope 1", "Envelope 2", "LFO", "Voices"],
    ["Delay", "Mapper Steps", "Snapshot Sequencer"],
    ["Presets"],
]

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

    def control(self, kind, nm, b, parent):
        # The editor takes whole points only.
        b = tuple(float(round(v)) for v in b)
        self.lines.append("")
        self.lines.append("CONTROL type='%s' name='%s' bounds='%.2f %.2f %.2f %.2f' parent='%s' layerMask='1'"
                          % (kind, esc(nm), b[0], b[1], b[2], b[3], esc(parent)))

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


def caption(w, nm, b, text, parent):
    w.control("Label", nm, b, parent)
    w.colours(nm, ["none", "hint"])
    w.graphics(nm, 1)
    w.prop(nm, "labeltext", text)
    w.prop(nm, "clickThrough", "yes")
    w.late(nm, "font", FONT)
    w.late(nm, "clickThrough", "YES")


def cell(w, c, x, y, parent, cw=CW):
    """One cell `cw` wide at (x, y), the cell's top left in its pane; a
    wider cell has a wider box."""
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


def pane(w, pname, title, b, named=None, overlay=False):
    """A pane with its title band: the title on the left and, for a module
    with a name of its own, that name on the right, editable. An overlay
    pane floats over the modules, hidden until its button opens it."""
    w.control("Pane", pname, b, "Pulsemire")
    w.colours(pname, ["panel", "title", "none", "none"])
    w.graphics(pname, 1, "modulePane")
    w.prop(pname, "layer", "Layer 1")
    w.late(pname, "BlendMode", "normal")
    w.late(pname, "Radius", "12.00")
    if overlay:
        w.late(pname, "hideOnInit", "YES")
        w.late(pname, "Z Layer", "20")
    else:
        w.late(pname, "isAboveOverlays", "NO")
    hn = pname + " Header"
    w.control("Header", hn, (0, 0, b[2], 18), pname)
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
    cn = nm + " Cap"
    w.control("Label", cn, (x - 44, 2, 40, CAP_H), pname)
    w.colours(cn, ["none", "hint"])
    w.graphics(cn, 1)
    w.prop(cn, "labeltext", cap)
    w.prop(cn, "clickThrough", "yes")
    w.late(cn, "font", FONT)
    w.late(cn, "FontAlignment", "right")
    w.late(cn, "clickThrough", "YES")


def grid(w, pname, rows, x0, y0, width, columns, cell_w=CW):
    """The rows of cells `cell_w` wide, spread over `width`."""
    step = width / float(columns)
    for r, row in enumerate(rows):
        for k, c in enumerate(row):
            cell(w, c, x0 + k * step + (step - cell_w) / 2.0, y0 + r * RH, pname, cell_w)


def sequencer(w, b):
    pname = "Snapshot Sequencer"
    pane(w, pname, "Snapshot Sequencer", b)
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
    ln = nm + " Text"
    w.control("Label", ln, b, parent)
    w.colours(ln, ["none", "ink"])
    w.graphics(ln, 1)
    w.prop(ln, "labeltext", text)
    w.prop(ln, "clickThrough", "yes")
    w.late(ln, "font", FONT)
    w.late(ln, "clickThrough", "YES")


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
    pane(w, pname, "Settings", (x, y, 420, 330), overlay=True)
    nm = "PreferencesMenu"
    w.control("PreferencesMenu", nm, (8, 24, 402, 250), pname)
    w.colours(nm, ["back", "edge", "ink", "panel", "edge", "back", "accent", "ink", "title", "hint"])
    w.graphics(nm, 3)
    w.late(nm, "font", FONT)
    info = "PreferencesMenuInfo"
    w.control("Label", info, (8, 280, 404, 42), pname)
    w.colours(info, ["none", "hint"])
    w.graphics(info, 1)
    w.prop(info, "labeltext", "")
    w.late(info, "font", FONT)
    w.late(info, "FontAlignment", "left")


# The preset bar in the top bar, from x = PRESET_BAR_X: the step buttons
# (our own triangles), the name of the current preset, the save button.
PRESET_BAR_X = 206
PRESETS_MIN_W = 300  # the "Presets" pane: the tree and the preset list
PRESETS_H = 150      # its own row across the editor: eight preset rows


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
    nm = "Preset Save"
    w.control("PresetSaver", nm, (x + 360, y, 40, h), "Pulsemire")
    w.colours(nm, ["panel", "accent", "ink", "none", "none"])
    w.graphics(nm, 2)
    caption(w, "Preset Save Cap", (x + 360, y + h + 1, 40, CAP_H), "Save", "Pulsemire")


def presets_pane(w, b):
    pname = "Presets"
    pane(w, pname, "Presets", b)
    top = HEAD + PAD
    h = b[3] - top - PAD
    tree_w = 220
    nm = "Preset Folders"
    w.control("PresetManager", nm, (PAD, top, tree_w, h), pname)
    w.colours(nm, ["none", "ink", "edge", "accent", "edge", "hint"])
    w.graphics(nm, 1)
    nm = "Preset List"
    w.control("PresetSelector", nm, (PAD + tree_w + 4, top, b[2] - 2 * PAD - tree_w - 4, h), pname)
    w.colours(nm, ["none", "ink", "edge", "accent", "edge", "hint", "accent", "accent", "none",
                   "edge", "hint", "hint", "none", "edge"])
    w.graphics(nm, 10)


def layout():
    """Pane rectangles: each row as tall as its tallest pane; the last pane
    of a row takes what is left of the widest row."""
    sizes = {}
    for pane_def in PANES:
        pname, columns, rows = pane_def[0], pane_def[2], pane_def[3]
        sizes[pname] = pane_size(columns, rows, pane_def[5] if len(pane_def) > 5 else CW)
    seq_h = HEAD + PAD + len(SEQUENCER_CELLS) * RH
    sizes["Snapshot Sequencer"] = (SEQUENCER_COLUMNS * CW + 8 + 64 + 16 * 24 + PAD * 2, seq_h)
    sizes["Presets"] = (PRESETS_MIN_W, PRESETS_H)
    width = max(sum(sizes[n][0] for n in row) + GAP * (len(row) - 1) for row in ROWS)
    rects = {}
    y = TOP
    for row in ROWS:
        h = max(sizes[n][1] for n in row)
        x = GAP
        for i, n in enumerate(row):
            w = sizes[n][0]
            if i == len(row) - 1:
                w = GAP + width - x
            rects[n] = (x, y, w, h)
            x += w + GAP
        y += h + GAP
    return rects, GAP * 2 + width, y


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else SCRIPT
    with open(SCRIPT, encoding="utf-8") as f:
        old = f.read()
    # The definitions (defaults, colours, graphics) stay as they are.
    head = old[: old.index("/********************************************************\n*                                                       *\n*\t\t\t\t\t Controls")]
    rects, total_w, total_h = layout()
    w = Writer()
    w.control("Pane", "Pulsemire", (0, 0, total_w, total_h), "root")
    w.lines[0:1] = []  # no blank line before the first control
    w.colours("Pulsemire", ["back", "back", "none", "none"])
    w.graphics("Pulsemire", 1)
    w.prop("Pulsemire", "layer", "Layer 1")
    w.late("Pulsemire", "BlendMode", "normal")
    w.late("Pulsemire", "Radius", "12.00")
    w.late("Pulsemire", "isAboveOverlays", "NO")

    w.control("Label", "Product Name", (10, 8, 180, 28), "Pulsemire")
    w.colours("Product Name", ["none", "accent"])
    w.graphics("Product Name", 1)
    w.prop("Product Name", "labeltext", "PULSEMIRE")
    w.late("Product Name", "font", "DejaVuSans-Bold")
    w.late("Product Name", "FontSize", "18.00")

    # The readout: what is touched or hovered, else the sound's name.
    rw = 360
    w.control("InfoDisplay", "Readout", (total_w - GAP - rw, 4, rw, 36), "Pulsemire")
    w.colours("Readout", ["panel", "edge", "ink"])
    w.graphics("Readout", 1)
    w.late("Readout", "font", FONT)
    w.late("Readout", "FontSize", "10.00")
    w.late("Readout", "bigFontScale", "1.80")
    w.late("Readout", "topOffset", "0.08")
    w.late("Readout", "bottomOffset", "0.50")
    w.late("Readout", "bigOffset", "0.12")

    preset_bar(w)

    for pane_def in PANES:
        pname, title, columns, rows, named = pane_def[:5]
        b = rects[pname]
        pane(w, pname, title, b, named)
        grid(w, pname, rows, PAD, HEAD + PAD, b[2] - 2 * PAD, columns,
             pane_def[5] if len(pane_def) > 5 else CW)
        if pname == "Mapper Steps":
            steps_pane(w, pname, b)
    sequencer(w, rects["Snapshot Sequencer"])
    presets_pane(w, rects["Presets"])

    # The global area: MIDI assignments and settings, each a pane over the
    # modules opened by its button left of the readout.
    bx = total_w - GAP - rw - 6 - 70
    text_button(w, "MIDI Button", (bx, 4, 70, 16), "MIDI", "MidiAssignPane")
    text_button(w, "Settings Button", (bx, 24, 70, 16), "Settings", "PreferencesPane")
    midi_pane(w, GAP, TOP)
    preferences_pane(w, total_w - GAP - 420, TOP)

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
