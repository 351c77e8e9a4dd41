"""A Wine root of a test's own for tools/wine-env.sh, so that its display and servers are nobody else's."""
import os
import shutil
import subprocess
import tempfile

WINE_ENV = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "wine-env.sh")


def scratch_display(case, name):
    """A scratch root (a temporary folder named after `name`) with its shared display started: (root, env,
    display), env being the one that names the root. The display stops and the root goes when `case` ends."""
    root = tempfile.mkdtemp(prefix=name + "-")
    case.addCleanup(shutil.rmtree, root, True)
    env = dict(os.environ, TALVO_WINE_ROOT=root)
    env.pop("TALVO_DISPLAY", None)
    display = subprocess.run([WINE_ENV, "display"], env=env, check=True, capture_output=True,
                             text=True).stdout.strip()
    case.addCleanup(lambda: subprocess.run([WINE_ENV, "stop"], env=env))
    return root, env, display
