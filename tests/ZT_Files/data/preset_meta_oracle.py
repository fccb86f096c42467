#!/usr/bin/env python3
"""An outside reading of the meta blocks of text presets (.vpt) below a
preset root, for the preset database's tests: one line per preset
"P|<folder>|<name>|<author>|<bank>" and one per tag "T|<folder>|<name>|<group>:<tag>",
sorted. <folder> is the root's database name followed by the folder below the
root. Categories values are "<sub-group>:<tag>"; a value without a sub-group
keeps the one before it.

usage: preset_meta_oracle.py ROOT ROOT_NAME
"""
import os
import re
import sys

root, root_name = sys.argv[1], sys.argv[2]
lines = []
for folder, _dirs, files in os.walk(root):
    rest = os.path.relpath(folder, root)
    db_folder = root_name if rest == "." else root_name + "/" + rest
    for file in files:
        if not file.endswith(".vpt") or file.startswith("._") or file == "default.vpt":
            continue
        with open(os.path.join(folder, file), "rb") as f:
            data = f.read()
        name = file[: -len(".vpt")]
        meta = {}
        if data.startswith(b"/*@Meta"):
            block = data[7 : data.index(b"*/")].decode("utf-8")
            for key, value in re.findall(r"(\w+):\s*'(.*?)'", block, re.S):
                meta[key] = value
        lines.append("P|%s|%s|%s|%s" % (db_folder, name, meta.get("Author", ""), meta.get("Bank", "")))
        for key, value in meta.items():
            if key in ("Author", "Bank", "Description", "Usage"):
                continue
            sub = None
            for piece in (p.strip() for p in value.split(",")):
                if not piece:
                    continue
                if key == "Categories":
                    if ":" in piece:
                        sub, piece = (s.strip() for s in piece.split(":", 1))
                    group = sub
                else:
                    group = key
                lines.append("T|%s|%s|%s:%s" % (db_folder, name, group, piece))
for line in sorted(set(lines)):
    print(line)
