// Many threads querying the same inputs at once get the single-thread answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "brimvale.h"
#include "support/records.h"

namespace {

using brimvale_test::Vertex;

constexpr int kThreads = 8;
constexpr int kRounds = 20;
constexpr int32_t kLongCount = 20000;

// Small integer coordinates, so that some points and edges meet planes
// exactly and others only through rounding.
float Coordinate(std::mt19937& random) { return static_cast<float>(std::uniform_int_distribution<int>(-4, 4)(random)); }

TriVertex RandomVertex(std::mt19937& random) {
    const float x = Coordinate(random);
    const float y = Coordinate(random);
    return Vertex(x, y, Coordinate(random));
}

Tri RandomTri(std::mt19937& random) {
    const TriVertex v0 = RandomVertex(random);
    const TriVertex v1 = RandomVertex(random);
    return Tri{v0, v1, RandomVertex(random)};
}

// Read by every thread at the same time; never modified once built.
struct SharedInputs {
    std::vector<Tri> references;
    std::vector<Tri> seconds;
    std::vector<Vec3> single_points;
    std::vector<Vec3> long_points;      // off y = 2 except the very last
    std::vector<TriVertex> long_strip;  // above y = 2 except the very last
    std::vector<Vec3> random_points;
    std::vector<TriVertex> random_strip;
};

SharedInputs MakeInputs() {
    std::mt19937 random(20240611);
    SharedInputs in;
    in.references = {
        {Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1)},  // the plane y = 2
        {Vertex(1, 2, 3), Vertex(4, 6, 5), Vertex(2, 7, 1)},  // sloped
        {Vertex(0, 0, 0), Vertex(1, 1, 1), Vertex(2, 2, 2)},  // degenerate
        RandomTri(random),
        RandomTri(random),
    };
    in.seconds = {
        {Vertex(0, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0)},   // crosses y = 2
        {Vertex(0, 3, 0), Vertex(1, 3, 0), Vertex(0, 4, 0)},   // above y = 2
        {Vertex(2, 0, 0), Vertex(3, 3, 2), Vertex(2, 4, 5)},   // hits its own plane by rounding
        {Vertex(1, 4, 5), Vertex(4, -2, 5), Vertex(2, -2, -2)},
        RandomTri(random),
        RandomTri(random),
    };
    in.single_points = {{5, 2, -7}, {0, 2.0001f, 0}, {1, 2, 3}, {4, 6, 5}};
    for (int32_t i = 0; i < kLongCount; ++i) {
        const float f = static_cast<float>(i);
        in.long_points.push_back(Vec3{f, 3.0f + static_cast<float>(i % 5), -f});
        in.long_strip.push_back(Vertex(static_cast<float>(i % 2), 3.0f + static_cast<float>(i % 4), f));
        const TriVertex v = RandomVertex(random);
        in.random_points.push_back(Vec3{v.x, v.y, v.z});
        in.random_strip.push_back(v);
    }
    in.long_points.back() = Vec3{5, 2, -7};
    in.long_strip.back() = Vertex(0, 1, 0);
    return in;
}

// Every entry point over every reference, with short and long subjects and
// with counts that stop just before and right at the last record.
std::vector<std::function<bool()>> MakeQueries(const SharedInputs& in) {
    const int32_t n = kLongCount;
    std::vector<std::function<bool()>> queries;
    for (const Tri& r : in.references) {
        const Tri* ref = &r;
        for (const Tri& s : in.seconds) {
            queries.push_back([ref, &s] { return CheckTriTriCollision(ref, &s); });
        }
        queries.push_back([ref] { return CheckTriTriCollision(ref, ref); });
        for (const Vec3& p : in.single_points) {
            queries.push_back([ref, p] { return CheckTriPointCollision(ref, p.x, p.y, p.z); });
        }
        for (const int32_t count : {n - 4, n - 3}) {
            queries.push_back([ref, &in, count] { return CheckTriTriArrayCollision(ref, in.long_strip.data(), count); });
            queries.push_back([ref, &in, count] { return CheckTriTriArrayCollision(ref, in.random_strip.data(), count); });
        }
        for (const int32_t count : {n - 1, n}) {
            queries.push_back([ref, &in, count] { return CheckTriPointArrayCollision(ref, in.long_points.data(), count); });
            queries.push_back([ref, &in, count] { return CheckTriPointArrayCollision(ref, in.random_points.data(), count); });
        }
    }
    return queries;
}

TEST(Threads, EveryConcurrentAnswerEqualsTheSingleThreadAnswer) {
    const SharedInputs inputs = MakeInputs();
    const std::vector<std::function<bool()>> queries = MakeQueries(inputs);
    std::vector<bool> single_thread;
    for (const auto& query : queries) {
        single_thread.push_back(query());
    }
    // Comparing against all-false or all-true answers would prove little.
    ASSERT_NE(std::count(single_thread.begin(), single_thread.end(), true), 0);
    ASSERT_NE(std::count(single_thread.begin(), single_thread.end(), false), 0);

    std::atomic<bool> start{false};
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!start.load()) {
                std::this_thread::yield();
            }
            // Each thread starts at a different query, so different entry
            // points run side by side as well as the same ones.
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t i = 0; i < queries.size(); ++i) {
                    const std::size_t q = (i + static_cast<std::size_t>(t) * 7) % queries.size();
                    mismatches[static_cast<std::size_t>(t)] += queries[q]() != single_thread[q];
                }
            }
        });
    }
    start.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
