// The array queries catch nothing but floating-point traps: a host's own
// unwinding passes through them as through any C function. Tried on the
// built module, as a host loads it: an exception the host throws from its
// SIGSEGV handler, a thread cancelled asynchronously, and a thread whose
// signal handler calls pthread_exit, each while an array query runs, with
// floating-point traps masked (the kernels) and unmasked (the trap path).
#include <dlfcn.h>
#include <fenv.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "brimvale.h"
#include "support/guarded_memory.h"

namespace {

using brimvale_test::GuardPoints;
using brimvale_test::GuardVertexPositions;

const Tri kPlaneY2{{0, 2, 0, {}}, {1, 2, 0, {}}, {0, 2, 1, {}}};

struct ArrayQueries {
    decltype(&CheckTriPointArrayCollision) points;
    decltype(&CheckTriTriArrayCollision) strip;
};

ArrayQueries LoadModule() {
    void* module = dlopen(BRIMVALE_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    return ArrayQueries{
        reinterpret_cast<decltype(&CheckTriPointArrayCollision)>(dlsym(module, "CheckTriPointArrayCollision")),
        reinterpret_cast<decltype(&CheckTriTriArrayCollision)>(dlsym(module, "CheckTriTriArrayCollision"))};
}

// Each array query, on a long array without a hit, over `count` records.
std::vector<std::function<bool(int32_t count)>> EachArrayQuery(const ArrayQueries& queries, const Vec3* points,
                                                                const TriVertex* strip) {
    return {[=](int32_t count) { return queries.points(&kPlaneY2, points, count); },
            [=](int32_t count) { return queries.strip(&kPlaneY2, strip, count - 3); }};
}

// With traps unmasked the array queries take the trap path.
enum class Traps { kMasked, kUnmasked };

void Set(Traps traps) {
    if (traps == Traps::kUnmasked) {
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    }
}

class TrapSetting {
public:
    explicit TrapSetting(Traps traps) {
        fegetenv(&caller_);
        Set(traps);
    }
    ~TrapSetting() { fesetenv(&caller_); }
    TrapSetting(const TrapSetting&) = delete;
    TrapSetting& operator=(const TrapSetting&) = delete;

private:
    fenv_t caller_;
};

struct HostFault {};

void ThrowHostFault(int) { throw HostFault{}; }

TEST(Unwinding, AnExceptionFromTheHostsSignalHandlerPassesThroughEachArrayQuery) {
    const ArrayQueries queries = LoadModule();
    ASSERT_NE(queries.points, nullptr);
    // Readable records end at a guard page; a count past them makes the
    // query fault there, inside the module.
    constexpr int kReadable = 1000;
    const auto points = GuardPoints(std::vector<Vec3>(kReadable, Vec3{1, 3, 1}));
    const auto strip = GuardVertexPositions(std::vector<TriVertex>(kReadable, TriVertex{1, 3, 1, {}}));
    struct sigaction host {};
    host.sa_handler = ThrowHostFault;
    host.sa_flags = SA_NODEFER;  // the handler never returns to unblock it
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGSEGV, &host, &before), 0);
    for (Traps traps : {Traps::kMasked, Traps::kUnmasked}) {
        int query_index = 0;
        for (const auto& query : EachArrayQuery(queries, points.As<Vec3>(), strip.As<TriVertex>())) {
            const TrapSetting setting(traps);
            EXPECT_THROW(query(2 * kReadable), HostFault)
                << "array query " << query_index << (traps == Traps::kUnmasked ? ", traps unmasked" : "");
            ++query_index;
        }
    }
    sigaction(SIGSEGV, &before, nullptr);
}

// A thread that runs one array query over and over until it is stopped.
struct Worker {
    std::function<bool(int32_t)> query;
    int32_t count;
    Traps traps;
    std::atomic<bool> running{false};
};

void* RunUntilStopped(void* argument) {
    auto* worker = static_cast<Worker*>(argument);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    Set(worker->traps);  // the thread's own environment, gone with it
    for (;;) {
        const bool answer = worker->query(worker->count);
        worker->running.store(!answer);
    }
}

void ExitThread(int) { pthread_exit(nullptr); }

// How the host stops the thread: cancels it, or has its watchdog signal
// handler end it.
enum class Stop { kAsynchronousCancel, kPthreadExitFromSignalHandler };

TEST(Unwinding, AThreadStoppedInsideEachArrayQueryUnwindsCleanly) {
    const ArrayQueries queries = LoadModule();
    ASSERT_NE(queries.points, nullptr);
    // Long enough that nearly all of the thread's time is inside a query.
    constexpr int32_t kRecords = 1 << 20;
    const std::vector<Vec3> points(kRecords, Vec3{1, 3, 1});
    const std::vector<TriVertex> strip(kRecords, TriVertex{1, 3, 1, {}});
    struct sigaction watchdog {};
    watchdog.sa_handler = ExitThread;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGUSR1, &watchdog, &before), 0);
    for (Stop stop : {Stop::kAsynchronousCancel, Stop::kPthreadExitFromSignalHandler}) {
        for (Traps traps : {Traps::kMasked, Traps::kUnmasked}) {
            int query_index = 0;
            for (const auto& query : EachArrayQuery(queries, points.data(), strip.data())) {
                Worker worker{query, kRecords, traps};
                pthread_t thread;
                ASSERT_EQ(pthread_create(&thread, nullptr, RunUntilStopped, &worker), 0);
                while (!worker.running.load()) {
                    std::this_thread::yield();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (stop == Stop::kAsynchronousCancel) {
                    pthread_cancel(thread);
                } else {
                    pthread_kill(thread, SIGUSR1);
                }
                void* result = nullptr;
                ASSERT_EQ(pthread_join(thread, &result), 0);
                EXPECT_EQ(result, stop == Stop::kAsynchronousCancel ? PTHREAD_CANCELED : nullptr)
                    << "array query " << query_index;
                ++query_index;
            }
        }
    }
    sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
