"""Which module the package loads, and what it says when it finds none."""

import ctypes.util
import os
import shutil
import subprocess
import sys

import pytest

import brimvale
from brimvale._loader import load_module


def test_environment_variable_names_the_module(library, monkeypatch):
    monkeypatch.setenv(brimvale.ENVIRONMENT_VARIABLE, library.path)
    assert brimvale.Library().path == library.path


@pytest.mark.parametrize("how", ["argument", "environment"])
def test_a_named_module_that_fails_is_not_replaced_by_another(tmp_path, monkeypatch, how):
    missing = str(tmp_path / "libBrimvale.so.1")
    monkeypatch.setenv(brimvale.ENVIRONMENT_VARIABLE, missing)
    with pytest.raises(OSError) as error:
        brimvale.Library(missing) if how == "argument" else brimvale.Library()
    message = str(error.value)
    assert missing in message and "system loader" not in message


def test_a_copy_beside_the_package_comes_before_the_system_loader(library, tmp_path):
    shutil.copy(library.path, tmp_path / "libBrimvale.so.1")
    _, where = load_module(environ={}, package_directory=str(tmp_path))
    assert where == str(tmp_path / "libBrimvale.so.1")


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="the system path is set with LD_LIBRARY_PATH")
@pytest.mark.parametrize("beside", [True, False], ids=["copy beside", "none beside"])
def test_the_system_loader_only_when_nothing_is_beside_the_package(library, tmp_path, beside):
    # A copy the system loader can find too: the one beside the package (as a
    # wheel installs it) must still win, and the system's serve when it is absent.
    system, package = tmp_path / "system", tmp_path / "package"
    system.mkdir()
    package.mkdir()
    shutil.copy(library.path, system / "libBrimvale.so.1")
    if beside:
        shutil.copy(library.path, package / "libBrimvale.so.1")
    # The loader reads LD_LIBRARY_PATH once, when a process starts.
    probe = ("import sys; from brimvale._loader import load_module; "
             "print(load_module(environ={}, package_directory=sys.argv[1])[1])")
    environment = dict(os.environ, LD_LIBRARY_PATH=str(system))
    environment.pop(brimvale.ENVIRONMENT_VARIABLE, None)
    where = subprocess.run([sys.executable, "-c", probe, str(package)], env=environment,
                           capture_output=True, text=True, check=True).stdout.strip()
    assert where == (str(package / "libBrimvale.so.1") if beside else "libBrimvale.so.1")


def test_nothing_found_names_every_place_tried(tmp_path):
    with pytest.raises(OSError) as error:
        load_module(environ={}, package_directory=str(tmp_path), file_name="libBrimvale.so.404")
    message = str(error.value)
    assert str(tmp_path / "libBrimvale.so.404") + " (beside the package): not present" in message
    assert "libBrimvale.so.404 (system loader)" in message
    assert brimvale.ENVIRONMENT_VARIABLE in message


def test_a_library_without_the_entry_points_is_refused():
    other = ctypes.util.find_library("m")
    if other is None:
        pytest.skip("no C maths library to load")
    with pytest.raises(OSError, match="not a Brimvale module, lacks CheckTriTriCollision"):
        brimvale.Library(other)
