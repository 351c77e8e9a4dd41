"""Reads the fields of a Windows shell link (.lnk) file that the setup programs write: target path, working
folder, arguments and icon location (the Shell Link binary format: header, item id list, link info, strings)."""
import struct

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON, IS_UNICODE = (
    1 << 0, 1 << 1, 1 << 2, 1 << 3, 1 << 4, 1 << 5, 1 << 6, 1 << 7)


def _cstring(data, offset, unicode=False):
    if unicode:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    end = data.index(b"\0", offset)
    return data[offset:end].decode("mbcs" if False else "latin-1")


def read(path):
    data = open(path, "rb").read()
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError("not a shell link: %s" % path)
    flags = struct.unpack_from("<I", data, 20)[0]
    pos = 76
    if flags & HAS_ID_LIST:
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    link = {"target": "", "workingDir": "", "arguments": "", "icon": "", "iconIndex": struct.unpack_from("<i", data, 56)[0]}
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _vol, base, _net, suffix = struct.unpack_from("<IIIIIII", data, pos)
        if info_flags & 1:
            if header >= 0x24:
                base_u = struct.unpack_from("<I", data, pos + 28)[0]
                link["target"] = _cstring(data, pos + base_u, True)
            else:
                link["target"] = _cstring(data, pos + base)
        pos += size
    unicode = bool(flags & IS_UNICODE)
    for flag, key in ((HAS_NAME, "name"), (HAS_RELATIVE_PATH, "relative"), (HAS_WORKING_DIR, "workingDir"),
                      (HAS_ARGUMENTS, "arguments"), (HAS_ICON, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            width = 2 if unicode else 1
            raw = data[pos:pos + count * width]
            pos += count * width
            link[key] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
    return link
