"""Writes a ZIP file for the archive tests, hostile ones included.

usage: make_zip.py OUTPUT SPEC_JSON

SPEC_JSON is a list of members, each an object with
  name      the member name exactly as stored ("..", "/" and "\\" kept)
  data      text content (UTF-8), or
  zeros     a number of zero bytes (compresses to almost nothing)
  kind      "file" (default), "dir" or "symlink" (data is the link target)
  store     true: stored without compression
  crc       a CRC-32 to write in place of the real one (both headers)
  size      an uncompressed size to write in place of the real one
  repeat    a count: the member is written that many times, its name
            formatted with the number ("e{}.txt")
"""
import json
import struct
import sys
import zipfile
import zlib


class EmptyDeflated:
    """What zipfile's own compressor gives for an empty member, without
    making one: each makes and zeroes a deflate state of about 256 KiB, so
    the 100,000 empty members of a test cost about 20 s of CPU. The bytes
    are the real compressor's, made once."""
    def __init__(self):
        real = zlib.compressobj(zlib.Z_DEFAULT_COMPRESSION, zlib.DEFLATED, -15)
        self.end = real.compress(b"") + real.flush()

    def compress(self, data):
        assert not data
        return b""

    def flush(self):
        return self.end


def main():
    out, spec = sys.argv[1], json.loads(sys.argv[2])
    patches = {}
    expanded = []
    empty = EmptyDeflated()
    for m in spec:
        if "repeat" in m:
            for i in range(m["repeat"]):
                expanded.append(dict(m, name=m["name"].format(i)))
        else:
            expanded.append(m)
    with zipfile.ZipFile(out, "w") as z:
        for m in expanded:
            info = zipfile.ZipInfo(m["name"], date_time=(2020, 1, 1, 0, 0, 0))
            info.create_system = 3
            kind = m.get("kind", "file")
            if kind == "dir":
                info.external_attr = (0o40755 << 16) | 0x10
            elif kind == "symlink":
                info.external_attr = 0o120777 << 16
            else:
                info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_STORED if m.get("store") else zipfile.ZIP_DEFLATED
            data = b"\0" * m["zeros"] if "zeros" in m else m.get("data", "").encode("utf-8")
            if data or info.compress_type != zipfile.ZIP_DEFLATED or \
                    not hasattr(zipfile, "_get_compressor"):
                z.writestr(info, data)
            else:
                make = zipfile._get_compressor
                zipfile._get_compressor = lambda *args: empty
                try:
                    z.writestr(info, data)
                finally:
                    zipfile._get_compressor = make
            if "crc" in m or "size" in m:
                patches[m["name"]] = m
    if not patches:
        return
    blob = bytearray(open(out, "rb").read())
    with zipfile.ZipFile(out) as z:
        infos = z.infolist()
    for info in infos:
        m = patches.get(info.filename)
        if m is None:
            continue
        local = info.header_offset
        if "crc" in m:
            struct.pack_into("<I", blob, local + 14, m["crc"])
        if "size" in m:
            struct.pack_into("<I", blob, local + 22, m["size"])
    # The central directory: every entry, in order, from its start.
    end = blob.rfind(b"PK\x05\x06")
    count, = struct.unpack_from("<H", blob, end + 10)
    pos, = struct.unpack_from("<I", blob, end + 16)
    for _ in range(count):
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", blob, pos + 28)
        name = bytes(blob[pos + 46:pos + 46 + name_len]).decode("utf-8", "replace")
        m = patches.get(name)
        if m is not None:
            if "crc" in m:
                struct.pack_into("<I", blob, pos + 16, m["crc"])
            if "size" in m:
                struct.pack_into("<I", blob, pos + 24, m["size"])
        pos += 46 + name_len + extra_len + comment_len
    open(out, "wb").write(blob)


if __name__ == "__main__":
    main()
