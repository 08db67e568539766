// The built module as a host meets it: loaded through the dynamic loader,
// entry points resolved by their plain names and called through the pointers.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "brimvale.h"
#include "support/records.h"

extern char** environ;

namespace {

using brimvale_test::Vertex;

// Marks the copy of this test binary that runs with the module's directory
// on the loader's search path.
constexpr char kSearchPathChildMarker[] = "BRIMVALE_TEST_SEARCH_PATH_CHILD";

class LoadedModule {
public:
    explicit LoadedModule(const char* name) : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedModule() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    void* handle() const { return handle_; }

private:
    void* handle_;
};

template <typename Function>
Function Resolve(void* module, const char* name) {
    return reinterpret_cast<Function>(dlsym(module, name));
}

// Each entry point, called through the pointer resolved from the module, on
// one case answered yes and one answered no, so a swapped or stubbed entry
// point cannot pass.
void ExpectEntryPointsAnswer(void* module) {
    const auto tri_tri = Resolve<decltype(&CheckTriTriCollision)>(module, "CheckTriTriCollision");
    const auto tri_point = Resolve<decltype(&CheckTriPointCollision)>(module, "CheckTriPointCollision");
    const auto tri_strip = Resolve<decltype(&CheckTriTriArrayCollision)>(module, "CheckTriTriArrayCollision");
    const auto tri_points = Resolve<decltype(&CheckTriPointArrayCollision)>(module, "CheckTriPointArrayCollision");
    ASSERT_NE(tri_tri, nullptr);
    ASSERT_NE(tri_point, nullptr);
    ASSERT_NE(tri_strip, nullptr);
    ASSERT_NE(tri_points, nullptr);
    // This binary has the library's objects linked in; the calls must not be
    // answered by those copies.
    EXPECT_NE(tri_tri, &CheckTriTriCollision);
    EXPECT_NE(tri_points, &CheckTriPointArrayCollision);

    const Tri plane_y2{Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1)};
    const Tri crossing{Vertex(0, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0)};
    const Tri above{Vertex(0, 3, 0), Vertex(1, 3, 0), Vertex(0, 4, 0)};
    EXPECT_TRUE(tri_tri(&plane_y2, &crossing));
    EXPECT_FALSE(tri_tri(&plane_y2, &above));

    EXPECT_TRUE(tri_point(&plane_y2, 5, 2, -7));
    EXPECT_FALSE(tri_point(&plane_y2, 0, 2.0001f, 0));

    // Only the last triangle (vertices 2 to 4) dips below the plane.
    const TriVertex strip[] = {Vertex(0, 3, 0), Vertex(1, 3, 0), Vertex(0, 4, 0), Vertex(1, 4, 0), Vertex(0, 1, 0)};
    EXPECT_TRUE(tri_strip(&plane_y2, strip, 2));
    EXPECT_FALSE(tri_strip(&plane_y2, strip, 1));

    const Vec3 points[] = {{0, 0, 0}, {3, 2, 3}, {0, 5, 0}};
    EXPECT_TRUE(tri_points(&plane_y2, points, 3));
    EXPECT_FALSE(tri_points(&plane_y2, points, 1));
}

// Names the module must not offer to a host: the geometry kernel it uses
// inside, and the C++ runtime's, none of which it carries. A sanitizer build
// gives the module a dependency on the shared C++ runtime, and dlsym on the
// handle then finds the runtime's names there; what counts is that none of
// them comes from the module itself.
void ExpectNoInternalNameFromTheModule(void* module) {
    Dl_info entry_point{};
    ASSERT_NE(dladdr(dlsym(module, "CheckTriTriCollision"), &entry_point), 0);
    for (const char* name : {"_ZN8brimvale15ComputeTriPlaneERK3Tri", "ComputeTriPlane", "__gxx_personality_v0",
                             "_Unwind_Resume", "__cxa_begin_catch"}) {
        const void* symbol = dlsym(module, name);
        Dl_info found{};
        const bool from_module = symbol != nullptr && dladdr(symbol, &found) != 0 &&
                                 found.dli_fbase == entry_point.dli_fbase;
        EXPECT_FALSE(from_module) << name;
    }
}

struct ModulePath {
    const char* name;
    const char* path;
};

void PrintTo(const ModulePath& p, std::ostream* os) { *os << p.path; }

class ModuleByPath : public ::testing::TestWithParam<ModulePath> {};

TEST_P(ModuleByPath, ResolvesTheFourEntryPointsAndNothingInternal) {
    const LoadedModule module(GetParam().path);
    ASSERT_NE(module.handle(), nullptr) << dlerror();
    ExpectEntryPointsAnswer(module.handle());
    ExpectNoInternalNameFromTheModule(module.handle());
}

INSTANTIATE_TEST_SUITE_P(Paths, ModuleByPath,
                         ::testing::Values(ModulePath{"BuiltFile", BRIMVALE_MODULE_FILE},
                                           ModulePath{"DevelopmentName", BRIMVALE_MODULE_DIR "/libBrimvale.so"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The command that starts a copy of this binary. In a cross build whose
// tests run under an emulator, the copy must run under it too, and only the
// emulated program itself sees /proc/self/exe as its own file.
std::vector<std::string> SelfCommand() {
#ifdef BRIMVALE_TEST_EMULATOR
    std::vector<std::string> command;
    std::istringstream emulator(BRIMVALE_TEST_EMULATOR);
    for (std::string word; emulator >> word;) {
        command.push_back(word);
    }
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    command.emplace_back(path, length > 0 ? static_cast<size_t>(length) : 0);
    return command;
#else
    return {"/proc/self/exe"};
#endif
}

// Runs only the current test again in a copy of this binary whose loader
// searches the module's directory first; returns whether that run passed.
bool PassesWithModuleOnSearchPath() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> command = SelfCommand();
    command.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
    std::vector<char*> arguments;
    for (std::string& argument : command) {
        arguments.push_back(argument.data());
    }
    arguments.push_back(nullptr);

    std::string search_path = std::string("LD_LIBRARY_PATH=") + BRIMVALE_MODULE_DIR;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "LD_LIBRARY_PATH=", 16) == 0) {
            search_path += std::string(":") + (*entry + 16);
        } else {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back(search_path);
    environment.push_back(std::string(kSearchPathChildMarker) + "=1");
    std::vector<char*> environment_pointers;
    for (std::string& entry : environment) {
        environment_pointers.push_back(entry.data());
    }
    environment_pointers.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawn(&child, arguments[0], nullptr, nullptr, arguments.data(), environment_pointers.data()) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The loader reads LD_LIBRARY_PATH once, at start-up, so a search by plain
// name needs a fresh process.
TEST(ModuleByPlainName, LoadsFromTheLoaderSearchPath) {
    if (std::getenv(kSearchPathChildMarker) == nullptr) {
        EXPECT_TRUE(PassesWithModuleOnSearchPath());
        return;
    }
    const LoadedModule module("libBrimvale.so");
    ASSERT_NE(module.handle(), nullptr) << dlerror();
    ExpectEntryPointsAnswer(module.handle());
    ExpectNoInternalNameFromTheModule(module.handle());
}

}  // namespace
