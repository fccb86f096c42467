#!/usr/bin/python3
"""Reads a saved preset file by the public layout of its format, apart from
the C++ code, and writes the state it carries to OUT.

  preset_container_oracle.py FORMAT FILE OUT

FORMAT: vpt (patch text as it is), fxp and vstpreset (struct), aupreset
(plistlib), nksf (the chunk module and python3-msgpack). Prints one JSON
line of what the container says about itself; exits 1 on a broken file.
"""
import json
import plistlib
import struct
import sys
import warnings


def fxp(data):
    magic, size, kind, version, plugin, plugin_version, programs = struct.unpack_from(">4sI4sIIII", data, 0)
    name = data[28:56].split(b"\0")[0].decode()
    chunk_size, = struct.unpack_from(">I", data, 56)
    assert magic == b"CcnK" and kind == b"FPCh" and size == len(data) - 8, "header"
    assert chunk_size == len(data) - 60, "chunk size"
    chunk = data[60:]
    line, _, state = chunk.partition(b"\n")
    return state, {"plugin": struct.pack(">I", plugin).decode(), "programs": programs,
                   "name": name, "program": line.decode()}


def vstpreset(data):
    magic, version = struct.unpack_from("<4sI", data, 0)
    class_id = data[8:40].decode()
    list_offset, = struct.unpack_from("<q", data, 40)
    assert magic == b"VST3", "magic"
    ident, count = struct.unpack_from("<4sI", data, list_offset)
    assert ident == b"List", "chunk list"
    for n in range(count):
        entry, offset, size = struct.unpack_from("<4sqq", data, list_offset + 8 + 20 * n)
        if entry == b"Comp":
            body = data[offset:offset + size]
            length, = struct.unpack_from("<I", body, 0)
            assert length == len(body) - 4, "state byte count"
            return body[4:], {"version": version, "classID": class_id, "entries": count}
    raise AssertionError("no Comp chunk")


def aupreset(data):
    root = plistlib.loads(data)
    return root["ZT_STATE"], {k: root[k] for k in ("type", "subtype", "manufacturer", "name", "version")}


def nksf(path):
    import msgpack
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        import chunk
    info = {}
    with open(path, "rb") as f:
        riff = chunk.Chunk(f, bigendian=False)
        assert riff.getname() == b"RIFF", "RIFF"
        info["form"] = riff.read(4).decode()
        info["chunks"] = []
        state = b""
        while True:
            try:
                sub = chunk.Chunk(riff, bigendian=False)
            except EOFError:
                break
            name = sub.getname().decode()
            body = sub.read()
            info["chunks"].append(name)
            if name == "PCHK":
                state = body[4:]
            else:
                info[name] = msgpack.unpackb(body[4:], raw=False, strict_map_key=False)
            sub.skip()
    line, _, rest = state.partition(b"\n")
    info["program"] = line.decode()
    return rest, info


def main():
    fmt, path, out = sys.argv[1:4]
    if fmt == "nksf":
        state, info = nksf(path)
    else:
        data = open(path, "rb").read()
        state, info = {"vpt": lambda d: (d, {}), "fxp": fxp, "vstpreset": vstpreset,
                       "aupreset": aupreset}[fmt](data)
    open(out, "wb").write(state)
    print(json.dumps(info, sort_keys=True))


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, KeyError, struct.error, ValueError) as e:
        print("broken: %r" % e)
        sys.exit(1)
