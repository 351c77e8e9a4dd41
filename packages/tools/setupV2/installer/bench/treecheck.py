"""How an extracted tree differs from the payload it came from, file by file (shared by the extraction benchmark
and the extraction stress run)."""
import os

# Not payload files: the payload generator's stamp and the installer's own record of what it wrote.
IGNORED = (".complete",)
RECORD = "TalvoInstall.record"


def files(folder):
    """{relative path: size} of every file below folder (links are not followed)."""
    out = {}
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        for name in names:
            if name.startswith(IGNORED) or name == RECORD:
                continue
            full = os.path.join(root, name)
            out[os.path.relpath(full, folder)] = os.lstat(full).st_size
    return out


def _same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def differences(tree, payload):
    """Lines naming each file of payload that tree lacks ("missing"), holds shorter or longer ("short"/"long",
    with both sizes) or with other bytes ("different"), and each file tree holds beyond it ("extra"). Empty when
    the two are the same."""
    if not os.path.isdir(tree):
        return ["missing: the whole folder %s" % tree]
    want, got = files(payload), files(tree)
    out = []
    for rel in sorted(want):
        if rel not in got:
            out.append("missing: %s" % rel)
        elif got[rel] != want[rel]:
            out.append("%s: %s (%d bytes, the payload's %d)" % ("short" if got[rel] < want[rel] else "long", rel,
                                                                got[rel], want[rel]))
        elif not _same_bytes(os.path.join(tree, rel), os.path.join(payload, rel)):
            out.append("different: %s" % rel)
    out += ["extra: %s" % rel for rel in sorted(set(got) - set(want))]
    return out
