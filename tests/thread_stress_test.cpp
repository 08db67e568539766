// Many threads calling all four entry points on the same inputs at once, for
// the ThreadSanitizer run: a race anywhere in the queries (a cached plane, a
// lazily chosen kernel, shared scratch) shows up there, and as a wrong
// answer here. Half of the threads run with floating-point traps unmasked,
// so the array queries' masked path runs beside the usual one: each thread's
// floating-point state is its own and must come back unchanged.
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <cstdint>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "brimvale.h"
#include "support/fp_state.h"
#include "support/records.h"

namespace {

using brimvale_test::Vertex;

constexpr int kThreads = 16;
constexpr int kRounds = 30;
constexpr int32_t kLength = 3000;
constexpr int kTraps = FE_INVALID | FE_OVERFLOW;

struct Shared {
    std::vector<Tri> references = {
        Tri{Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1)},                    // y = 2, exact
        Tri{Vertex(1, 2, 3), Vertex(4, 6, 5), Vertex(2, 7, 1)},                    // sloped
        Tri{Vertex(0, 0, 0), Vertex(1, 1, 1), Vertex(2, 2, 2)},                    // degenerate: 0/0
        Tri{Vertex(0, 0, 0), Vertex(1.9e19f, 0, 0), Vertex(0, 1.9e19f, 0)},      // overflows
    };
    Tri second{Vertex(0, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0)};
    std::vector<Vec3> points;
    std::vector<TriVertex> strip;

    Shared() {
        for (int32_t i = 0; i < kLength; ++i) {
            const float f = static_cast<float>(i % 97);
            points.push_back(Vec3{f, 3.0f + static_cast<float>(i % 5), -f});
            strip.push_back(Vertex(static_cast<float>(i % 2), 3.0f + static_cast<float>(i % 4), f));
        }
        points[kLength / 3] = Vec3{std::numeric_limits<float>::infinity(), 2, 0};
        points.back() = Vec3{5, 2, -7};
        strip.back() = Vertex(0, 1, 0);
    }
};

struct Query {
    bool is_array;  // only these run in the threads with traps unmasked
    std::function<bool()> run;
};

std::vector<Query> MakeQueries(const Shared& in) {
    std::vector<Query> queries;
    for (const Tri& r : in.references) {
        const Tri* ref = &r;
        queries.push_back({false, [ref, &in] { return CheckTriTriCollision(ref, &in.second); }});
        queries.push_back({false, [ref] { return CheckTriPointCollision(ref, 5, 2, -7); }});
        for (const int32_t count : {kLength / 2, kLength - 1, kLength}) {
            queries.push_back({true, [ref, &in, count] { return CheckTriPointArrayCollision(ref, in.points.data(), count); }});
            queries.push_back({true, [ref, &in, count] { return CheckTriTriArrayCollision(ref, in.strip.data(), count - 3); }});
        }
    }
    return queries;
}

std::vector<bool> AnswersInThisThread(const std::vector<Query>& queries, bool traps) {
    std::vector<bool> answers;
    if (traps) {
        feenableexcept(kTraps);
    }
    for (const Query& q : queries) {
        answers.push_back(traps && !q.is_array ? false : q.run());
    }
    fedisableexcept(FE_ALL_EXCEPT);
    return answers;
}

TEST(ThreadStress, AllEntryPointsSideBySideGiveTheSingleThreadAnswers) {
    const Shared shared;
    const std::vector<Query> queries = MakeQueries(shared);
    const std::vector<bool> usual = AnswersInThisThread(queries, false);
    const std::vector<bool> trapping = AnswersInThisThread(queries, true);
    // Where traps cannot be enabled (many aarch64 cores) both halves run the
    // usual path.
    const bool platform_traps = feenableexcept(kTraps) != -1;
    fedisableexcept(FE_ALL_EXCEPT);
    if (platform_traps) {
        ASSERT_NE(usual, trapping) << "the trapping threads would test nothing of their own";
    }

    std::atomic<int> ready{0};
    std::vector<int> mismatches(kThreads, 0);
    // One char per thread: std::vector<bool> packs them into shared words.
    std::vector<char> state_restored(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const bool traps = t % 2 == 1;
            const std::vector<bool>& expected = traps ? trapping : usual;
            if (traps) {
                feenableexcept(kTraps);
            }
            const brimvale_test::FpState before = brimvale_test::CurrentFpState();
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
                std::this_thread::yield();
            }
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t i = 0; i < queries.size(); ++i) {
                    const std::size_t q = (i + static_cast<std::size_t>(t) * 5) % queries.size();
                    if (traps && !queries[q].is_array) {
                        continue;
                    }
                    mismatches[static_cast<std::size_t>(t)] += queries[q].run() != expected[q];
                }
            }
            state_restored[static_cast<std::size_t>(t)] =
                static_cast<char>(brimvale_test::SameFpState(before, brimvale_test::CurrentFpState()) || !traps);
            fedisableexcept(FE_ALL_EXCEPT);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
    EXPECT_EQ(state_restored, std::vector<char>(kThreads, 1));
}

}  // namespace
