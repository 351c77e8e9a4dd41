"""A throwaway Wine prefix for one end-to-end test: clone, run programs, read files and the registry."""

import glob
import os
import shutil
import subprocess


class WinePrefix:
    """A clone of the build's template prefix under $TALVO_WINE_ROOT/clones/<name>; close() stops its server
    and removes it."""

    def __init__(self, name):
        self.source_dir = os.environ["TALVO_SOURCE_DIR"]
        self.wine_run = os.environ["TALVO_WINE_RUN"]
        root = os.environ["TALVO_WINE_ROOT"]
        self.path = os.path.join(root, "clones", name)
        subprocess.run([os.path.join(self.source_dir, "tools", "wine-env.sh"), "clone", self.path],
                       check=True, stdout=subprocess.DEVNULL)
        self.env = dict(os.environ, TALVO_WINEPREFIX=self.path)

    # ---- programs -------------------------------------------------------------------------------------------
    def run(self, program, *args, env=None, timeout=120, check=False):
        """Runs a Windows program (a host path) in this prefix and waits for it; returns CompletedProcess."""
        environment = dict(self.env, **(env or {}))
        return subprocess.run([self.wine_run, program, *args], env=environment, timeout=timeout, check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")

    def start(self, program, *args, env=None):
        """Starts a Windows program without waiting; returns the Popen."""
        environment = dict(self.env, **(env or {}))
        return subprocess.Popen([self.wine_run, program, *args], env=environment,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_idle(self):
        """Waits until every program of the prefix has ended (the server then exits)."""
        subprocess.run(["/usr/lib/wine/" + self._server_name(), "-w"], env=dict(os.environ, WINEPREFIX=self.path))

    def close(self, remove=True):
        subprocess.run(["/usr/lib/wine/" + self._server_name(), "-k"], env=dict(os.environ, WINEPREFIX=self.path),
                       stderr=subprocess.DEVNULL)
        if remove:
            shutil.rmtree(self.path, ignore_errors=True)

    def _server_name(self):
        arch = os.environ.get("TALVO_ARCH", "x86_64")
        return "wineserver32" if arch == "i686" else "wineserver64"

    # ---- paths ----------------------------------------------------------------------------------------------
    def unix(self, windows_path):
        """The host path of a C: or Z: path."""
        drive, rest = windows_path[0].upper(), windows_path[2:].replace("\\", "/").lstrip("/")
        if drive == "Z":
            return "/" + rest
        if drive == "C":
            return self._case_insensitive(os.path.join(self.path, "drive_c"), rest)
        raise ValueError(windows_path)

    @staticmethod
    def windows(unix_path):
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")

    @staticmethod
    def _case_insensitive(base, rest):
        path = base
        for part in [p for p in rest.split("/") if p]:
            match = [e for e in os.listdir(path) if e.lower() == part.lower()] if os.path.isdir(path) else []
            path = os.path.join(path, match[0] if match else part)
        return path

    def user_dir(self):
        users = [u for u in glob.glob(os.path.join(self.path, "drive_c", "users", "*"))
                 if os.path.basename(u) not in ("Public", "public")]
        return users[0]

    def appdata(self):
        return os.path.join(self.user_dir(), "AppData", "Roaming")

    def setup_dir(self):
        return os.path.join(self.appdata(), "kestrova", "talvo", "setup")

    def log_lines(self, name):
        """The lines of a setup log without time stamps ([] when the log does not exist)."""
        path = os.path.join(self.setup_dir(), name)
        if not os.path.exists(path):
            return []
        data = open(path, "rb").read()
        if data.startswith(b"\xff\xfe"):
            data = data[2:]
        text = data.decode("utf-16-le")
        lines = text.split("\r\n")[:-1]
        return [line[22:] if line[:1] == "[" and line[20:21] == "]" else line for line in lines]

    # ---- registry -------------------------------------------------------------------------------------------
    def reg_query(self, key, value=None):
        """The data of a REG_SZ value, True for an existing key when no value is named, or None."""
        args = ["reg", "query", key] + (["/v", value] if value is not None else [])
        result = self.run(*args)
        if result.returncode != 0:
            return None
        if value is None:
            return True
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0].lower() == value.lower() and parts[1].startswith("REG_"):
                return parts[2] if len(parts) == 3 else ""
        return None

    def reg_add(self, key, value, data):
        self.run("reg", "add", key, "/v", value, "/t", "REG_SZ", "/d", data, "/f", check=True)
