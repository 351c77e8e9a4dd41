#!/usr/bin/env python3
"""tools/wine-env.sh clone copies the template prefix while programs run in it: the unit tests run there on the
template's own wineserver. That server saves the registry now and then as Wine does: into a temporary file
reg<pid><n>.tmp beside the registry files, renamed over them once written whole; and, where a registry file has
another hard link, by rewriting that file in place. The template's programs make and remove files in its folders
meanwhile. Checks, on a template of a scratch root that stands for one, that a clone made while all of that goes on
never fails and gets every registry file whole, as the template was made."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINE_ENV = os.path.join(TOOLS, "wine-env.sh")
REGISTRY = ("system.reg", "user.reg", "userdef.reg")
CLONES = 10


def registry_text(name, version):
    """A registry file's text: a heading, some hundred kilobytes of keys and the end its last line marks."""
    lines = ["WINE REGISTRY Version 2", ";; %s version %d" % (name, version)]
    lines += ['[Software\\\\Key%d] 1\n"Value"="%s"' % (i, "x" * 64) for i in range(2000)]
    lines.append(";; end of %s" % name)
    return ("\n".join(lines) + "\n").encode()


class TemplateChurn(threading.Thread):
    """What runs in the template while it is cloned: its server saving the registry the way Wine's does, and its
    programs making and removing files of their own in the users' folders and in the Windows folder."""

    def __init__(self, template):
        super().__init__(daemon=True)
        self.template = template
        self.stopping = threading.Event()
        self.going = threading.Event()  # set once everything has been done at least once
        self.saves = 0

    def save(self, name):
        path = os.path.join(self.template, name)
        text = registry_text(name, 1 + self.saves)
        if os.stat(path).st_nlink > 1:
            # Another link to the file: Wine writes it in place, so a reader may see it half written.
            with open(path, "r+b") as f:
                f.truncate(0)
                for i in range(0, len(text), 4096):
                    f.write(text[i:i + 4096])
                    f.flush()
            return
        tmp = os.path.join(self.template, "reg%x%04x.tmp" % (os.getpid(), 0))
        with open(tmp, "wb") as f:
            for i in range(0, len(text), 4096):
                f.write(text[i:i + 4096])
                f.flush()
        os.rename(tmp, path)

    def programs(self):
        for folder in ("drive_c/users/tester/AppData/Local/talvo-unit", "drive_c/windows/temp/talvo-unit"):
            folder = os.path.join(self.template, folder)
            os.makedirs(folder, exist_ok=True)
            for i in range(20):
                with open(os.path.join(folder, "log-%d.txt" % i), "wb") as f:
                    f.write(b"a line\n" * 100)
            shutil.rmtree(folder)

    def run(self):
        while not self.stopping.is_set():
            for name in REGISTRY:
                self.save(name)
            self.saves += 1
            self.programs()
            self.going.set()


class CloneTest(unittest.TestCase):
    def make_template(self):
        """A scratch root with a template prefix marked ready, as tools/wine-env.sh makes one, and asked for once:
        (root, env, template)."""
        root = tempfile.mkdtemp(prefix="wine-env-clone-")
        self.addCleanup(shutil.rmtree, root, True)
        template = os.path.join(root, "prefix")
        for folder in ("dosdevices", "drive_c/windows/system32", "drive_c/windows/temp",
                       "drive_c/users/tester/AppData/Local/Temp", "drive_c/users/tester/Documents"):
            os.makedirs(os.path.join(template, folder))
        os.symlink("../drive_c", os.path.join(template, "dosdevices", "c:"))
        with open(os.path.join(template, "drive_c/windows/system32/kernel32.dll"), "wb") as f:
            f.write(b"MZ" + b"\0" * 4096)
        for name in REGISTRY:
            with open(os.path.join(template, name), "wb") as f:
                f.write(registry_text(name, 0))
        for name in (".update-timestamp", ".ready"):
            open(os.path.join(template, name), "w").close()
        # The architecture once, not at each clone (each asking compiles a program).
        arch = subprocess.run([os.path.join(TOOLS, "detect-arch.sh")], check=True, capture_output=True,
                              text=True).stdout.strip()
        # Wine keeps a server's folder under TMPDIR: this root's goes with it.
        env = dict(os.environ, TALVO_WINE_ROOT=root, TALVO_ARCH=arch, TMPDIR=root)
        subprocess.run([WINE_ENV, "prefix"], env=env, check=True, stdout=subprocess.DEVNULL)
        return root, env, template

    def test_a_clone_is_whole_while_the_template_is_in_use(self):
        root, env, template = self.make_template()
        churn = TemplateChurn(template)
        churn.start()
        self.addCleanup(churn.join)
        self.addCleanup(churn.stopping.set)
        self.assertTrue(churn.going.wait(120), "the template's registry was never saved")
        for n in range(CLONES):
            dest = os.path.join(root, "clones", "clone-%d" % n)
            run = subprocess.run([WINE_ENV, "clone", dest], env=env, capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, "clone %d (after %d saves of the template's registry) failed: %s"
                             % (n, churn.saves, run.stderr.strip()))
            for name in REGISTRY:
                with open(os.path.join(dest, name), "rb") as f:
                    text = f.read()
                self.assertTrue(text == registry_text(name, 0), "clone %d's %s is not the template's as made: "
                                "%d bytes, ending %r" % (n, name, len(text), text[-40:]))
                # A link to another prefix's file would have the clone's server write that one in place.
                self.assertEqual(os.stat(os.path.join(dest, name)).st_nlink, 1, "clone %d's %s" % (n, name))
            self.assertTrue(os.path.isfile(os.path.join(dest, "drive_c/windows/system32/kernel32.dll")))
            self.assertTrue(os.path.isdir(os.path.join(dest, "drive_c/users/tester/Documents")))
            self.assertEqual(os.readlink(os.path.join(dest, "dosdevices", "c:")), "../drive_c")
            shutil.rmtree(dest)


if __name__ == "__main__":
    sys.exit(unittest.main())
