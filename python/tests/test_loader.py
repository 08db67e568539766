"""Which module the package loads, and what it says when it finds none."""

import ctypes.util
import shutil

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
