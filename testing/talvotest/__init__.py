"""The shared support of the end-to-end drivers (see README.md)."""
from . import hostlog, setuplog, shelllink  # noqa: F401
from .case import Failure, TestCase, check, exit_code, in_order, main, run_scenario, wait_exit, wait_until  # noqa: F401,E501
from .prefix import Prefix, files_equal, install_finished_query, stat_key  # noqa: F401
from .server import LoopbackServer, StatServer  # noqa: F401
