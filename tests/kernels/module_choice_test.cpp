// The module a host loads must really run the kernels chosen for this CPU. The
// loader binds each array query once, through an IRELATIVE relocation whose slot
// then holds the chosen kernel's address; this test reads those slots in
// the loaded module and names the kernels they point at, using the
// module's own symbol table.
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "queries/kernel_choice.h"
#include "support/kernel_list.h"

namespace {

class ElfFile {
public:
    explicit ElfFile(const char* path)
        : bytes_(std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf()), {}) {}

    template <typename T>
    const T* At(uint64_t offset) const {
        return reinterpret_cast<const T*>(bytes_.data() + offset);
    }
    const ElfW(Ehdr)& Header() const { return *At<ElfW(Ehdr)>(0); }
    std::vector<const ElfW(Shdr)*> Sections(uint32_t type) const {
        std::vector<const ElfW(Shdr)*> found;
        for (int i = 0; i < Header().e_shnum; ++i) {
            const auto* section = At<ElfW(Shdr)>(Header().e_shoff + uint64_t(i) * Header().e_shentsize);
            if (section->sh_type == type) {
                found.push_back(section);
            }
        }
        return found;
    }
    const ElfW(Shdr)& Section(uint32_t index) const {
        return *At<ElfW(Shdr)>(Header().e_shoff + uint64_t(index) * Header().e_shentsize);
    }
    bool empty() const { return bytes_.empty(); }

private:
    std::vector<char> bytes_;
};

std::string Demangled(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const std::string result = status == 0 ? readable : name;
    std::free(readable);
    return result;
}

// The name of the function at a module-relative address.
std::string SymbolAt(const ElfFile& elf, uint64_t address) {
    for (const ElfW(Shdr)* table : elf.Sections(SHT_SYMTAB)) {
        const char* names = elf.At<char>(elf.Section(table->sh_link).sh_offset);
        for (uint64_t i = 0; i < table->sh_size / sizeof(ElfW(Sym)); ++i) {
            const ElfW(Sym)& symbol = elf.At<ElfW(Sym)>(table->sh_offset)[i];
            if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_value == address) {
                return Demangled(names + symbol.st_name);
            }
        }
    }
    return "?";
}

// The relocation type through which the loader fills an ifunc's slot on the
// module's machine; 0 on one this test does not know.
uint32_t IrelativeType(const ElfW(Ehdr)& header) {
    switch (header.e_machine) {
        case EM_X86_64:
            return R_X86_64_IRELATIVE;
        case EM_386:
            return R_386_IRELATIVE;
        case EM_AARCH64:
            return R_AARCH64_IRELATIVE;
        default:
            return 0;
    }
}

// The type field of a relocation's info, which is wider in ELF64.
uint32_t RelocationType(uint64_t info) {
    return sizeof(void*) == 8 ? static_cast<uint32_t>(ELF64_R_TYPE(info)) : static_cast<uint32_t>(ELF32_R_TYPE(info));
}

// The functions that the slots of the IRELATIVE relocations in the
// sections of this type point at: x86-64 and aarch64 relocate with addends
// (RELA), 32-bit x86 without (REL).
template <typename Relocation>
void ReadIrelativeSlots(const ElfFile& elf, uint32_t section_type, uint32_t irelative, const link_map& map,
                        std::set<std::string>& bound) {
    for (const ElfW(Shdr)* section : elf.Sections(section_type)) {
        for (uint64_t i = 0; i < section->sh_size / sizeof(Relocation); ++i) {
            const Relocation& relocation = elf.At<Relocation>(section->sh_offset)[i];
            if (RelocationType(relocation.r_info) != irelative) {
                continue;
            }
            uintptr_t target = 0;
            std::memcpy(&target, reinterpret_cast<const void*>(map.l_addr + relocation.r_offset), sizeof target);
            bound.insert(SymbolAt(elf, target - map.l_addr));
        }
    }
}

TEST(ModuleKernel, LoaderBoundTheKernelsChosenForThisCpu) {
    void* module = dlopen(BRIMVALE_MODULE_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(module, nullptr) << dlerror();
    link_map* map = nullptr;
    ASSERT_EQ(dlinfo(module, RTLD_DI_LINKMAP, &map), 0);
    const ElfFile elf(BRIMVALE_MODULE_FILE);
    ASSERT_FALSE(elf.empty());
    ASSERT_FALSE(elf.Sections(SHT_SYMTAB).empty()) << "the module in the build tree keeps its symbol table";
    const uint32_t irelative = IrelativeType(elf.Header());
    ASSERT_NE(irelative, 0u) << "no IRELATIVE relocation type known for ELF machine " << elf.Header().e_machine;

    std::set<std::string> bound;
    ReadIrelativeSlots<ElfW(Rela)>(elf, SHT_RELA, irelative, *map, bound);
    ReadIrelativeSlots<ElfW(Rel)>(elf, SHT_REL, irelative, *map, bound);
    // The choice the resolvers make, asked of the same chooser, and the
    // kernel the list hands some of its strips to.
    const std::string chosen = brimvale::ChooseKernel().name;
    std::string strips_to;
    for (const brimvale::testing::Kernel& listed : brimvale::testing::Kernels()) {
        if (listed.name == chosen) {
            strips_to = listed.strips_to;
        }
    }
    const std::string kernel = "brimvale::kernels::" + chosen + "::";
    const std::string strip_query =
        strips_to == chosen
            ? kernel + "QueryStrip(Tri const*, TriVertex const*, int)"
            : "bool brimvale::QueryStripHandingOn<&" + kernel + "QueryStrip, &brimvale::kernels::" +
                  strips_to + "::QueryStrip>(Tri const*, TriVertex const*, int)";
    const std::set<std::string> expected = {kernel + "QueryPoints(Tri const*, Vec3 const*, int)", strip_query};
    EXPECT_EQ(bound, expected);
}

#if (defined(__x86_64__) || defined(__i386__)) && !defined(BRIMVALE_SCALAR_ONLY)
// Where AVX-512 runs, it is what the loader binds, in 32-bit and 64-bit
// builds alike (the test above checks the binding against the same choice):
// on this project's machines the 512-bit kernels beat every other. With
// only Foundation, the kernel built without DQ.
TEST(ModuleKernel, ChoosesAvx512WhereTheCpuHasIt) {
    if (!brimvale::CpuSupportsAvx512F()) {
        GTEST_SKIP() << "no AVX-512 on this CPU or OS: kernels avx512f and avx512dq are not chosen";
    }
    EXPECT_STREQ(brimvale::ChooseKernel().name, brimvale::CpuSupportsAvx512Dq() ? "avx512dq" : "avx512f");
}
#elif defined(__aarch64__) && !defined(BRIMVALE_SCALAR_ONLY)
// Every aarch64 CPU has NEON, so the loader always binds the NEON kernel.
TEST(ModuleKernel, ChoosesNeon) { EXPECT_STREQ(brimvale::ChooseKernel().name, "neon"); }
#endif

}  // namespace
