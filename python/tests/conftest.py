"""Fixtures shared by the package's tests.

The tests load the module the package finds: set BRIMVALE_LIBRARY to the
freshly built libBrimvale.so.1 to test that one.
"""

import ctypes
import mmap
import sys

import numpy as np
import pytest

import brimvale


@pytest.fixture(scope="session")
def library():
    return brimvale.Library()


@pytest.fixture(scope="session")
def direct(library):
    """The module bound by hand, as a caller without the package would."""
    cdll = ctypes.CDLL(library.path)
    pointer, count, value = ctypes.c_void_p, ctypes.c_int32, ctypes.c_float
    for name, argtypes in (("CheckTriTriCollision", (pointer, pointer)),
                           ("CheckTriPointCollision", (pointer, value, value, value)),
                           ("CheckTriTriArrayCollision", (pointer, pointer, count)),
                           ("CheckTriPointArrayCollision", (pointer, pointer, count))):
        function = getattr(cdll, name)
        function.argtypes = argtypes
        function.restype = ctypes.c_bool
    return cdll


class Recorder:
    """Stands in for one bound entry point and records each call's arguments and answer."""

    def __init__(self, function):
        self.function = function
        self.calls = []

    def __call__(self, *arguments):
        answer = self.function(*arguments)
        self.calls.append((arguments, answer))
        return answer


@pytest.fixture
def record(library, monkeypatch):
    """record("_points") replaces that bound entry point of `library` with a Recorder."""
    def install(attribute):
        recorder = Recorder(getattr(library, attribute))
        monkeypatch.setattr(library, attribute, recorder)
        return recorder
    return install


@pytest.fixture
def guarded():
    """guarded(n) gives n writable bytes that end where an unreadable page begins.

    A read past the end crashes the test run instead of going unnoticed.
    """
    if not sys.platform.startswith("linux"):
        pytest.skip("guard pages are set up with Linux's mprotect")
    libc = ctypes.CDLL(None, use_errno=True)
    no_access = 0  # PROT_NONE
    libc.mprotect.argtypes = (ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int)
    maps = []

    def allocate(size):
        page = mmap.PAGESIZE
        data_pages = -(-size // page)
        region = mmap.mmap(-1, (data_pages + 1) * page)
        maps.append(region)
        start = ctypes.addressof(ctypes.c_char.from_buffer(region))
        if libc.mprotect(start + data_pages * page, page, no_access) != 0:
            raise OSError(ctypes.get_errno(), "mprotect failed")
        return np.frombuffer(region, dtype=np.uint8, count=size,
                             offset=data_pages * page - size)
    return allocate
