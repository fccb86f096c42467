"""The command examples of the README and doc/*.md, read as the test
Install.Docs (tools/check-install.py docs) runs them.

Every ```sh block (or ```bash, ```shell) is an example: a reader pastes it
into a shell, so it has to work. The HTML comments on the lines right above
its fence, which the rendered page does not show, may say more:

  <!-- not run: REASON -->  the block is not run, for the reason given
                             (it needs root, builds, writes into the source
                             tree, or is a synopsis rather than a command)
  <!-- given: NAME ... -->  the names the example takes as the reader's own
                             files, made by the test in the page's folder
                             first: NAME.vpt a factory preset, NAME.mid a
                             MIDI file of one note, NAME/ a soundset folder
                             that passes `pulsemire-presets verify`

A ```text block right after an example (blank lines between at most) is
what it prints, line by line: a line "..." stands for any lines (none
too), and "~/" for the home folder.

The examples are read from the pages, so a new one runs without a change
here; one that is not run says why where it stands.
"""
import os
import re
import shutil

EXAMPLE_LANGUAGES = ("sh", "bash", "shell")
FENCE = re.compile(r"^ {0,3}(`{3,})\s*([\w+-]*)\s*$")
COMMENT = re.compile(r"^\s*<!--(.*)-->\s*$")
GIVEN_KINDS = (".vpt", ".mid", "/")


class Example:
    def __init__(self, page, line, commands):
        self.page = page  # the page's path from the source root
        self.line = line  # the line of the opening fence, from 1
        self.commands = commands
        self.not_run = None  # the reason, when not run
        self.given = []
        self.output = None  # the shown output's lines, when shown

    def where(self):
        return "%s:%d" % (self.page, self.line)


def pages(source):
    """The README and the pages of doc/, from the source root."""
    doc = os.path.join(source, "doc")
    return ["README.md"] + sorted(os.path.join("doc", n) for n in os.listdir(doc)
                                  if n.endswith(".md"))


def read_page(source, page):
    """(examples, problems) of one page: problems name a page line each."""
    with open(os.path.join(source, page), encoding="utf-8") as f:
        lines = f.read().split("\n")
    examples, problems = [], []
    previous = None  # the last example, while a shown output may follow it
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            if lines[i].strip():
                previous = None
            i += 1
            continue
        ticks, language = opening.groups()
        end = i + 1
        while end < len(lines) and not (FENCE.match(lines[end]) and
                                        FENCE.match(lines[end]).group(1) == ticks and
                                        not FENCE.match(lines[end]).group(2)):
            end += 1
        if end == len(lines):
            problems.append("%s:%d: a code block that is never closed" % (page, i + 1))
            break
        body = lines[i + 1:end]
        if language in EXAMPLE_LANGUAGES:
            example = Example(page, i + 1, "\n".join(body) + "\n")
            read_markers(example, lines, i, problems)
            examples.append(example)
            previous = example if example.not_run is None else None
        elif language == "text" and previous is not None:
            previous.output = body
            previous = None
        else:
            previous = None
        i = end + 1
    return examples, problems


def read_markers(example, lines, fence, problems):
    """The HTML comments on the lines right above the fence."""
    at = fence - 1
    while at >= 0 and COMMENT.match(lines[at]):
        text = COMMENT.match(lines[at]).group(1).strip()
        where = "%s:%d" % (example.page, at + 1)
        key, colon, value = text.partition(":")
        key, value = key.strip(), value.strip()
        if key == "not run":
            if not colon or not value:
                problems.append("%s: 'not run' says no reason" % where)
            example.not_run = value or "?"
        elif key == "given":
            names = value.split()
            bad = [n for n in names if not n.endswith(GIVEN_KINDS)]
            if not names or bad:
                problems.append("%s: 'given' names %s; a name ends in %s" % (
                    where, bad or "nothing", ", ".join(GIVEN_KINDS)))
            example.given += names
        at -= 1


def read_all(source):
    """(examples, problems) of every page, in page order."""
    examples, problems = [], []
    for page in pages(source):
        found, wrong = read_page(source, page)
        examples += found
        problems += wrong
    return examples, problems


def output_matches(shown, output, home):
    """Whether the output is the shown lines, a line "..." standing for any
    lines (none too) and "~/" for the home folder."""
    want = [line.replace("~/", home + "/") for line in shown]
    while want and not want[-1].strip():
        want.pop()
    got = output.rstrip("\n").split("\n") if output.strip() else []
    # reach[k]: the shown lines so far can stand for the first k output lines.
    reach = {0}
    for line in want:
        if line.strip() == "...":
            reach = set(range(min(reach), len(got) + 1)) if reach else set()
        else:
            reach = {k + 1 for k in reach if k < len(got) and got[k] == line}
    return len(got) in reach


# A standard MIDI file, format 0, 96 ticks a quarter: one middle C of a
# quarter note at velocity 100, then the track's end.
ONE_NOTE_MIDI = (b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60"
                 b"MTrk\x00\x00\x00\x0c"
                 b"\x00\x90\x3c\x64" b"\x60\x80\x3c\x00" b"\x00\xff\x2f\x00")

# The soundset of doc/tools.md: one factory preset and the configuration's
# required keys.
SOUNDSET_CONFIG = """{
  "type": "vorn-soundset",
  "manufacturer": "Vorn",
  "main_product": "Pulsemire",
  "sub_product": "Pulsemire",
  "min_product_version": "1.0",
  "title": "%s",
  "revision": 1
}
"""


def make_given(name, folder, factory):
    """Makes the reader's file `name` in `folder`, from the installed
    factory presets in `factory`."""
    path = os.path.join(folder, name)
    if name.endswith(".vpt"):
        shutil.copyfile(os.path.join(factory, "Bass", "Acid Line.vpt"), path)
    elif name.endswith(".mid"):
        with open(path, "wb") as f:
            f.write(ONE_NOTE_MIDI)
    else:
        pads = os.path.join(path, "Presets", "Pulsemire", "Pads")
        os.makedirs(pads)
        shutil.copyfile(os.path.join(factory, "Pad", "Glass Pad.vpt"),
                        os.path.join(pads, "Glass Pad.vpt"))
        with open(os.path.join(path, "config.json"), "w") as f:
            f.write(SOUNDSET_CONFIG % name.rstrip("/"))
