"""Exact collision tests against the infinite plane of a triangle, on NumPy arrays.

The module-level queries use the module found on first use: the file named
by $BRIMVALE_LIBRARY, else a copy beside this package, else libBrimvale.so.1
(Brimvale.dll on Windows) through the system loader. ``Library(path)`` binds
the same queries to a module of your choosing.
"""

from ._library import Library
from ._loader import ENVIRONMENT_VARIABLE
from ._records import TRI_VERTEX

__all__ = ["Library", "TRI_VERTEX", "ENVIRONMENT_VARIABLE", "default_library",
           "tri_tri", "tri_point", "points", "strip"]
__version__ = "1.1.0"

_default = None


def default_library():
    """The Library the module-level queries use, loaded on first call."""
    global _default
    if _default is None:
        _default = Library()
    return _default


def tri_tri(reference, second):
    return default_library().tri_tri(reference, second)


def tri_point(reference, point):
    return default_library().tri_point(reference, point)


def points(reference, points):
    return default_library().points(reference, points)


def strip(reference, vertices):
    return default_library().strip(reference, vertices)


# The same documentation as the methods they call.
tri_tri.__doc__ = Library.tri_tri.__doc__
tri_point.__doc__ = Library.tri_point.__doc__
points.__doc__ = Library.points.__doc__
strip.__doc__ = Library.strip.__doc__
