"""The environment of a driver that runs Wine programs itself (not through tools/wine-run.sh)."""
import os
import shlex
import subprocess


def wine_env(source_dir, prefix=None, base=None):
    """A copy of `base` (default: this process's environment) that runs Wine programs in `prefix` (default: the one
    tools/wine-env.sh picks, TALVO_WINEPREFIX or its template) with Wine's variables as wine-env.sh sets them; the
    caller's DISPLAY stays. Asking wine-env.sh also gives the prefix its persistent server and its desktop: a
    program started in a prefix without them starts a server of Wine's own kind, which ends every program that
    starts once it has been idle for three seconds, with exit code 1 and nothing said."""
    env = dict(os.environ if base is None else base)
    if prefix:
        env["TALVO_WINEPREFIX"] = prefix
    out = subprocess.run([os.path.join(source_dir, "tools", "wine-env.sh"), "env"], capture_output=True, text=True,
                         env=env, check=True).stdout
    for line in out.splitlines():
        words = shlex.split(line)
        if words[:1] != ["export"]:
            continue
        for word in words[1:]:
            name, _, value = word.partition("=")
            if name != "DISPLAY":
                env[name] = value
    return env
