// Writes the golden corpus: fixed query inputs, most of them where only
// rounding decides the answer, each with the answer of the independent model
// of the arithmetic. Run once; its output is committed beside it as
// corpus.txt, and every build must then reproduce every answer.
//
//   cmake --build <build-dir> --target regenerate-golden-corpus
//
// The tool also asks the library on the machine that runs it and refuses to
// write a corpus on which the library and the model disagree. Inputs come
// from a fixed-seed generator of its own, so a rerun writes the same file.
// Changing the cases means a new corpus version (corpus_format.h).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "brimvale.h"
#include "corpus_format.h"
#include "reference_model.h"

namespace {

TriVertex V(float x, float y, float z) {
    TriVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

Tri T(TriVertex v0, TriVertex v1, TriVertex v2) { return Tri{v0, v1, v2}; }

Vec3 P(const TriVertex& v) { return Vec3{v.x, v.y, v.z}; }

// SplitMix64: small, and the same sequence on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    // Adding an odd constant modulo 2^64 takes the state through every 64-bit value before it
    // repeats; the shifts and multiplications only mix a copy of it.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included, and lo must not exceed hi: Int(-6, 6) takes the remainder by 13, 0
    // to 12, and shifts it to -6 to 6.
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    // The top 53 bits fit a double exactly, so scaling by 2^-53 rounds nothing and the result lies
    // in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }

private:
    uint64_t state_;
};

// Collects the cases as finished text lines. TriTri, TriPoint, Strip and Points each ask the model
// and the library the same question, let Check compare the two, and store the model's answer.
// Check must come before Add: it reports the case as lines_.size() + 1, the number the line is
// about to get.
class Corpus {
public:
    void TriTri(const char* label, const Tri& reference, const Tri& second) {
        const bool expected = model::ModelCheckTriTriCollision(&reference, &second);
        Check(label, expected, CheckTriTriCollision(&reference, &second));
        Add("TT", expected, 0, label, reference, Floats(second));
    }

    void TriPoint(const char* label, const Tri& reference, Vec3 p) {
        const bool expected = model::ModelCheckTriPointCollision(&reference, p.x, p.y, p.z);
        Check(label, expected, CheckTriPointCollision(&reference, p.x, p.y, p.z));
        Add("TP", expected, 0, label, reference, {p.x, p.y, p.z});
    }

    // `strip` holds count + 3 vertices, or any number for a negative count.
    void Strip(const char* label, const Tri& reference, const std::vector<TriVertex>& strip, int32_t count) {
        const bool expected = model::ModelCheckTriTriArrayCollision(&reference, strip.data(), count);
        Check(label, expected, CheckTriTriArrayCollision(&reference, strip.data(), count));
        std::vector<float> values;
        for (const TriVertex& v : strip) {
            values.insert(values.end(), {v.x, v.y, v.z});
        }
        Add("TS", expected, count, label, reference, values);
    }

    void Points(const char* label, const Tri& reference, const std::vector<Vec3>& points) {
        // Taken from the vector, so count and points agree, as the corpus test demands. An empty
        // vector gives count 0 and a line with only the reference's nine values, which is still
        // well formed.
        const auto count = static_cast<int32_t>(points.size());
        const bool expected = model::ModelCheckTriPointArrayCollision(&reference, points.data(), count);
        Check(label, expected, CheckTriPointArrayCollision(&reference, points.data(), count));
        std::vector<float> values;
        for (const Vec3& p : points) {
            values.insert(values.end(), {p.x, p.y, p.z});
        }
        Add("PA", expected, count, label, reference, values);
    }

    // Both point queries: they round the offset differently.
    void BothPointQueries(const char* label, const Tri& reference, Vec3 p) {
        TriPoint(label, reference, p);
        Points(label, reference, {p});
    }

    bool Write(const char* path) const {
        FILE* file = std::fopen(path, "w");
        if (file == nullptr) {
            std::perror(path);
            return false;
        }
        std::fprintf(file, "%s\n", golden::kHeader);
        std::fprintf(file, "# Written by tests/golden/make_corpus.cpp; answers from the reference model.\n");
        std::fprintf(file, "# <query> <expected> <count> <label> : <binary32 bit patterns>\n");
        for (const std::string& line : lines_) {
            std::fprintf(file, "%s\n", line.c_str());
        }
        return std::fclose(file) == 0;
    }

    size_t size() const { return lines_.size(); }
    int disagreements() const { return disagreements_; }

private:
    static std::vector<float> Floats(const Tri& tri) {
        return {tri.v0.x, tri.v0.y, tri.v0.z, tri.v1.x, tri.v1.y, tri.v1.z, tri.v2.x, tri.v2.y, tri.v2.z};
    }

    // Only counts and reports, so one run lists every disagreement; main then refuses to write.
    void Check(const char* label, bool model_answer, bool library_answer) {
        if (model_answer != library_answer) {
            ++disagreements_;
            std::fprintf(stderr, "case %zu (%s): model says %d, library says %d\n", lines_.size() + 1, label,
                         model_answer, library_answer);
        }
    }

    // The label must hold no white space, because the corpus test reads the fields with >> and
    // expects the colon right after it.
    void Add(const char* query, bool expected, int32_t count, const char* label, const Tri& reference,
             const std::vector<float>& subject) {
        // Everything but the label takes at most 19 characters, 11 of them for a count such as
        // -2147483648, and the terminator one more, so labels up to 108 characters fit. A longer
        // one would lose the colon.
        char head[128];
        std::snprintf(head, sizeof head, "%s %d %d %s :", query, expected ? 1 : 0, count, label);
        std::string line = head;
        std::vector<float> values = Floats(reference);
        values.insert(values.end(), subject.begin(), subject.end());
        for (float value : values) {
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            // A space, eight digits and the terminator fill the ten bytes exactly. The zero
            // padding matters, as the corpus test rejects a pattern of another length: the
            // smallest subnormal becomes 00000001.
            char hex[10];
            std::snprintf(hex, sizeof hex, " %08x", bits);
            line += hex;
        }
        lines_.push_back(line);
    }

    std::vector<std::string> lines_;
    int disagreements_ = 0;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Works in double and rounds each coordinate to binary32 at the end. With small integers every
// step is exact: 6 + 3 * 12 + 3 * 12 = 78.
TriVertex Add(const TriVertex& a, double i, const TriVertex& e1, double j, const TriVertex& e2) {
    return V(static_cast<float>(a.x + i * e1.x + j * e2.x), static_cast<float>(a.y + i * e1.y + j * e2.y),
             static_cast<float>(a.z + i * e1.z + j * e2.z));
}

TriVertex Minus(const TriVertex& a, const TriVertex& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }

TriVertex Scaled(const TriVertex& v, float s) { return V(v.x * s, v.y * s, v.z * s); }

Tri Scaled(const Tri& t, float s) { return T(Scaled(t.v0, s), Scaled(t.v1, s), Scaled(t.v2, s)); }

// A reference triangle on a sloped plane (no zero normal component) with
// small integer coordinates, so that integer combinations of its edges are
// exact binary32 points of the plane.
Tri SlopedIntegerTriangle(Rng& rng) {
    for (;;) {
        const Tri t = T(V(float(rng.Int(-6, 6)), float(rng.Int(-6, 6)), float(rng.Int(-6, 6))),
                        V(float(rng.Int(-6, 6)), float(rng.Int(-6, 6)), float(rng.Int(-6, 6))),
                        V(float(rng.Int(-6, 6)), float(rng.Int(-6, 6)), float(rng.Int(-6, 6))));
        // Coordinates from -6 to 6 give edges within 12 and products within 144, so each component
        // below is an exact integer of at most 288 in size, and the comparisons with zero are
        // exact too. Collinear triples have three zero components and are drawn again.
        const TriVertex a = Minus(t.v1, t.v0);
        const TriVertex b = Minus(t.v2, t.v0);
        const float cx = a.y * b.z - a.z * b.y;
        const float cy = a.z * b.x - a.x * b.z;
        const float cz = a.x * b.y - a.y * b.x;
        if (cx != 0 && cy != 0 && cz != 0) {
            return t;
        }
    }
}

// A general reference triangle with coordinates of mixed magnitudes.
Tri RandomTriangle(Rng& rng, double scale) {
    auto coordinate = [&] { return static_cast<float>(rng.Uniform(-scale, scale)); };
    return T(V(coordinate(), coordinate(), coordinate()), V(coordinate(), coordinate(), coordinate()),
             V(coordinate(), coordinate(), coordinate()));
}

// The point v0 + i e1 + j e2 of the reference plane, rounded to binary32.
TriVertex OnPlane(const Tri& r, double i, double j) {
    // i and j may lead outside the triangle, because the queries test against the whole plane. The
    // edges are binary32 differences, so for a general triangle their rounding, too, can move the
    // point off the plane.
    return Add(r.v0, i, Minus(r.v1, r.v0), j, Minus(r.v2, r.v0));
}

// The integer normal (v1 - v0) x (v2 - v0), which is exact here.
TriVertex IntegerNormal(const Tri& r) {
    const TriVertex a = Minus(r.v1, r.v0);
    const TriVertex b = Minus(r.v2, r.v0);
    return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Moves one coordinate to its neighbouring binary32 value; `toward` only gives the direction. The
// step depends on the value: from 2 it is 2^-22 upwards but 2^-23 downwards, and from 0 it leads
// to the smallest subnormal.
Vec3 UlpStep(Vec3 p, int axis, float toward) {
    float* c = axis == 0 ? &p.x : axis == 1 ? &p.y : &p.z;
    *c = std::nextafter(*c, toward);
    return p;
}

void StatedCases(Corpus& corpus) {
    const Tri floor2 = T(V(0, 2, 0), V(1, 2, 0), V(0, 2, 1));
    corpus.BothPointQueries("height2-above", floor2, {5, 3, 5});
    corpus.BothPointQueries("height2-on", floor2, {5, 2, 5});
    // The edges (1, 0, 0) and (0, 1, 1) have the normal (0, -1, 1), so this is the plane y = z. A
    // point (3t, t, t) lies on it for every t, and stepping z alone leaves it by one ulp: 0.0625
    // at t = 7e5.
    const Tri diagonal = T(V(0, 0, 0), V(1, 0, 0), V(0, 1, 1));
    for (float t : {0.0f, 1.0f, 3.0f, 0.1f, 1e-30f, 7e5f}) {
        corpus.BothPointQueries("diagonal-on", diagonal, {t * 3, t, t});
        corpus.BothPointQueries("diagonal-ulp-off", diagonal, {t * 3, t, std::nextafter(t, kInf)});
    }
    // Right triangles that underflow, just survive, and overflow.
    for (float legs : {1e-23f, 3e-23f, 1.8e19f, 1.9e19f}) {
        // The only non-zero component of the cross product is legs * legs. In binary32, 1e-46
        // becomes 0, 9e-46 rounds to the smallest subnormal (about 1.4e-45), 3.24e38 still fits
        // below the maximum of about 3.40e38, and 3.61e38 becomes infinity.
        const Tri right = T(V(0, 0, 0), V(legs, 0, 0), V(0, legs, 0));
        corpus.BothPointQueries("right-triangle-origin", right, {0, 0, 0});
        corpus.BothPointQueries("right-triangle-off", right, {1, 1, 1});
        corpus.TriTri("right-triangle-crossing", right, T(V(0, 0, -1), V(0, 0, 1), V(1, 0, 1)));
    }
    // Degenerate references: a NaN plane, every point hits, no edge does.
    const Tri degenerate[] = {T(V(0, 0, 0), V(1, 1, 1), V(2, 2, 2)), T(V(1, 2, 3), V(1, 2, 3), V(4, 0, 1))};
    for (const Tri& d : degenerate) {
        corpus.BothPointQueries("degenerate-point", d, {9, -4, 2});
        corpus.TriTri("degenerate-crossing", d, T(V(-5, -5, -5), V(5, 5, 5), V(5, -5, 0)));
        corpus.Strip("degenerate-strip", d, {V(-5, -5, -5), V(5, 5, 5), V(5, -5, 0)}, 0);
    }
}

// End points exactly on the plane: t = 1 at the start of an edge, t = 0 at
// its end. Exact on an axis plane; decided by rounding on sloped planes.
void EndPointCases(Corpus& corpus, Rng& rng) {
    const Tri floor2 = T(V(0, 2, 0), V(1, 2, 0), V(0, 2, 1));
    for (float side : {1.0f, -1.0f}) {
        // For side = 1 the heights are 2, 3 and 4, for side = -1 they are 2, 1 and 0: both other
        // vertices lie on the same side, so `on` is the only contact with the plane.
        const TriVertex on = V(3, 2, -1), off1 = V(0, 2 + side, 0), off2 = V(1, 2 + 2 * side, 4);
        corpus.TriTri("axis-t1-start-on-plane", floor2, T(on, off1, off2));
        corpus.TriTri("axis-t0-end-on-plane", floor2, T(off1, on, off2));
        corpus.TriTri("axis-last-edge-on-plane", floor2, T(off1, off2, on));
        corpus.Strip("axis-strip-end-on-plane", floor2, {off1, off2, V(5, 2 + side, 5), on}, 1);
    }
    for (int n = 0; n < 60; ++n) {
        const Tri r = SlopedIntegerTriangle(rng);
        const TriVertex up = IntegerNormal(r);
        const TriVertex on = OnPlane(r, rng.Int(-3, 3), rng.Int(-3, 3));
        const float s = rng.Int(0, 1) ? 1.0f : -1.0f;
        // Measured in lengths of `up`, a is s and b is 2s away from the plane; the added edge only
        // shifts them parallel to it. Both are thus on one side, and `on` is the only contact.
        const TriVertex a = Add(on, s, up, rng.Int(1, 3), Minus(r.v1, r.v0));
        const TriVertex b = Add(on, 2 * s, up, -1, Minus(r.v2, r.v0));
        corpus.TriTri("sloped-vertex-on-plane", r, T(on, a, b));
        corpus.TriTri("sloped-vertex-on-plane", r, T(a, on, b));
        corpus.TriTri("sloped-reference-vertex", r, T(r.v1, a, b));
        // The third vertex is b + (s + 1) * up: height 4 for s = 1, while for s = -1 it is b again
        // at height -2. Either way only the last vertex meets the plane.
        corpus.Strip("sloped-strip-vertex-on-plane", r, {a, b, Add(b, s, up, 1, up), on}, 1);
    }
}

// Triangles and strips lying in a sloped reference plane: only rounding
// separates the projections of their vertices.
void CoplanarCases(Corpus& corpus, Rng& rng) {
    for (int n = 0; n < 150; ++n) {
        const Tri r = SlopedIntegerTriangle(rng);
        // Whole i and j keep these points exactly on the plane. Two draws may coincide, which
        // gives a triangle with a repeated vertex.
        const Tri lattice = T(OnPlane(r, rng.Int(-4, 4), rng.Int(-4, 4)), OnPlane(r, rng.Int(-4, 4), rng.Int(-4, 4)),
                              OnPlane(r, rng.Int(-4, 4), rng.Int(-4, 4)));
        corpus.TriTri("coplanar-lattice", r, lattice);
        const Tri inexact = T(OnPlane(r, rng.Uniform(-3, 3), rng.Uniform(-3, 3)),
                              OnPlane(r, rng.Uniform(-3, 3), rng.Uniform(-3, 3)),
                              OnPlane(r, rng.Uniform(-3, 3), rng.Uniform(-3, 3)));
        corpus.TriTri("coplanar-rounded", r, inexact);
    }
    for (int n = 0; n < 60; ++n) {
        const Tri r = n % 2 ? SlopedIntegerTriangle(rng) : RandomTriangle(rng, 100);
        const int32_t count = rng.Int(0, 9);
        std::vector<TriVertex> strip;
        for (int k = 0; k < count + 3; ++k) {
            strip.push_back(OnPlane(r, rng.Uniform(-5, 5), rng.Uniform(-5, 5)));
        }
        corpus.Strip("coplanar-strip", r, strip, count);
    }
    for (int n = 0; n < 60; ++n) {
        const Tri r = RandomTriangle(rng, n % 3 ? 10 : 1e4);
        corpus.TriTri("coplanar-general", r,
                      T(OnPlane(r, rng.Uniform(-2, 2), rng.Uniform(-2, 2)),
                        OnPlane(r, rng.Uniform(-2, 2), rng.Uniform(-2, 2)),
                        OnPlane(r, rng.Uniform(-2, 2), rng.Uniform(-2, 2))));
    }
}

// Points on the plane, or as near as binary32 gets, and a ulp off it.
void NearPlanePointCases(Corpus& corpus, Rng& rng) {
    for (int n = 0; n < 80; ++n) {
        const Tri r = n % 2 ? SlopedIntegerTriangle(rng) : RandomTriangle(rng, 50);
        // The parity test must match the one above: whole combinations are exact only on the
        // integer triangles.
        const Vec3 p = P(n % 2 ? OnPlane(r, rng.Int(-5, 5), rng.Int(-5, 5))
                               : OnPlane(r, rng.Uniform(-3, 3), rng.Uniform(-3, 3)));
        corpus.BothPointQueries("near-plane-point", r, p);
        const int axis = rng.Int(0, 2);
        // Above and below mean a larger and a smaller coordinate, not sides of the plane: which
        // side a step leads to depends on the sign of that normal component.
        corpus.BothPointQueries("ulp-above", r, UlpStep(p, axis, kInf));
        corpus.BothPointQueries("ulp-below", r, UlpStep(p, axis, -kInf));
    }
    for (int n = 0; n < 40; ++n) {
        const Tri r = SlopedIntegerTriangle(rng);
        std::vector<Vec3> points;
        const int count = rng.Int(1, 8);
        for (int k = 0; k < count; ++k) {
            const Vec3 p = P(OnPlane(r, rng.Uniform(-4, 4), rng.Uniform(-4, 4)));
            // Odd positions are moved one ulp up, even ones stay as near the plane as rounding
            // allows, so the first point is never a stepped one.
            points.push_back(k % 2 ? UlpStep(p, rng.Int(0, 2), kInf) : p);
        }
        corpus.Points("near-plane-points", r, points);
    }
    corpus.Points("no-points", T(V(0, 2, 0), V(1, 2, 0), V(0, 2, 1)), {});
}

// Subnormal, tiny and huge geometry, including triangles whose cross product
// underflows or overflows.
void ExtremeMagnitudeCases(Corpus& corpus, Rng& rng) {
    const float scales[] = {0x1p-140f, 1e-38f, 1e-23f, 3e-23f, 1e-12f, 1e12f, 1.8e19f, 1.9e19f, 1e30f, 1e38f};
    for (float scale : scales) {
        for (int n = 0; n < 4; ++n) {
            const Tri unit = SlopedIntegerTriangle(rng);
            // The shapes are built among small integers, where they are exact, and scaled
            // afterwards. At 2^-140 the scaling of the triangle is exact as well: 1 becomes 512
            // times the smallest subnormal, 2^-149.
            const Tri r = Scaled(unit, scale);
            corpus.BothPointQueries("scaled-vertex", r, P(r.v1));
            corpus.BothPointQueries("scaled-lattice-point", r, P(Scaled(OnPlane(unit, 2, -1), scale)));
            const TriVertex up = Scaled(IntegerNormal(unit), scale);
            const TriVertex on = Scaled(OnPlane(unit, 1, 1), scale);
            // Half a normal to either side of `on`, so the first edge passes through the plane. At
            // the largest scale coordinates can overflow to infinity, as 4 * 1e38 does; the
            // model's answer is stored all the same.
            corpus.TriTri("scaled-straddling", r, T(Add(on, 0.5, up, 0, up), Add(on, -0.5, up, 0, up), r.v2));
            corpus.TriTri("scaled-coplanar", r, Scaled(T(OnPlane(unit, 1, 2), OnPlane(unit, -2, 1), unit.v0), scale));
        }
    }
    // Subnormal subjects against an axis plane through the origin.
    const Tri floor0 = T(V(0, 0, 0), V(1, 0, 0), V(0, 0, 1));
    const float denormal = std::numeric_limits<float>::denorm_min();
    corpus.BothPointQueries("denormal-above-floor", floor0, {1, denormal, 1});
    corpus.BothPointQueries("negative-zero-floor", floor0, {1, -0.0f, 1});
    corpus.TriTri("denormal-straddling", floor0, T(V(0, -denormal, 0), V(1, denormal, 0), V(0, denormal, 1)));
    // The heights are one or two of the smallest subnormals. Were subnormal inputs taken as zero,
    // the triangle would lie in the plane instead of above it.
    corpus.TriTri("denormal-above", floor0, T(V(0, denormal, 0), V(1, denormal, 0), V(0, 2 * denormal, 1)));
    corpus.BothPointQueries("max-float-point", floor0, {FLT_MAX, 0, -FLT_MAX});
    corpus.TriTri("max-float-straddling", floor0, T(V(0, -FLT_MAX, 0), V(1, FLT_MAX, 0), V(FLT_MAX, 1, 0)));
}

// NaN and infinity, in the reference and in the subjects.
void NonFiniteCases(Corpus& corpus) {
    const Tri floor2 = T(V(0, 2, 0), V(1, 2, 0), V(0, 2, 1));
    const Tri crossing = T(V(0, 1, 0), V(0, 3, 0), V(1, 3, 0));
    for (float bad : {kNaN, kInf, -kInf}) {
        for (int axis = 0; axis < 3; ++axis) {
            Tri r = floor2;
            float* c = axis == 0 ? &r.v1.x : axis == 1 ? &r.v1.y : &r.v1.z;
            *c = bad;
            corpus.BothPointQueries("non-finite-reference", r, {5, 2, 5});
            corpus.TriTri("non-finite-reference", r, crossing);
            Tri s = crossing;
            float* d = axis == 0 ? &s.v2.x : axis == 1 ? &s.v2.y : &s.v2.z;
            *d = bad;
            corpus.TriTri("non-finite-second", floor2, s);
            corpus.Strip("non-finite-strip", floor2, {s.v0, s.v2, s.v1}, 0);
            Vec3 p{5, 3, 5};
            float* e = axis == 0 ? &p.x : axis == 1 ? &p.y : &p.z;
            *e = bad;
            corpus.BothPointQueries("non-finite-point", floor2, p);
            // (1, 2, 1) lies on the plane, so there is a hit to find behind the non-finite point.
            corpus.Points("non-finite-point-then-hit", floor2, {p, {1, 2, 1}});
        }
    }
}

// Ordinary geometry of all kinds, so the corpus is not only corner cases.
void GeneralCases(Corpus& corpus, Rng& rng) {
    for (int n = 0; n < 150; ++n) {
        const double scale = std::pow(10.0, rng.Int(-6, 6));
        const Tri r = RandomTriangle(rng, scale);
        corpus.TriTri("general", r, RandomTriangle(rng, scale));
        // Only v0 is used, but all nine draws advance the generator; drawing fewer would change
        // the cases generated later.
        const Tri s = RandomTriangle(rng, scale);
        corpus.BothPointQueries("general", r, P(s.v0));
    }
    for (int n = 0; n < 40; ++n) {
        const Tri r = RandomTriangle(rng, 10);
        const int32_t count = rng.Int(0, 12);
        std::vector<TriVertex> strip;
        for (int k = 0; k < count + 3; ++k) {
            strip.push_back(RandomTriangle(rng, 10).v0);
        }
        corpus.Strip("general-strip", r, strip, count);
    }
    const Tri floor2 = T(V(0, 2, 0), V(1, 2, 0), V(0, 2, 1));
    // The edge from y = 1 to y = 3 crosses the plane, so only the negative count, which stands for
    // no triangles at all, keeps the answer false.
    corpus.Strip("negative-count", floor2, {V(0, 1, 0), V(0, 3, 0), V(1, 3, 0)}, -1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FILE\n", argv[0]);
        return 2;
    }
    Corpus corpus;
    // One generator serves the groups in turn: a draw added or removed in one group changes the
    // inputs generated after it.
    Rng rng(20240611);
    StatedCases(corpus);
    EndPointCases(corpus, rng);
    CoplanarCases(corpus, rng);
    NearPlanePointCases(corpus, rng);
    ExtremeMagnitudeCases(corpus, rng);
    NonFiniteCases(corpus);
    GeneralCases(corpus, rng);
    // Checked before Write, which empties the file on opening it: on a disagreement an existing
    // corpus stays as it was.
    if (corpus.disagreements() != 0) {
        std::fprintf(stderr, "the library and the model disagree on %d cases; no corpus written\n",
                     corpus.disagreements());
        return 1;
    }
    if (!corpus.Write(argv[1])) {
        return 1;
    }
    std::printf("wrote %zu cases to %s\n", corpus.size(), argv[1]);
    return 0;
}
