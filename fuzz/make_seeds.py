#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>) from
the project's own fixtures and factory content, and from files this script
makes by each format's public layout (containers, MIDI files, PNG variants
through ImageMagick's convert, ZIP packages through Python's zipfile).

  fuzz/make_seeds.py                (run from anywhere; replaces fuzz/corpus)
  fuzz/make_seeds.py --dictionaries (only fuzz/dict, from the corpus as it is)

Seeds are kept few and small (the replay tests run every one of them in the
test build): a fuzzer finds its way from a small valid file faster than from
a large one, and the dictionaries (fuzz/dict) carry the keywords.
"""
import io
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
FACTORY = os.path.join(ROOT, "Content", "Audio", "Presets", "Vorn", "Pulsemire", "Factory")
SCRIPTS = os.path.join(ROOT, "Content", "Vorn", "Pulsemire", "Scripts")
TUNINGS = os.path.join(ROOT, "Content", "Vorn", "Tunefiles")


def read(*parts):
    with open(os.path.join(ROOT, *parts), "rb") as f:
        return f.read()


def seed(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def string_literals(path, pattern):
    """The first string literal of each line of a C++ test file matching
    `pattern` (a table row), with C escapes decoded."""
    out = []
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        for line in f:
            if not re.search(pattern, line):
                continue
            strings = re.findall(r'"((?:[^"\\]|\\.)*)"', line)
            if strings:
                out.append(strings)
    return out


def c_unescape(text):
    return text.encode("utf-8").decode("unicode_escape").encode("latin-1")


def factory_presets():
    """One preset of each category, name order."""
    presets = []
    for category in sorted(os.listdir(FACTORY)):
        files = sorted(f for f in os.listdir(os.path.join(FACTORY, category)) if f.endswith(".vpt"))
        if files:
            presets.append((category, os.path.join(FACTORY, category, files[0])))
    return presets


def patch_text():
    for category, path in factory_presets()[:6]:
        seed("patch_text", category.lower() + ".vpt", open(path, "rb").read())
    for name in ("patch_plain.txt", "patch_extended.txt"):
        seed("patch_text", name, read("tests", "ZentrixFrame", "goldens", name))
    # Texts with script blocks, "#lock", "!" directives and defaults.
    seed("patch_text", "script-and-locks.txt",
         "#ZT=Pulsemire\n#Vers=10006\n#defaults=no\n#cm=OSC1\n"
         "Step=<? float f(float x) { return x * 2; } OscOne.Level = f(1.25); ?>11\n"
         "#lock=Level\n!SelMod=OSC1\nMode=2\n")
    # Short texts whose numbers a mutation reaches at once: modulation-source
    # selectors without and with a source table (a number above the
    # table's count is shifted past the engine's sources), a value name, a
    # float, a chunk number. The factory presets hide such lines among a
    # few hundred others.
    seed("patch_text", "selectors-without-table.txt",
         "#ZT=Pulsemire\n#Vers=10006\n#cm=ENV1\nLMSrc=3\nRMSrc=30\nAtk=1.5\n"
         "#cm=LFO1\nMSrc=2\n#cm=Osc1\nFMSrc=5\n")
    seed("patch_text", "selectors-after-table.txt",
         "#ZT=Pulsemire\n#Vers=10006\n#nm=3\n#ms=none\n#ms=ModWhl\n#ms=CtrlA\n"
         "#nv=1\n#mv=ENV1\n#cm=ENV1\nLMSrc=2\nRMSrc=7\nLabel=0\n#cm=MMap1\nMM1Src=1\n")


def script():
    rows = string_literals("tests/ZentrixFrame/ScriptTest.cpp", r'^\s*\{"[^"]*", "')
    n = 0
    for strings in rows:
        if len(strings) >= 2 and ";" in strings[1]:
            seed("script", "table-%03d.txt" % n, c_unescape(strings[1]))
            n += 1
    # Object access and methods as patch texts use them.
    seed("script", "objects.txt", "float l = OscOne.Level; OscOne.Level = l * 0.5; "
                                  "int p = Calc1.position(); int q = Calc1.seek(2);")
    seed("script", "loops.txt", "int s = 0; int t[8]; for (int k = 0; k < 8; k++) { t[k] = k * k; "
                                "s += t[k]; if (s > 20) break; } while (s > 0) s -= 3;")


def gui_script():
    for folder in ("shapes", "crlf", "everything", "fonts"):
        for name in sorted(os.listdir(os.path.join(ROOT, "tests", "ZT_View", "scripts", folder))):
            if name.endswith(".txt"):
                seed("gui_script", folder + "-" + name,
                     read("tests", "ZT_View", "scripts", folder, name))
    for name in ("Buttons.txt", "Sliders.txt", "EveryControl.txt"):
        seed("gui_script", "controls-" + name, read("tests", "ZT_View", "Controls", "scripts", name))
    seed("gui_script", "editorshot.txt", read("tests", "tools", "editorshot", "Shot.txt"))
    # The product's main script in pieces of about 2 KB, cut before a
    # CONTROL line: a whole 300 KB script is a slow seed (every control
    # costs its creator, under the sanitizers about 0.1 ms).
    text = read("Content", "Vorn", "Pulsemire", "Scripts", "Pulsemire.txt")
    pieces, start, n = [], 0, 0
    for match in re.finditer(rb"\nCONTROL ", text):
        if match.start() - start > 2000:
            pieces.append(text[start:match.start() + 1])
            start = match.start() + 1
    pieces.append(text[start:])
    for piece in pieces[::max(1, len(pieces) // 16)][:16]:
        seed("gui_script", "main-%02d.txt" % n, piece)
        n += 1


def preferences():
    seed("preferences", "preferences.txt",
         "V_PROPERTY name='Author' id='0' value='Ann'\n"
         "V_PROPERTY name='Preference' id='1' value='View:Scale:2'\n"
         "V_PROPERTY name='Preference' id='2' value='AudioPrefs:SmoothMidiCtrls:OFF'\n"
         "V_PROPERTY name='Preference' id='3' value='Group:Na\\:me:va\\:lue'\n")
    seed("preferences", "midiassign.txt",
         "// Global MidiCC Map\n\n\n"
         "1:74=OSC1:Level, normal, 0, Continuous7bit, No //Osc One:Level\n"
         "1:9=none, fine, 4, Continuous7bit, Yes //no parameter\n"
         "16:127=VCF1:Cutoff, normal, 1, Continuous14bit, No //Filter:Cutoff\n"
         "Page1:Main, 1, 2, 3, 4\n")


def meta_block():
    for category, path in factory_presets()[:8]:
        text = open(path, "rb").read()
        end = text.find(b"*/")
        seed("meta_block", category.lower() + ".meta", text[:end + 3])
    seed("meta_block", "macroman.meta",
         b"/*@meta\n\nAuthor:\n'Ren\x8e \\'Q\\''\n\nCategories:\n'Pads:\n  Warm/W\xe4rm, Soft'\n\n"
         b"Favourites:\n3\n// a comment\n*/\n")
    seed("meta_block", "golden-extended.meta",
         read("tests", "ZentrixFrame", "goldens", "patch_extended.txt").split(b"*/")[0] + b"*/\n")


def tag_definitions():
    # The product's definition one top-level group per seed (the target
    # builds texts of at most 64 values), each with the favourites line.
    text = read("Content", "Vorn", "Pulsemire", "Scripts", "Pulsemire_Presets.tags").decode()
    body = "\n".join(l for l in text.splitlines() if not l.startswith("//"))
    groups = [g.strip() for g in re.split(r"\n(?=[A-Za-z]+:[ \t]*(?:\n|\d))", body) if g.strip()]
    favourites = next((g for g in groups if g.startswith("Favourites:")), "")
    for group in groups:
        if group is favourites:
            continue
        name = group.split(":")[0]
        seed("tag_definitions", "Pulsemire-%s.tags" % name, favourites + "\n\n" + group + "\n")
    seed("tag_definitions", "hidden-and-alternatives.tags",
         "Favourites:\n4\n\nCategoriesHidden:\n'Bass/Low:\n  Sub, Acid/303',\n'Pad:\n  Warm'\n\n"
         "Character:\n'Bright/Shiny, Dark'\n")


def nksmap():
    # The product's mapping in pieces of 24 lines, each with its kind and
    # version lines (the target reads files of at most 48 lines).
    lines = read("Content", "Vorn", "Pulsemire", "Scripts", "Pulsemire.nksmap").decode().splitlines()
    head = [l for l in lines if l in ("Synth", "FX") or l.startswith("NKSVersion")]
    rest = [l for l in lines if l not in head and l and not l.startswith("/")]
    for n in range(0, len(rest), 24):
        seed("nksmap", "Pulsemire-%02d.nksmap" % (n // 24), "\n".join(head + rest[n:n + 24]) + "\n")
    seed("nksmap", "effect.nksmap",
         "/ an effect's mapping\r\nFX\r\nNKSVersion=1.0\r\n"
         "Category, \"Bass\", \"Acid Bass\", \"Bass\", \"Synth Bass\"\r\n"
         "Application, \"Mono\", \"mode\"\r\nCharacter, \"Dark\", \"mode\"\r\n"
         "CategoryMode, \"Bass\", \"Acid Bass\", \"mode\"\r\nType, \"Bass\", \"Sub\"\r\nMode, \"mode\"\r\n")


def favourites():
    entry = '{"db_path": "/Local/Bass", "extension": ".vpt", "name": "%s"}'
    seed("favourites", "marks.vorn-fav",
         '{\n  "main_product": "Pulsemire",\n  "manufacturer": "Vorn",\n  "sub_product": "Pulsemire",\n'
         '  "tag-category-fav": {\n    "Favourite 1": [ %s, %s ],\n    "Favourite 2": [ %s ],\n'
         '    "Junk": [ %s ]\n  }\n}\n' % (entry % "Acid Line", entry % "Deep Sub", entry % "FM Bass",
                                         entry % "Missing"))
    seed("favourites", "other-product.vorn-fav",
         '{"main_product": "Other", "manufacturer": "Vorn", "sub_product": "Other", '
         '"tag-category-fav": {"Favourite 9": []}}')


def search_sql():
    texts = set()
    for path in ("tests/ZT_Files/PresetSearchQueryTest.cpp", "tests/ZT_Files/PresetSearchTextTest.cpp"):
        for strings in string_literals(path, r'^\s*\{"'):
            texts.add(strings[0])
    texts |= {"warm pad", "author:Ann AND (bass OR lead)", "NOT dark", '"soft and" #Bass:Acid Bass',
              "#Categories:Pad:Warm #Character:any", "name=Warm*", r"O'Brien 50% off_sale \\"}
    for n, text in enumerate(sorted(texts)[:60]):
        seed("search_sql", "search-%02d.txt" % n, c_unescape(text))


def preset_containers():
    # A short patch text inside the containers (the container is what the
    # target reads; a whole preset only makes every input slower), and one
    # program file with a whole preset.
    state = open(factory_presets()[0][1], "rb").read()
    whole = b"Acid Line\n" + state
    seed("preset_containers", "whole.fxp",
         struct.pack(">4sI4sIIII28sI", b"CcnK", 60 - 8 + len(whole), b"FPCh", 1,
                     struct.unpack(">I", b"VrPm")[0], 10006, 1, b"Acid Line", len(whole)) + whole)
    program = b"Acid Line\n#ZT=Pulsemire\n#Vers=10006\n#cm=OSC1\nLevel=50\n"
    fxp = struct.pack(">4sI4sIIII28sI", b"CcnK", 60 - 8 + len(program), b"FPCh", 1,
                      struct.unpack(">I", b"VrPm")[0], 10006, 1, b"Acid Line", len(program)) + program
    seed("preset_containers", "program.fxp", fxp)
    body = struct.pack("<I", len(program)) + program
    header = struct.pack("<4sI32sq", b"VST3", 1, b"0" * 32, 48 + len(body))
    chunk_list = struct.pack("<4sI4sqq", b"List", 1, b"Comp", 48, len(body))
    seed("preset_containers", "state.vstpreset", header + body + chunk_list)
    plist = {"ZT_STATE": program, "type": 1635085685, "subtype": struct.unpack(">i", b"VrPm")[0],
             "manufacturer": struct.unpack(">i", b"VAvO")[0], "name": "Acid Line", "version": 0}
    seed("preset_containers", "xml.aupreset", plistlib.dumps(plist, fmt=plistlib.FMT_XML))
    seed("preset_containers", "binary.aupreset", plistlib.dumps(plist, fmt=plistlib.FMT_BINARY))
    tfx = struct.pack(">II4s4sI4s32s", 56 + len(program), 1, b"VAvO", b"VrPm",
                      struct.unpack(">I", b"VrPm")[0], b"Vorn", b"") + program
    seed("preset_containers", "settings.tfx", tfx)
    hexdump = read("tests", "ZT_Files", "NKS", "golden", "GlassPad.nksf.hex").decode()
    seed("preset_containers", "GlassPad.nksf", bytes.fromhex("".join(hexdump.split())))


def tun():
    for name in sorted(os.listdir(TUNINGS))[:5]:
        seed("tun", name, read("Content", "Vorn", "Tunefiles", name))
    seed("tun", "sections.tun", "; comment\n[Tuning]\nnote 0 = 0\nnote 69 = 6900\nnote 127=12700\n"
                                "[Exact Tuning]\nnote 60 = 6000.5\nnote 200 = 1\nbad line\n")


def midi_file():
    def var(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.insert(0, 0x80 | (n & 0x7F))
            n >>= 7
        return bytes(out)

    def track(events):
        body = b"".join(var(d) + e for d, e in events) + b"\x00\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + body

    def smf(fmt, division, tracks):
        return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division) + b"".join(tracks)

    notes = [(0, b"\x90\x3c\x64"), (96, b"\x3e\x64"), (0, b"\x80\x3c\x00"), (96, b"\x3e\x00"),
             (0, b"\xb0\x01\x40"), (10, b"\xc0\x05"), (0, b"\xe0\x00\x40"), (0, b"\xd0\x30")]
    seed("midi_file", "format0.mid", smf(0, 96, [track(notes)]))
    tempo = [(0, b"\xff\x51\x03\x07\xa1\x20"), (0, b"\xff\x03\x04Name"),
             (192, b"\xff\x51\x03\x0f\x42\x40"), (0, b"\xf0\x03\x7e\x7f\xf7"),
             (5, b"\xf7\x02\x01\x02")]
    seed("midi_file", "format1-tempo-sysex.mid", smf(1, 480, [track(tempo), track(notes)]))
    seed("midi_file", "smpte.mid", smf(0, (256 - 25) << 8 | 40, [track(notes)]))
    # A chunk of another type before the track, which readers skip.
    seed("midi_file", "other-chunk.mid", smf(0, 96, [b"XFIH" + struct.pack(">I", 3) + b"abc",
                                                     track(notes)]))


def png():
    seed("png", "shot-1.png", read("tests", "tools", "editorshot", "shot-1.png"))
    convert = shutil.which("convert")
    if not convert:
        sys.exit("make_seeds.py: ImageMagick's convert is missing (package imagemagick)")
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "source.png")
        subprocess.run([convert, "-size", "12x9", "gradient:red-blue", "-alpha", "set",
                        "-channel", "A", "-evaluate", "set", "60%", source], check=True)
        variants = {
            "rgba8.png": ["-define", "png:color-type=6", "-depth", "8"],
            "rgba16.png": ["-define", "png:color-type=6", "-depth", "16"],
            "gray.png": ["-colorspace", "Gray", "-alpha", "off", "-define", "png:color-type=0"],
            "gray-alpha.png": ["-colorspace", "Gray", "-define", "png:color-type=4"],
            "palette.png": ["PNG8:"],
            "interlaced.png": ["-interlace", "PNG"],
            "rgb-1bit-gray.png": ["-monochrome"],
        }
        for name, options in variants.items():
            out = os.path.join(tmp, name)
            if options == ["PNG8:"]:
                subprocess.run([convert, source, "PNG8:" + out], check=True)
            else:
                subprocess.run([convert, source] + options + [out], check=True)
            seed("png", name, open(out, "rb").read())


def zip_packages():
    config = ('{"type": "vorn-soundset", "manufacturer": "Vorn", "main_product": "Pulsemire", '
              '"sub_product": ["Pulsemire"], "min_product_version": "1.0.2", "title": "Seeds", '
              '"author": "Vorn", "copyright": "Vorn", "description": "d", "revision": "1"}')
    preset = open(factory_presets()[0][1], "rb").read()

    def package(members, compression=zipfile.ZIP_DEFLATED):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", compression) as z:
            for name, data in members:
                info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
                info.compress_type = compression
                z.writestr(info, data)
        return buffer.getvalue()

    seed("zip", "soundset.vorn-soundset", package([
        ("config.json", config), ("Presets/Pulsemire/Bass/", ""),
        ("Presets/Pulsemire/Bass/Acid Line.vpt", preset),
        ("NKS Presets/Pulsemire/Bass/Acid Line.nksf", b"RIFF nks"),
        ("NKS Previews/Pulsemire/Bass/Acid Line.nksf.ogg", b"OggS")]))
    seed("zip", "stored.vorn-soundset", package([("config.json", config),
                                                 ("Presets/Pulsemire/Pad/Warm.vpt", preset[:600])],
                                                zipfile.ZIP_STORED))
    seed("zip", "hostile-names.zip", package([("config.json", "{}"), ("../escape.vpt", "x"),
                                              ("/absolute.vpt", "x"), ("a\\..\\b.vpt", "x")]))


DICT = os.path.join(ROOT, "fuzz", "dict")


def dict_entry(token):
    if isinstance(token, str):
        token = token.encode()
    out = ""
    for b in token:
        c = chr(b)
        if c in '"\\':
            out += "\\" + c
        elif 32 <= b < 127:
            out += c
        else:
            out += "\\x%02X" % b
    return '"%s"' % out


def write_dict(name, tokens, comment):
    os.makedirs(DICT, exist_ok=True)
    tokens = sorted({t.encode() if isinstance(t, str) else t for t in tokens})
    tokens = [t for t in tokens if t and len(t) <= 64]
    with open(os.path.join(DICT, name), "w") as f:
        f.write("# %s\n# Written by fuzz/make_seeds.py.\n" % comment)
        for token in tokens:
            f.write(dict_entry(token) + "\n")


def corpus_words(target, pattern):
    words = set()
    folder = os.path.join(CORPUS, target)
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            words |= set(m.group(1) for m in re.finditer(pattern.encode(), f.read()))
    return words


# Numbers at the edges of the ranges readers keep them in: 8, 16, 32 and
# 64 bits signed and unsigned, just past each, the float range, its
# smallest values and a few spellings a reader may take or refuse. Every
# text format's dictionary carries them (in the form its numbers take),
# so that the fuzzer tries them where a reader adds, shifts or sizes.
WHOLE_EDGES = [
    "0", "-0", "1", "-1", "127", "128", "-129", "255", "256", "32767", "32768", "-32769",
    "65535", "65536", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295",
    "4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
    "-9223372036854775809", "18446744073709551615", "18446744073709551616",
    "99999999999999999999999999999999999999999"]
DECIMAL_EDGES = [
    "-0.0", "0.5", "1e38", "3.4028235e38", "3.5e38", "-3.5e38", "1e-38", "1e-45", "1e308",
    "1.8e308", "1e400", "-1e400", "1e-400", "1e+400", "1.e5", ".5", "0x1p128", "nan", "-nan",
    "inf", "-inf", "infinity", "340282366920938463463374607431768211456.5"]
HEX_EDGES = ["7F", "80", "FF", "7FFF", "8000", "FFFF", "7FFFFFFF", "80000000", "FFFFFFFF",
             "100000000", "FFFFFFFFFFFFFFFF", "10000000000000000"]


def numbers(form="%s", decimals=True):
    """The edge numbers in a format's own form ("%s", "'%s'", ...)."""
    return {form % n for n in WHOLE_EDGES + (DECIMAL_EDGES if decimals else [])}


def dictionaries():
    write_dict("patch.dict", numbers() | numbers("=%s\n") | set(HEX_EDGES) |
        {"#Vers=" + h for h in HEX_EDGES} | {"#nm=" + n for n in WHOLE_EDGES[-12:]} |
        {"#nv=" + n for n in WHOLE_EDGES[-12:]} | {
        "#ZT=", "#Vers=", "#Endian=little", "#Endian=big", "#nm=", "#ms=", "#nv=", "#mv=", "#cm=",
        "#lock=", "#defaults=no", "#defaults=yes", "#patchname=", "#pgm=", "$$$$", "<?", "?>",
        "/*@Meta", "/*@meta", "*/", "/*", "//", "!EDITOR", "!PRINT_PUBLIC_PARAMS",
        "!SMOOTH_MIDI_CTRLS", "!DEBUG_SOME_MIDI_NOTE_CASES", "!PRINT_BINARY_STATE", "=", "\n",
        "\r\n", "\t", "?", "!", "ZTbc", "cbTZ", "none", "Pulsemire"} |
        {w + b"=" for w in corpus_words("patch_text", r"\n([A-Za-z_0-9]{2,8})=")} |
        {b"#cm=" + w for w in corpus_words("patch_text", r"#cm=([A-Za-z0-9_]+)")},
        "Patch text: header keys, directives, markers, module and parameter names.")
    write_dict("script.dict", [
        "float", "int", "const", "if", "else", "for", "while", "break", "continue", "return",
        "{", "}", "(", ")", "[", "]", ";", ",", "=", "+=", "-=", "*=", "/=", "++", "--", "==",
        "!=", "<=", ">=", "<<", ">>", "&&", "||", "!", "~", "%", "?>", "//", "/*", "*/", ".5",
        "1.5f", "sin", "cos", "OscOne.Level", "Calc1.position()", "Calc1.seek(", "main"] +
        sorted(numbers() | numbers("%sf") | {"0x" + h for h in HEX_EDGES} |
               {"[%s]" % n for n in WHOLE_EDGES}),
        "The script language of patch texts: keywords, operators, built-ins, objects, "
        "edge numbers.")
    write_dict("gui_script.dict",
        {w + b"='" for w in corpus_words("gui_script", r"\b([A-Za-z_][A-Za-z_0-9]*)='")} |
        {w + b" " for w in corpus_words("gui_script", r"(?:^|\n)([A-Z_]{3,}) ")} |
        {b"type='" + w + b"'" for w in corpus_words("gui_script", r"type='([^']{1,40})'")} |
        {"'", "\\'", "*placeholder*", "\n", "\r\n", ". ", "// ", "INCLUDE filename='Other.txt'",
         "INCLUDE filename='Main.txt'", "ALTERNATIVE file='Other.txt' name='o'", "THEME name='o'"} |
        numbers("'%s'") | numbers("%s ") | {"'0 0 %s %s'" % (n, n) for n in WHOLE_EDGES[-14:]} |
        {"rgba='%s'" % h for h in HEX_EDGES},
        "GUI scripts: line keywords, attribute names, control types of the fixtures, edge numbers.")
    write_dict("preferences.dict", [
        "V_PROPERTY ", "name='Author'", "name='Preference'", "id='", "value='", "AudioPrefs:",
        "View:", ":", "\\:", "'", "\n", "//", "// Global MidiCC Map", "=none", "normal", "fine",
        "Continuous7bit", "Continuous14bit", "Yes", "No", "Page", "OSC1:Level", "VCF1:Cutoff",
        ", ", "1:74="] + sorted(numbers("id='%s'") | numbers(":%s'") | numbers("%s:") |
                                   numbers("%s=") | numbers(", %s")),
        "Preference text and MIDI-assign files, edge numbers.")
    meta = {b"/*@Meta", "/*@meta", "*/", "//", "'", "\\'", ":", ",", "/", "\n", "Author:",
            "Usage:", "Description:", "Bank:", "Categories:", "CategoriesHidden:", "Favourites:",
            "Features:", "Character:"}
    meta |= {w + b":" for w in corpus_words("meta_block", r"\n([A-Za-z]+):\n")}
    meta |= {w + b":" for w in corpus_words("tag_definitions", r"\n([A-Za-z]+):\n")}
    meta |= numbers("\n%s\n", decimals=False) | numbers("'%s'")
    write_dict("meta.dict", meta, "Meta blocks of presets and tag definition files, edge numbers.")
    write_dict("nksmap.dict", {
        "Synth", "FX", "NKSVersion=1.0", "NKSVersion=1.5", "Category", "MonoCategory",
        "PolyCategory", "Feature", "Application", "Character", "CategoryMode", "Type", "Mode",
        ", ", "\"", "\r\n", "\n", "/"} |
        {b'"' + w + b'"' for w in corpus_words("nksmap", r'"([^"\r\n]{1,40})"')} |
        numbers("NKSVersion=%s") | numbers('"%s"'),
        "NKS mapping files: keywords, the NKS names of the product's mapping, edge numbers.")
    write_dict("favourites.dict", [
        "{", "}", "[", "]", ":", ",", "\"manufacturer\"", "\"main_product\"", "\"sub_product\"",
        "\"tag-category-fav\"", "\"Favourite 1\"", "\"Favourite 99\"", "\"Junk\"",
        "\"db_path\"", "\"name\"", "\"extension\"", "\".vpt\"", "\"/Local/Bass\"",
        "\"Vorn\"", "\"Pulsemire\"", "null", "true", "false", "\\u0000"] +
        sorted(numbers() | numbers(": %s") | numbers("[%s]")),
        "Favourites files (JSON), edge numbers.")
    write_dict("tun.dict", [
        "[Tuning]", "[Exact Tuning]", "[Scale Begin]", "[Scale End]", "note ", " = ", "=", ";",
        "\n", "\r\n", "-", ".", "e", "127", "6900", "1e38", "nan", "inf"] +
        sorted(numbers() | numbers("note %s") | numbers(" = %s\n")),
        "Tuning files: sections, note lines, edge numbers.")
    write_dict("search.dict", [
        "AND", "OR", "NOT", "(", ")", "\"", "#", ":", "=", "*", "any", "all", "'", "%", "_",
        "\\", "name:", "author:", "desc:", "use:", "bank:", "#Categories:", "#Character:",
        "#Features:", "#Favourites:", "Bass", "Pad", "Acid Bass", "W\xc3\xa4rme"] +
        sorted(numbers() | numbers("name:%s") | numbers("#Favourites:%s")),
        "Search texts of the preset browser, edge numbers.")
    # The containers' text form (the XML property list of ".aupreset") and
    # the big-endian size and count fields of the binary ones.
    words = [struct.pack(">I", v) for v in (0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF0)]
    words += [struct.pack("<I", v) for v in (0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF0)]
    write_dict("containers.dict", [
        b"CcnK", b"FPCh", b"FxCk", b"VST3", b"Comp", b"List", b"RIFF", b"NIKS", b"bplist00",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<plist version=\"1.0\">", "<dict>",
        "</dict>", "<key>ZT_STATE</key>", "<key>name</key>", "<key>version</key>", "<data>",
        "</data>", "<integer>", "</integer>", "<real>", "</real>", "<string>", "</string>",
        "#ZT=Pulsemire\n", "#cm=ENV1\n", "LMSrc="] + words +
        sorted(numbers("<integer>%s</integer>") | numbers("<real>%s</real>") | numbers()),
        "Preset containers: magics, the property list's XML, size fields, edge numbers.")


def main():
    if sys.argv[1:] == ["--dictionaries"]:
        dictionaries()  # from the corpus as it stands
        return
    if os.path.isdir(CORPUS):
        shutil.rmtree(CORPUS)
    for make in (patch_text, script, gui_script, preferences, meta_block, tag_definitions, nksmap,
                 favourites, search_sql, preset_containers, tun, midi_file, png, zip_packages):
        make()
    dictionaries()
    for target in sorted(os.listdir(CORPUS)):
        files = os.listdir(os.path.join(CORPUS, target))
        size = sum(os.path.getsize(os.path.join(CORPUS, target, f)) for f in files)
        print("%-18s %3d seeds %8d bytes" % (target, len(files), size))


if __name__ == "__main__":
    main()
