"""Finding and loading the Brimvale module."""

import ctypes
import os
import sys

ENVIRONMENT_VARIABLE = "BRIMVALE_LIBRARY"
MODULE_FILE_NAME = "Brimvale.dll" if sys.platform == "win32" else "libBrimvale.so.1"
ENTRY_POINTS = (
    "CheckTriTriCollision",
    "CheckTriPointCollision",
    "CheckTriTriArrayCollision",
    "CheckTriPointArrayCollision",
)

_PACKAGE_DIRECTORY = os.path.dirname(os.path.abspath(__file__))


def load_module(path=None, environ=None, package_directory=_PACKAGE_DIRECTORY,
                file_name=MODULE_FILE_NAME):
    """Load the module and return ``(cdll, where)``.

    An explicit ``path``, else ``$BRIMVALE_LIBRARY``, is the only place tried:
    a caller who names a module must not silently get another one. Without
    either, a copy beside this package is tried if there is one, then the
    system loader by file name. Raises OSError listing every place tried.
    """
    environ = os.environ if environ is None else environ
    if path is not None:
        candidates = [(os.fspath(path), "given path", False)]
    elif environ.get(ENVIRONMENT_VARIABLE):
        candidates = [(environ[ENVIRONMENT_VARIABLE], ENVIRONMENT_VARIABLE, False)]
    else:
        beside = os.path.join(package_directory, file_name)
        candidates = [(beside, "beside the package", True),
                      (file_name, "system loader", False)]

    failures = []
    for where, how, only_if_present in candidates:
        if only_if_present and not os.path.exists(where):
            failures.append(f"{where} ({how}): not present")
            continue
        try:
            cdll = ctypes.CDLL(where)
            missing = [name for name in ENTRY_POINTS if not hasattr(cdll, name)]
            if missing:
                raise OSError("not a Brimvale module, lacks " + ", ".join(missing))
            return cdll, where
        except OSError as error:
            failures.append(f"{where} ({how}): {error}")

    raise OSError(
        "could not load the Brimvale module; tried:\n  "
        + "\n  ".join(failures)
        + f"\nSet {ENVIRONMENT_VARIABLE} to the module's path or pass the path "
        "to brimvale.Library(path).")
