"""An isolated Wine prefix cloned from the build's template (through tools/wine-env.sh), programs run in it, its
registry, files, shortcuts and setup log read back."""
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import urllib.parse

from . import hangreport, setuplog, shelllink


class Prefix:
    """A fresh clone of the template prefix whose shell folders are real folders of its own (the template links
    Desktop, Documents, ... to the host's home folder, which tests must never write to)."""

    def __init__(self, name, fresh=True):
        """With fresh=False, the prefix of that name is taken as an earlier run left it."""
        self.root = os.environ["TALVO_WINE_ROOT"]
        self.source = os.environ["TALVO_SOURCE_DIR"]
        self.wine_run = os.environ["TALVO_WINE_RUN"]
        self.path = os.path.join(self.root, "clones", name)
        self.work = os.path.join(self.root, "clones", name + ".work")
        if fresh:
            self._clone()
        hangreport.track(self.path)
        self.user = os.path.basename([u for u in glob.glob(os.path.join(self.path, "drive_c", "users", "*"))
                                      if os.path.basename(u) != "Public"][0])
        self.env = dict(os.environ)
        self.env["TALVO_WINEPREFIX"] = self.path
        # Wine's menu builder would mirror every shortcut into the host's desktop menus.
        self.env["WINEDLLOVERRIDES"] = "winemenubuilder.exe=d"
        self.record_file = os.path.join(self.work, "record.jsonl")
        self.env["TALVO_RECORD_FILE"] = self.windows(self.record_file)

    def _clone(self):
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        subprocess.run([os.path.join(self.source, "tools", "wine-env.sh"), "clone", self.path], check=True,
                       stdout=subprocess.DEVNULL)
        # The setup folders start empty, as on a fresh machine: a template made by an earlier tools/wine-env.sh was
        # copied as the unit tests running in it had left it.
        for user in glob.glob(os.path.join(self.path, "drive_c", "users", "*")):
            shutil.rmtree(os.path.join(user, "AppData", "Roaming", "kestrova"), ignore_errors=True)

    # ---- paths ----
    def host(self, windows_path):
        """The host path of a Windows path in this prefix (C:\\... or Z:\\...)."""
        drive, rest = windows_path[0].lower(), windows_path[2:].replace("\\", "/").lstrip("/")
        if drive == "z":
            return "/" + rest
        base = os.path.realpath(os.path.join(self.path, "dosdevices", drive + ":"))
        return os.path.join(base, rest) if rest else base

    @staticmethod
    def windows(host_path):
        return "Z:" + host_path.replace("/", "\\")

    @property
    def appdata(self):
        return "C:\\users\\%s\\AppData\\Roaming" % self.user

    def shell_folder(self, name):
        return {"Desktop": "C:\\users\\%s\\Desktop" % self.user,
                "Favorites": "C:\\users\\%s\\Favorites" % self.user,
                "Programs": self.appdata + "\\Microsoft\\Windows\\Start Menu\\Programs",
                "StartMenu": self.appdata + "\\Microsoft\\Windows\\Start Menu"}[name]

    def setup_folder(self):
        return self.appdata + "\\kestrova\\talvo\\setup"

    @staticmethod
    def path_key(install_dir):
        p = install_dir.lower().replace("/", "\\")
        while "\\\\" in p:
            p = p.replace("\\\\", "\\")
        p = p.strip("\\")
        return hashlib.md5(p.encode("cp1252")).hexdigest()

    # ---- programs ----
    def run(self, program, *args, env=None, timeout=None, cwd=None):
        """Runs a program to its end: (exit code, output). It may take up to the safety net, or `timeout` seconds
        for a run that holds many waits of its own (a host client's script); a program still running then is a
        hang: where its threads stand and what it wrote so far are printed, it is ended and the test fails."""
        from .case import SAFETY_NET
        limit = SAFETY_NET if timeout is None else timeout
        e = dict(self.env)
        e.update(env or {})
        # The output goes to a file, not a pipe: Wine processes the program starts (the desktop process started
        # on demand) inherit it and would hold a pipe open long after the program ended.
        with tempfile.TemporaryFile(dir=self.work) as out:
            proc = subprocess.Popen([self.wine_run, program, *args], env=e, cwd=cwd or self.work,
                                    stdout=out, stderr=subprocess.STDOUT)
            try:
                proc.wait(timeout=limit)
            except subprocess.TimeoutExpired:
                hangreport.dump(prefixes=[self.path], why="%s still ran after %d s" % (program, limit))
                proc.kill()
                proc.wait()
                out.seek(0)
                raise AssertionError("%s still ran after %d s; its output so far:\n%s"
                                     % (program, limit, out.read().decode("utf-8", "replace")))
            out.seek(0)
            return proc.returncode, out.read().decode("utf-8", "replace") + self._server_note()

    def server(self):
        """The wineserver that serves this prefix as (process id, persistent), or None when none runs. Wine names a
        server's folder after the device and inode of its prefix, and the server works in it, in a session of its
        own (the process that started it goes there too, but only until the server is ready)."""
        try:
            st = os.stat(self.path)
        except OSError:
            return None
        folder = "/server-%x-%x" % (st.st_dev, st.st_ino)
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if not os.readlink("/proc/%s/cwd" % pid).endswith(folder):
                    continue
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    command = f.read().split(b"\0")
                with open("/proc/%s/stat" % pid) as f:
                    session = int(f.read().rsplit(")", 1)[1].split()[3])
            except (OSError, IndexError, ValueError):
                continue  # ended meanwhile, or not ours to look at
            if os.path.basename(command[0]).startswith(b"wineserver") and session == int(pid):
                return int(pid), b"-p" in command[1:]
        return None

    def _server_note(self):
        """A line for the output when the prefix's server is not the persistent one tools/wine-env.sh starts. Such a
        server begins to shut down once the prefix has been three seconds without a program, and ends any program
        that starts before it is gone with exit code 1; with Wine's messages off nothing else says so."""
        server = self.server()
        if server and not server[1]:
            return "\n(the prefix's wineserver, process %d, is not persistent)\n" % server[0]
        return ""

    def start(self, program, *args, env=None):
        """Starts a program and returns its Popen; what it prints is kept for ended() (in a file, as in run())."""
        e = dict(self.env)
        e.update(env or {})
        with tempfile.NamedTemporaryFile(dir=self.work, prefix="started-", suffix=".out", delete=False) as out:
            proc = subprocess.Popen([self.wine_run, program, *args], env=e, cwd=self.work, stdout=out,
                                    stderr=subprocess.STDOUT)
        proc.output_path = out.name
        return proc

    def ended(self, proc):
        """What a started program that is gone left to say: its exit code, its output and the server's note. A test
        waiting for a window of a program that has ended says this at once instead of waiting out the safety net."""
        with open(proc.output_path, "rb") as f:
            out = f.read().decode("utf-8", "replace")
        return "it ended with exit code %d, printing %r%s" % (proc.returncode, out, self._server_note())

    def stop(self):
        """Ends the prefix's wineserver and every program still running in it."""
        hangreport.untrack(self.path)
        subprocess.run([os.path.join(self.source, "tools", "wine-env.sh"), "kill", self.path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def remove(self):
        """Ends the prefix's programs and removes the prefix with its work folder. For a test that passed: its
        installs weigh up to a few hundred MB, and a whole run kept some 3 GB of them on a disk that may be small.
        A failed test's prefix is left for its logs."""
        self.stop()
        shutil.rmtree(self.path, ignore_errors=True)
        shutil.rmtree(self.work, ignore_errors=True)

    # ---- registry ----
    def reg_values(self, key):
        """The values of a registry key as a dict (string data), or None when the key is missing."""
        out = os.path.join(self.work, "export.reg")
        if os.path.exists(out):
            os.remove(out)
        rc, _ = self.run("reg", "export", key, self.windows(out), "/y")
        if rc != 0 or not os.path.exists(out):
            return None
        text = open(out, "rb").read().decode("utf-16")
        values, in_key = {}, False
        for line in text.splitlines():
            if line.startswith("["):
                in_key = line.strip()[1:-1].lower() == re.sub(r"^hkcu\\", r"hkey_current_user\\",
                                                              re.sub(r"^hklm\\", r"hkey_local_machine\\", key.lower()))
                continue
            m = re.match(r'^"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"$', line)
            if in_key and m:
                unescape = lambda s: re.sub(r"\\(.)", r"\1", s)
                values[unescape(m.group(1))] = unescape(m.group(2))
        return values

    def set_reg(self, key, name, value):
        rc, out = self.run("reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f")
        assert rc == 0, "reg add %s /v %s ended with %d:\n%s" % (key, name, rc, out)

    # ---- files ----
    def log_lines(self, name="setupV2.log"):
        """The messages of a setup log in the setup folder, in order (format checked, time stamps removed)."""
        return setuplog.messages(self.host(self.setup_folder() + "\\" + name))

    def link(self, windows_path):
        return shelllink.read(self.host(windows_path))

    def processes(self):
        """The programs running in this prefix as (process id, arguments): every process whose WINEPREFIX is the
        prefix. A program started under Wine has its program file among its arguments: as the loader's argument
        while it starts, as its own name once it runs."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if ("WINEPREFIX=" + self.path).encode() not in f.read().split(b"\0"):
                        continue
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    args = [a.decode("utf-8", "replace") for a in f.read().split(b"\0") if a]
            except OSError:
                continue  # ended meanwhile, or not ours to look at
            found.append((int(pid), args))
        return found

    def running(self, program):
        """The process ids of the prefix's programs whose program file is `program` (a host path) or a copy of it
        under another name (the recording stand-in runs as the client's helper programs)."""
        with open(program, "rb") as f:
            wanted = f.read()

        def same(arg):
            if not arg.lower().endswith(".exe"):
                return False
            path = arg if arg.startswith("/") else self.host(arg) if re.match(r"^[A-Za-z]:\\", arg) else None
            try:
                if not path or os.path.getsize(path) != len(wanted):
                    return False
                with open(path, "rb") as f:
                    return f.read() == wanted
            except OSError:
                return False
        return [pid for pid, args in self.processes() if any(same(a) for a in args)]

    def records(self, expected=0, timeout=None, settled=False):
        """The programs the recording stand-ins saw started, waiting (up to the safety net, or `timeout` seconds
        where fewer may be all there is) for at least `expected` of them. With settled=True, first waits until no
        stand-in runs in the prefix: for a check of what was (or was not) started once the program that might
        start one has ended, as a stand-in it started may still be starting under Wine and have written nothing
        yet."""
        from .case import SAFETY_NET, wait_until
        if settled:
            recorder = os.path.join(os.environ["TALVO_BINARY_DIR"], "testing", "recorder", "recorder.exe")
            wait_until(lambda: not self.running(recorder), "the recording stand-ins in %s to end" % self.path)
        deadline = time.monotonic() + (SAFETY_NET if timeout is None else timeout)
        while True:
            lines = []
            if os.path.exists(self.record_file):
                with open(self.record_file, encoding="utf-8") as f:
                    lines = [json.loads(line) for line in f if line.strip()]
                # The recorder's keys, under the names the drivers use.
                lines = [dict(r, program=r.get("exe", r.get("program")),
                              commandLine=r.get("cmdline", r.get("commandLine")),
                              currentDir=r.get("cwd", r.get("currentDir"))) for r in lines]
            if len(lines) >= expected or time.monotonic() > deadline:
                return lines
            time.sleep(0.05)


def install_finished_query(time_text, key, channel):
    more = urllib.parse.quote('{"from":"%s","act_type":"103"}' % channel, safe=".")
    # urlEncode escapes everything but letters, digits and '.', in upper-case hex ('_' too).
    more = more.replace("_", "%5F").replace("-", "%2D")
    return ("act=pcsdkprotocol&eventid=20032529&sdkver=&region=1.0&prodid=pctalvo&value=1&time=%s&key=%s"
            "&moreinfo=%s" % (time_text, key, more))


def stat_key(time_text, salt):
    return hashlib.md5(("pcsdkprotocol" + time_text + salt).encode("ascii")).hexdigest()


def files_equal(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()
