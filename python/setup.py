"""Wheels: pure Python, unless a module is bundled in brimvale/.

Everything else about the package is in pyproject.toml. A module copied into
brimvale/ makes the wheel a platform wheel for that module's machine (not
purelib, tag py3-none-PLATFORM: the package calls the module through ctypes,
so it suits any Python 3). The default platform is the plain one for the
module's machine (linux_x86_64, linux_aarch64, win_amd64); bdist_wheel's
--plat-name gives another, such as a manylinux tag the module has been
checked against, but never one for another machine.
"""

import os
import struct

import setuptools

PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "brimvale")
MODULE_FILES = ("libBrimvale.so.1", "Brimvale.dll")

# Machine codes of the ELF and PE headers, and the architecture each is called
# in platform tags.
ELF_MACHINES = {62: "x86_64", 183: "aarch64"}
PE_MACHINES = {0x8664: "amd64"}


def module_machine(path):
    """The platform-tag architecture of the module at path, from its own header."""
    with open(path, "rb") as module:
        header = module.read(4096)
    if header[:4] == b"\x7fELF":
        byte_order = "<" if header[5] == 1 else ">"
        (machine,) = struct.unpack_from(byte_order + "H", header, 18)
        return "linux", ELF_MACHINES.get(machine, f"ELF machine {machine}")
    if header[:2] == b"MZ":
        (pe_offset,) = struct.unpack_from("<I", header, 0x3C)
        if header[pe_offset:pe_offset + 4] == b"PE\0\0":
            (machine,) = struct.unpack_from("<H", header, pe_offset + 4)
            return "win", PE_MACHINES.get(machine, f"PE machine {machine:#06x}")
    raise SystemExit(f"{path}: neither an ELF nor a PE module")


def bundled_module():
    present = [name for name in MODULE_FILES if os.path.exists(os.path.join(PACKAGE, name))]
    if len(present) > 1:
        raise SystemExit(f"brimvale/ holds {' and '.join(present)}: a wheel carries one module")
    return os.path.join(PACKAGE, present[0]) if present else None


def platform_tag(module, requested):
    system, machine = module_machine(module)
    if system == "linux" and machine in ELF_MACHINES.values():
        default = f"linux_{machine}"
    elif system == "win" and machine in PE_MACHINES.values():
        default = f"win_{machine}"
    else:
        raise SystemExit(f"{module}: no wheel platform for {machine}")
    if requested is None:
        return default
    tag = requested.lower().replace("-", "_").replace(".", "_")
    # A tag for another system or machine would install a module that cannot load.
    prefixes = ("win_",) if system == "win" else ("linux_", "manylinux")
    if not (tag.startswith(prefixes) and tag.endswith("_" + machine)):
        raise SystemExit(f"{module} is a {system} {machine} module, not one for platform {requested}")
    return tag


class Distribution(setuptools.Distribution):
    def has_ext_modules(self):
        # A bundled module is platform code: the wheel is then not purelib
        # and its files install into platlib.
        return bundled_module() is not None


commands = {}
try:
    from wheel.bdist_wheel import bdist_wheel
except ImportError:  # an sdist or a plain install needs no wheel package
    bdist_wheel = None

if bdist_wheel is not None:
    class platform_wheel(bdist_wheel):
        def get_tag(self):
            module = bundled_module()
            if module is None:
                return super().get_tag()
            requested = self.plat_name if self.plat_name_supplied else None
            return "py3", "none", platform_tag(module, requested)

    commands["bdist_wheel"] = platform_wheel

# setuptools runs this file as __main__; build_dist.py imports module_machine.
if __name__ == "__main__":
    setuptools.setup(distclass=Distribution, cmdclass=commands)
