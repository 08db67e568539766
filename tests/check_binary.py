#!/usr/bin/env python3
"""Checks of the built files, run by CTest (tests/CMakeLists.txt,
tests/platforms.cmake). Each subcommand reads the module, its objects or its
import library, with the target's binutils where their output says enough,
and exits non-zero naming the file and what is wrong."""
import argparse
import re
import struct
import subprocess
import sys

# The four entry points, at the DLL's fixed ordinals (src/brimvale.def).
ORDINALS = {"CheckTriTriCollision": 1, "CheckTriPointCollision": 2,
            "CheckTriTriArrayCollision": 3, "CheckTriPointArrayCollision": 4}
ENTRY_POINTS = sorted(ORDINALS)


def fail(message):
    sys.exit(message)


def run(tool, path, *options):
    """The tool's standard output for the file; its own complaints go
    straight to the test's log."""
    result = subprocess.run([tool, *options, path], stdout=subprocess.PIPE, text=True, errors="replace")
    if result.returncode != 0:
        fail(f"{tool} {' '.join(options)} failed on {path}")
    return result.stdout


def disassembly(objdump, module):
    listing = run(objdump, module, "-d", "--no-show-raw-insn")
    if not re.search(r"\t[a-z]", listing):
        fail(f"{objdump} -d printed no instructions for {module}")
    return listing


def listed(items):
    return f"[{', '.join(items)}]"


def exports(args):
    """The dynamic symbol table defines exactly the four entry points."""
    table = run(args.nm, args.module, "-D", "--defined-only")
    names = sorted(line.split()[-1] for line in table.splitlines() if line.strip())
    if names != ENTRY_POINTS:
        fail(f"{args.module} exports {listed(names)}, expected exactly {listed(ENTRY_POINTS)}")
    print(f"{args.module} exports exactly the four entry points")


def object_symbols(args):
    """No object defines a symbol of the given nm kinds, nor (read with
    readelf) a COMDAT group."""
    # CMake hands a generator expression's list over as one ;-separated word.
    objects = [path for word in args.objects for path in word.split(";") if path]
    kind = re.compile(f" [{args.kinds}] ")
    found = []
    for path in objects:
        for line in run(args.nm, path, "--defined-only").splitlines():
            # COFF objects list their sections (.bss, .data, .gcc_except_table...)
            # as symbols too; those are not variables.
            if kind.search(line) and not re.search(r" [bBdD] \.[^ ]*$", line):
                found.append(f"{path}: {line}")
        if args.readelf:
            for group in re.findall(r"COMDAT group section .*", run(args.readelf, path, "-g", "-W")):
                # 32-bit x86 position-independent code: the compiler's own two-
                # instruction thunks, the same in every instruction set.
                if not re.search(r"\[__x86\.get_pc_thunk\.[a-z]+\]", group):
                    found.append(f"{path}: {group}")
    if found:
        fail(f"{args.what} in the objects:\n" + "\n".join(found))
    print(f"no {args.what} in {len(objects)} objects")


def module_dependencies(args):
    """The ELF module loads on any Linux a host runs: it needs no library
    beyond the C library (and its math library, for <fenv.h> on some
    processors), imports nothing but the few C library functions allowed
    here (no allocation, I/O, locking or threads), requires no glibc symbol
    version newer than 2.17, runs no code on load or unload, keeps no
    writable data outside RELRO, and is linked with full RELRO and BIND_NOW,
    so that the slots the loader fills (the ifunc slots among them) are
    read-only after."""
    def read(option):
        return run(args.readelf, args.module, "-W", option)
    dynamic, symbols, versions = read("--dynamic"), read("--dyn-syms"), read("--version-info")
    sections, segments = read("--section-headers"), read("--program-headers")
    problems = []

    needed = re.findall(r"\(NEEDED\).*\[([^]]+)\]", dynamic)
    problems += [f"needs {library}" for library in needed
                 if not re.fullmatch(r"lib[cm]\.so\.[0-9]+", library)]

    # What the compiler may call for a copy, and the <fenv.h> calls of the
    # trap guard. Add a name only when the library's own code calls it.
    allowed = {"memcpy", "memmove", "memset", "fegetexcept", "feholdexcept", "fesetenv", "fetestexcept"}
    imports = [re.match(r".* UND ([^ @]+)", line)[1] for line in re.findall(r".+ UND .+", symbols)]
    problems += [f"imports {name}" for name in imports if name not in allowed]

    def version(text):  # 2.17 and 2.17.0 are the same version
        numbers = [int(number) for number in text.split(".")]
        return numbers + [0] * (3 - len(numbers))
    glibc = re.findall(r"GLIBC_([0-9]+\.[0-9]+(?:\.[0-9]+)?)", versions)
    newest = max(glibc, key=version, default="none")
    if glibc and version(newest) > version("2.17"):
        problems.append(f"requires GLIBC_{newest}, newer than GLIBC_2.17")

    # Full RELRO: a GNU_RELRO segment, and every slot bound at load time.
    relro = re.search(r"GNU_RELRO +0x[0-9a-f]+ 0x([0-9a-f]+) 0x[0-9a-f]+ 0x[0-9a-f]+ 0x([0-9a-f]+)", segments)
    relro_begin, relro_end = 0, 0
    if relro:
        relro_begin = int(relro[1], 16)
        relro_end = relro_begin + int(relro[2], 16)
    else:
        problems.append("has no GNU_RELRO segment")
    if "BIND_NOW" not in dynamic and not re.search(r"Flags:.* NOW", dynamic):
        problems.append("is not linked with BIND_NOW")

    # Code the loader runs when it loads or unloads the module: none of the
    # library's, and no C start-up code either.
    problems += [f"has a {entry} entry: code that runs on load or unload"
                 for entry in ("INIT", "FINI", "INIT_ARRAY", "FINI_ARRAY", "PREINIT_ARRAY")
                 if f"({entry})" in dynamic]

    # Writable sections: within RELRO only.
    writable = []
    for name, begin, size, flags in re.findall(
            r"^ *\[ *[0-9]+\] +(\S+) +[A-Z_]+ +([0-9a-f]+) [0-9a-f]+ ([0-9a-f]+) [0-9a-f]+ +([A-Z]*)",
            sections, re.MULTILINE):
        begin, size = int(begin, 16), int(size, 16)
        inside_relro = relro_begin <= begin and begin + size <= relro_end
        if "W" in flags and "A" in flags and size and not inside_relro:
            writable.append((name, size))
    writable_bytes = sum(size for _, size in writable)
    writable_sections = ", ".join(f"{name} ({size} bytes)" for name, size in writable)
    if writable:
        problems.append(f"has {writable_bytes} bytes of writable data outside RELRO: {writable_sections}")

    if problems:
        fail(f"{args.module}:" + "".join(f"\n  {problem}" for problem in problems))
    print(f"{args.module}: needs {listed(needed)}, imports {listed(imports)}, newest glibc version {newest}, "
          f"full RELRO, {writable_bytes} writable bytes outside it ({writable_sections})")


def no_fused_multiply_add(args):
    """No fused multiply-add instruction: the library's flags forbid
    contracting a*b+c, and a compiler that fuses by default (GCC on aarch64,
    or with FMA enabled on x86) must not get its way."""
    # aarch64: fmadd fmsub fnmadd fnmsub, vector fmla fmls; x86: vfmadd...
    # (FMA3 and FMA4) and their subtracting and negated forms.
    fused = re.compile(r"\t(fn?m(add|sub)|fml[as]|vfn?m(add|sub)[a-z0-9]*)[ \t]")
    found = [line for line in disassembly(args.objdump, args.module).splitlines() if fused.search(line)]
    if found:
        fail(f"{args.module} contains {len(found)} fused multiply-add instructions, e.g.:\n" + "\n".join(found[:5]))
    print(f"{args.module} contains no fused multiply-add instruction")


def stack_realigned(args):
    """Every 32-bit x86 function that keeps a vector on the stack with an
    instruction that needs 16-byte alignment realigns its stack first: the
    caller may have aligned it to 4 bytes only."""
    # Explicitly aligned moves, and legacy SSE's packed operations on memory.
    # Scalar operations, moves of 8 bytes or less, and unaligned moves need
    # no alignment, nor do VEX-encoded operations but the aligned moves.
    aligned_move = re.compile(r"^v?mov(ap[sd]|dqa(32|64)?|ntp[sd]|ntdqa?)$")
    no_alignment = re.compile(r"^(v|.*s[sd]$|cvts[sd]2s[sd]|mov[dq]$|mov[lh]p[sd]|movup[sd]|movdqu|pinsr|pextr)")
    # %ebp addresses the stack only where it is the frame pointer; elsewhere
    # it may hold the GOT's address, through which constants are read.
    stack_operand = re.compile(r"\t(\S+)\s+(.*\(%esp[,)].*)$")
    framed_operand = re.compile(r"\t(\S+)\s+(.*\(%e[sb]p[,)].*)$")
    frame_pointer = re.compile(r"\tmov\s+%esp,%ebp$", re.MULTILINE)
    realigns = re.compile(r"\tand\s+\$0xffffff[0-9a-f]0,%esp")
    listing = disassembly(args.objdump, args.module)
    checked, unaligned = 0, []
    for function in re.split(r"\n(?=[0-9a-f]+ <[^>]+>:\n)", listing):
        name = re.match(r"[0-9a-f]+ <([^>]+)>:", function)
        if not name:
            continue
        operand = framed_operand if frame_pointer.search(function) else stack_operand
        needy = [m.group(0).strip() for m in map(operand.search, function.splitlines())
                 if m and re.search("%[xyz]mm", m.group(0)) and
                 (aligned_move.match(m.group(1)) or not no_alignment.match(m.group(1)))]
        if not needy:
            continue
        checked += 1
        if not realigns.search(function):
            unaligned.append(f"{name.group(1)}: {needy[0]}")
    if unaligned:
        fail(f"{args.module}: {len(unaligned)} functions need a 16-byte aligned stack but do not realign it:\n  "
             + "\n  ".join(unaligned[:10]))
    print(f"{args.module}: all {checked} functions that keep aligned vectors on the stack realign it")


def dll_exports(args):
    """The DLL's export table holds exactly the four entry points, under
    their plain names (no _name@N or other decoration), at ordinals 1 to 4 in
    their fixed order, and it imports only the few functions its own code
    calls, from Windows' own DLLs."""
    headers = run(args.objdump, args.dll, "-p")
    problems = []

    # Exports: "Ordinal Base N", then "[Ordinal/Name Pointer] Table" lines of
    # the form "[   i] Name", where the ordinal is N + i.
    base = re.search(r"Ordinal Base[ \t]+([0-9]+)", headers)
    if not base:
        fail(f"{args.dll} has no export table")
    address_count = re.search(r"Export Address Table[ \t]+([0-9a-fA-F]+)\n", headers)
    if not address_count:
        fail(f"cannot read the size of the export address table of {args.dll}")
    if int(address_count[1], 16) != 4:
        problems.append(f"the export address table has {int(address_count[1], 16)} entries, not 4")
    name_table = re.search(r"\[Ordinal/Name Pointer\] Table\n((?:[ \t]+\[[ 0-9]+\] [^\n]*\n)*)", headers)
    exported = sorted(f"{name}@{int(base[1]) + int(index)}"
                      for index, name in re.findall(r"\[ *([0-9]+)\] ([^\n]+)", name_table[1] if name_table else ""))
    expected = sorted(f"{name}@{ordinal}" for name, ordinal in ORDINALS.items())
    if exported != expected:
        problems.append(f"exports {listed(exported)}, expected exactly {listed(expected)}")

    # Imports: only functions the library's own code calls, from Windows' own
    # DLLs; none of the C runtime's heap, stdio, lock or thread functions. Add
    # a name only when the library's code calls it.
    allowed = {"KERNEL32.dll:IsProcessorFeaturePresent",
               "msvcrt.dll:memcpy", "msvcrt.dll:memmove", "msvcrt.dll:memset"}
    imports = []
    for block in re.finditer(r"DLL Name: ([^\n]+)((?:\n\tvma:[^\n]*)?(?:\n\t[0-9a-fA-F]+\t +[0-9]+ +[^\n]+)*)", headers):
        for function in re.findall(r"\t +[0-9]+ +([^\n]+)", block[2]):
            imports.append(f"{block[1]}:{function}")
            if imports[-1] not in allowed:
                problems.append(f"imports {function} from {block[1]}")

    if problems:
        fail(f"{args.dll}:" + "".join(f"\n  {problem}" for problem in problems))
    print(f"{args.dll} exports exactly the four entry points at ordinals 1-4 and imports only {listed(imports)}")


def dll_version(args):
    """The DLL carries a version resource naming the product and the
    project's version, in its fixed part and its strings alike, so that
    Windows shows which release a host loaded."""
    with open(args.dll, "rb") as dll:
        data = dll.read()
    problems = []
    # VS_FIXEDFILEINFO: its signature, then the file and product versions
    # as major.minor, patch.build halves.
    fixed = data.find(struct.pack("<I", 0xFEEF04BD))
    major, minor, patch = (int(part) for part in args.version.split("."))
    expected = struct.pack("<IIII", major << 16 | minor, patch << 16, major << 16 | minor, patch << 16)
    if fixed < 0:
        problems.append("has no version resource")
    elif data[fixed + 8:fixed + 24] != expected:
        problems.append("has fixed file and product versions other than " + args.version)
    # Each string: its key in UTF-16, padded to 32 bits from the start of
    # its record (6 bytes before the key), then the value.
    for key, value in (("FileVersion", args.version), ("ProductVersion", args.version), ("ProductName", "Brimvale")):
        name = (key + "\0").encode("utf-16-le")
        at = data.find(name)
        if at < 0:
            problems.append(f"has no {key} string")
            continue
        start = at + len(name)
        start += (at - 6 - start) % 4
        end = data.find(b"\0\0", start)
        while end >= 0 and (end - start) % 2:
            end = data.find(b"\0\0", end + 1)
        found = data[start:end].decode("utf-16-le", errors="replace")
        if found != value:
            problems.append(f"gives {key} \"{found}\", expected \"{value}\"")
    if problems:
        fail(f"{args.dll}: " + "; ".join(problems))
    print(f"{args.dll}: version resource of Brimvale {args.version}")


def import_library(args):
    """The MSVC import library imports exactly the four entry points from
    Brimvale.dll, each by its plain name with the DLL's ordinal as its hint,
    for the right machine. On 32-bit x86 the symbol carries C's leading
    underscore and the name type says to drop it for the name looked up in
    the DLL."""
    # Each function is one archive member holding a short import header:
    # 00 00 ff ff, version 0 (2 bytes), machine (2), time stamp (4), size of
    # data (4), ordinal or hint (2), type bits (2), then the symbol name and
    # the DLL name, each ending in a zero byte. All numbers are little-endian.
    machine = int(args.machine, 16)
    signature = b"\0\0\xff\xff\0\0" + struct.pack("<H", machine)
    try:
        with open(args.library, "rb") as library:
            data = library.read()
    except OSError as error:
        fail(f"cannot read {args.library}: {error.strerror}")
    imports = []
    header = data.find(signature)
    while header != -1:
        hint, type_bits = struct.unpack_from("<HH", data, header + 16)
        symbol, dll = (data[header + 20:].split(b"\0", 2) + [b""])[:2]
        symbol, dll = symbol.decode(errors="replace"), dll.decode(errors="replace")
        name_type = (type_bits >> 2) & 7
        if name_type == 1:    # the symbol name as it is
            name = symbol
        elif name_type == 2:  # without its leading ?, @ or _
            name = re.sub(r"^[?@_]", "", symbol)
        else:
            name = f"{symbol}(name type {name_type})"
        imports.append(f"{name}:{hint}:{dll}")
        header = data.find(signature, header + 1)
    imports.sort()
    expected = sorted(f"{name}:{ordinal}:Brimvale.dll" for name, ordinal in ORDINALS.items())
    if imports != expected:
        fail(f"{args.library} imports {listed(imports)} (name:ordinal:DLL) for machine {args.machine},"
             f" expected exactly {listed(expected)}")
    print(f"{args.library}: the four entry points from Brimvale.dll at ordinals 1-4")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    checks = parser.add_subparsers(required=True, metavar="CHECK")

    def check(function, *files):
        command = checks.add_parser(function.__name__.replace("_", "-"), help=re.split(r"[.:]\s", function.__doc__)[0])
        command.set_defaults(check=function)
        for name in files:
            command.add_argument(name)
        return command

    check(exports, "module").add_argument("--nm", required=True)
    command = check(object_symbols)
    command.add_argument("--nm", required=True)
    command.add_argument("--kinds", required=True, help="the nm kinds that must not be defined")
    command.add_argument("--what", required=True, help="what those kinds are, for the messages")
    command.add_argument("--readelf", help="look for COMDAT groups too (ELF objects)")
    command.add_argument("objects", nargs="+")
    check(module_dependencies, "module").add_argument("--readelf", required=True)
    check(no_fused_multiply_add, "module").add_argument("--objdump", required=True)
    check(stack_realigned, "module").add_argument("--objdump", required=True)
    check(dll_exports, "dll").add_argument("--objdump", required=True)
    check(dll_version, "dll").add_argument("--version", required=True, help="the project's version, major.minor.patch")
    check(import_library, "library").add_argument("--machine", required=True, help="COFF machine, in hex: 8664 or 014c")

    args = parser.parse_args()
    args.check(args)


if __name__ == "__main__":
    main()
