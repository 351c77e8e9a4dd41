#!/usr/bin/env python3
"""A real runtime-assembly installation: the test runtime assembly (our own identity) is installed into the
side-by-side store of a throwaway prefix for a program, the way the setup core's thread does it; the store
then holds its manifest, its library and its policy, and the log tells the road. A second run installs over
the first."""

import filecmp
import glob
import os
import shutil
import sys
import tempfile

from talvotest import Prefix

driver, fixture = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


prefix = Prefix("assembly_sxs")
work = tempfile.mkdtemp(prefix="assembly-sxs-")
try:
    install = os.path.join(work, "install")
    runtime = os.path.join(install, "Kestrova.Talvo.TestRuntime")
    shutil.copytree(fixture, runtime)
    program = os.path.join(install, "talvo.exe")
    shutil.copy(driver, program)

    for attempt in ("first", "again"):
        rc, out = prefix.run(driver, Prefix.windows(runtime), Prefix.windows(program))
        check(rc == 0, f"{attempt}: installAsm answers 0, got {rc}: {out}")

    winsxs = prefix.host("C:\\windows\\winsxs")
    stem = "x86_kestrova.talvo.testruntime_6b5e3c0d2a914f87_1.0.0.1_none_deadbeef"
    manifests = glob.glob(os.path.join(winsxs, "manifests", "*"))
    check(any(os.path.basename(m).lower() == stem + ".manifest" for m in manifests),
          f"the store holds the manifest: {sorted(os.path.basename(m) for m in manifests if 'kestrova' in m.lower())}")
    library = [p for p in glob.glob(os.path.join(winsxs, "*", "ktestruntime.dll"))
               if os.path.basename(os.path.dirname(p)).lower() == stem]
    check(len(library) == 1 and filecmp.cmp(library[0], os.path.join(runtime, "ktestruntime.dll"), shallow=False),
          f"the store holds the library: {library}")
    policies = [p for p in glob.glob(os.path.join(winsxs, "policies", "*", "*.policy")) if "kestrova" in p.lower()]
    check(len(policies) == 1, f"the store holds the policy: {policies}")

    log_path = prefix.host(prefix.setup_folder() + "\\installasm_driver.log")
    text = open(log_path, "rb").read()[2:].decode("utf-16-le")
    log = [line[22:] for line in text.split("\r\n") if line]
    zero = "0" * (16 if os.environ.get("TALVO_ARCH", "x86_64") == "x86_64" else 8)
    wmanifest = Prefix.windows(runtime) + "\\Kestrova.Talvo.TestRuntime.manifest"
    wpolicy = Prefix.windows(runtime) + "\\Kestrova.Talvo.TestRuntime.policy"
    check(log.count("[installAsm] parOK") == 2, "the arguments pass twice")
    check(log.count(f"hr1(manifest)={zero} hr2(policy)={zero} ({wmanifest},{wpolicy},"
                    f"{Prefix.windows(program)})") == 2, "both installs answer S_OK for manifest and policy")
    check(log.count("CInstallAssembly::Install, end: bx=1, bo=1") == 2, "both jobs succeed")
finally:
    prefix.stop()
    shutil.rmtree(work, ignore_errors=True)

if not failures:
    prefix.remove()
print("assembly_sxs_install:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
