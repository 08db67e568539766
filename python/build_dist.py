#!/usr/bin/env python3
"""Builds the package's wheels and sdist without a package index.

    build_dist.py OUT_DIR sdist                 the sdist (pure Python)
    build_dist.py OUT_DIR wheel                 a pure wheel (py3-none-any)
    build_dist.py OUT_DIR wheel MODULE          a wheel carrying MODULE

A wheel carrying a module is tagged for the platform the module proves,
checked here with tests/check_binary.py before anything is packed:
libBrimvale.so.1 for x86-64 or aarch64 Linux gets manylinux2014_x86_64 or
manylinux2014_aarch64 once its module-dependencies check passes (nothing
newer than GLIBC_2.17, no library beyond libc and libm); Brimvale.dll for
x86-64 Windows gets win_amd64 once its dll-exports check passes (it imports
only from Windows' own DLLs).

Every build runs in a scratch copy of the package's sources, because
setuptools writes build/ and *.egg-info beside them, and the module is
copied only into that scratch copy: python/ is left as it was. Uses the
interpreter that runs this script, its setuptools and wheel packages, and
pip with --no-index --no-build-isolation.
"""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
CHECK_BINARY = HERE.parent / "tests" / "check_binary.py"
SOURCES = ("pyproject.toml", "setup.py", "README.md")

sys.dont_write_bytecode = True  # no __pycache__ left in python/
sys.path.insert(0, str(HERE))
from setup import module_machine  # noqa: E402  (setup() runs only as __main__)

# (system, machine) -> the file the package loads there, the platform tag,
# and the check that proves the tag.
PLATFORMS = {
    ("linux", "x86_64"): ("libBrimvale.so.1", "manylinux2014_x86_64", "module-dependencies", "--readelf"),
    ("linux", "aarch64"): ("libBrimvale.so.1", "manylinux2014_aarch64", "module-dependencies", "--readelf"),
    ("win", "amd64"): ("Brimvale.dll", "win_amd64", "dll-exports", "--objdump"),
}


def scratch_copy(directory):
    """The package's sources, and nothing else of python/, in directory."""
    for name in SOURCES:
        shutil.copy(HERE / name, directory / name)
    (directory / "brimvale").mkdir()
    for source in sorted((HERE / "brimvale").glob("*.py")):
        shutil.copy(source, directory / "brimvale" / source.name)


def run(command, **options):
    """Runs command, showing its output only when it fails."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **options)
    if done.returncode != 0:
        sys.exit(f"{done.stdout}failed ({done.returncode}): {' '.join(command)}")
    return done.stdout


def prove(module, check, tool_option, tools):
    tool = tools[tool_option.lstrip("-")]
    print(run([sys.executable, str(CHECK_BINARY), check, tool_option, tool, str(module)]), end="")


def build(out, kind, module, tools):
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="brimvale-dist-") as scratch:
        source = Path(scratch) / "brimvale-src"
        source.mkdir()
        scratch_copy(source)
        if kind == "sdist":
            # The PEP 517 hook any front end calls, run inside the copy.
            code = "import sys, setuptools.build_meta as b; print(b.build_sdist(sys.argv[1]))"
            print(out / run([sys.executable, "-c", code, str(out)], cwd=source).splitlines()[-1])
            return
        options = []
        if module is not None:
            machine = module_machine(module)
            if machine not in PLATFORMS:
                sys.exit(f"{module}: a {' '.join(machine)} module; wheels are built for "
                         + ", ".join(f"{s} {m}" for s, m in PLATFORMS))
            file_name, tag, check, tool_option = PLATFORMS[machine]
            prove(module, check, tool_option, tools)
            shutil.copy(module, source / "brimvale" / file_name)  # follows the .so.1 link
            options = [f"--config-settings=--build-option=--plat-name={tag}"]
        said = run([sys.executable, "-m", "pip", "wheel", "--no-index", "--no-build-isolation", "--no-deps",
                    "--wheel-dir", str(out), *options, str(source)])
        print(out / re.search(r"filename=(\S+)", said)[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", type=Path, help="where the sdist or wheel is written")
    parser.add_argument("kind", choices=("sdist", "wheel"))
    parser.add_argument("module", type=Path, nargs="?", help="the module a wheel carries")
    parser.add_argument("--readelf", default="readelf", help="for checking an ELF module (default: readelf)")
    parser.add_argument("--objdump", default="objdump", help="for checking a DLL (default: objdump)")
    args = parser.parse_args()
    if args.kind == "sdist" and args.module is not None:
        parser.error("the sdist is pure Python: it carries no module")
    build(args.out.resolve(), args.kind, args.module and args.module.resolve(),
          {"readelf": args.readelf, "objdump": args.objdump})


if __name__ == "__main__":
    main()
