#!/usr/bin/env python3
"""Checks the built wheels and sdist by their own contents.

    check_dist.py DIST_DIR TAG=MODULE...

For each TAG=MODULE: DIST_DIR holds exactly one wheel of the package's
version for platform TAG; its file name and its WHEEL metadata carry the tag
py3-none-TAG, it is not purelib, and it holds the package's Python files,
its metadata and one binary: the module file for that platform, byte for
byte the MODULE given. The sdist holds the package's Python files and no
module, nor any other binary.
"""

import email.parser
import re
import sys
import tarfile
import zipfile
from pathlib import Path

PYTHON = Path(__file__).resolve().parent.parent / "python"
PACKAGE_FILES = sorted(f"brimvale/{path.name}" for path in (PYTHON / "brimvale").glob("*.py"))
VERSION = re.search(r'^version = "([^"]+)"', (PYTHON / "pyproject.toml").read_text(), re.MULTILINE)[1]
# The start of every ELF file, and of every PE file (its DOS stub).
BINARY_MAGIC = (b"\x7fELF", b"MZ")

problems = []


def module_file(tag):
    return "Brimvale.dll" if tag.startswith("win") else "libBrimvale.so.1"


def check_wheel(dist, tag, module):
    name = f"brimvale-{VERSION}-py3-none-{tag}.whl"
    wheels = sorted(path.name for path in dist.glob(f"brimvale-*-{tag}.whl"))
    if wheels != [name]:
        problems.append(f"expected exactly {name} for {tag}, found {wheels or 'none'}")
        return
    before = len(problems)
    with zipfile.ZipFile(dist / name) as wheel:
        files = sorted(wheel.namelist())
        info = f"brimvale-{VERSION}.dist-info/"
        metadata = email.parser.Parser().parsestr(wheel.read(info + "WHEEL").decode())
        carried = f"brimvale/{module_file(tag)}"
        bundled = wheel.read(carried) if carried in files else None
    if metadata.get_all("Tag") != [f"py3-none-{tag}"]:
        problems.append(f"{name}: WHEEL tags {metadata.get_all('Tag')}, expected py3-none-{tag}")
    if metadata["Root-Is-Purelib"] != "false":
        problems.append(f"{name}: Root-Is-Purelib is {metadata['Root-Is-Purelib']}, expected false")
    others = [file for file in files if not file.startswith(info) and file != carried]
    if others != PACKAGE_FILES:
        problems.append(f"{name}: holds {others} beside {carried}, expected only {PACKAGE_FILES}")
    if bundled is None:
        problems.append(f"{name}: no {carried}")
    elif bundled != Path(module).read_bytes():
        problems.append(f"{name}: {carried} is not {module}")
    if len(problems) == before:
        print(f"{name}: Tag py3-none-{tag}, not purelib, {carried} ({len(bundled)} bytes, "
              f"the module given) and the {len(PACKAGE_FILES)} Python files")


def check_sdist(dist):
    name = f"brimvale-{VERSION}.tar.gz"
    if not (dist / name).is_file():
        problems.append(f"no sdist {name}")
        return
    top = f"brimvale-{VERSION}/"
    with tarfile.open(dist / name) as sdist:
        members = [member for member in sdist.getmembers() if member.isfile()]
        names = sorted(member.name for member in members)
        binaries = [member.name for member in members
                    if sdist.extractfile(member).read(4).startswith(BINARY_MAGIC)]
    missing = [file for file in PACKAGE_FILES if top + file not in names]
    modules = [file for file in names if re.search(r"libBrimvale|Brimvale\.dll|\.so(\.|$)|\.dll$|\.pyd$", file)]
    if missing:
        problems.append(f"{name}: lacks {missing}")
    if modules or binaries:
        problems.append(f"{name}: carries binaries {sorted(set(modules + binaries))}")
    if not missing and not modules and not binaries:
        print(f"{name}: {len(names)} files, the {len(PACKAGE_FILES)} Python files among them, no module and no other binary")


def main():
    dist = Path(sys.argv[1])
    for argument in sys.argv[2:]:
        tag, module = argument.split("=", 1)
        check_wheel(dist, tag, module)
    check_sdist(dist)
    if problems:
        sys.exit("\n".join(["the built packages are not as they should be:", *problems]))


if __name__ == "__main__":
    main()
