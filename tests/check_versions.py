#!/usr/bin/env python3
"""The project's version is CMake's (project(Brimvale VERSION ...)); every
other place that states it must state the same. Run by CTest as:
check_versions.py <source dir> <version>."""
import re
import sys
from pathlib import Path

# Each file that states the version, and how to read it there.
STATED = [
    ("include/brimvale.h", r"#define BRIMVALE_VERSION_MAJOR (\d+)\s+#define BRIMVALE_VERSION_MINOR (\d+)\s+"
                           r"#define BRIMVALE_VERSION_PATCH (\d+)"),
    ("python/pyproject.toml", r'^version = "([^"]+)"'),
    ("python/brimvale/__init__.py", r'^__version__ = "([^"]+)"'),
    ("rust/Cargo.toml", r'^version = "([^"]+)"'),
    ("debian/changelog", r"\Abrimvale \(([0-9.]+)-[0-9]+\)"),
]


def main():
    source, version = Path(sys.argv[1]), sys.argv[2]
    problems = []
    for path, pattern in STATED:
        match = re.search(pattern, (source / path).read_text(encoding="utf-8"), re.MULTILINE)
        stated = ".".join(match.groups()) if match else None
        if stated != version:
            problems.append(f"{path} states {stated or 'no version'}")
    if problems:
        sys.exit(f"the project's version is {version}, but " + "; ".join(problems))
    print(f"version {version} in CMake and in " + ", ".join(path for path, _ in STATED))


if __name__ == "__main__":
    main()
