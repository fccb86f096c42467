#!/usr/bin/python3
"""An NKS reader and writer independent of the C++ code: RIFF with struct,
MessagePack with python3-msgpack.

  nks_oracle.py read FILE OUT   describe FILE's container and maps in OUT
  nks_oracle.py write FILE      write a small preset to FILE
"""
import json
import struct
import sys

import msgpack


def read(path, out_path):
    data = open(path, "rb").read()
    lines = []
    ident, size, form = struct.unpack_from("<4sI4s", data, 0)
    lines.append("%s size %d of %d, form %s" % (ident.decode(), size, len(data) - 8, form.decode()))
    pos, end = 12, 8 + size
    while pos + 8 <= end:
        ident, size = struct.unpack_from("<4sI", data, pos)
        body = data[pos + 8:pos + 8 + size]
        pad = size % 2
        version, = struct.unpack_from("<I", body, 0)
        line = "%s size %d version %d" % (ident.decode(), size, version)
        if pad:
            line += " pad %02x" % data[pos + 8 + size]
        if ident == b"PCHK":
            line += " state %s" % json.dumps(body[4:].decode())
        else:
            # raw=False: strings must be UTF-8 strings, not byte arrays.
            unpacker = msgpack.Unpacker(raw=False, strict_map_key=False)
            unpacker.feed(body[4:])
            value = unpacker.unpack()
            line += " map %s" % json.dumps(value, ensure_ascii=False)
            # The map fills the rest of the body.
            line += " rest %d" % (len(body) - 4 - unpacker.tell())
        lines.append(line)
        pos += 8 + size + pad
    open(out_path, "w").write("\n".join(lines) + "\n")


def write(path):
    def chunk(ident, body):
        return ident + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")

    def versioned(version, payload):
        return struct.pack("<I", version) + payload

    # Keys in an order of their own; every string shorter than 32 bytes (the
    # library would write 0xd9 for longer ones, which NKS readers refuse).
    sound_info = {"vendor": "Other Vendor", "types": [["Bass", "Synth"], ["Lead"]],
                  "name": "Py Bass", "bankchain": ["Pulsemire", "Py"], "deviceType": "INST",
                  "modes": ["Dark"], "author": "Py"}
    slot = {"vflag": False, "name": "Drive", "id": 5, "section": "Amp"}
    page = [slot] + [{"name": "unassigned"}] * 7
    controllers = {"ni8": [page]}
    plugin = {"VST.magic": 0x506d6972}
    state = b"#pgm=Py Bass\nstate"
    body = b"NIKS"
    body += chunk(b"PCHK", versioned(1, state))
    body += chunk(b"PLID", versioned(1, msgpack.packb(plugin)))
    body += chunk(b"NICA", versioned(1, msgpack.packb(controllers)))
    body += chunk(b"NISI", versioned(1, msgpack.packb(sound_info)))
    open(path, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2], sys.argv[3])
    else:
        write(sys.argv[2])
