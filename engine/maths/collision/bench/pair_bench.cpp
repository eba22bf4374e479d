// Form-pair tests per second for every family of the pair table, over a batch of placements
// of which about half overlap. Baseline for the physics code's broad and narrow phases.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/maths/collision/form_pair.h"
#include "engine/maths/collision/tests/form_builders.h"

using namespace XK;

namespace {

// Placements tested per benchmark iteration; the reported item count is scaled by the same number.
constexpr int kBatch = 256;

// One form of each kind, about a unit in size.
FormTest::ShapePtr Representative(xkFormKind kind) {
  const std::vector<xkV3> box = FormTest::BoxPoints({0, 0, 0}, {0.5f, 0.4f, 0.3f});
  std::vector<xkV3> cloud;
  // A fixed seed repeats the same cloud on each call, so Polyhedron and RoundedPolyhedron are
  // built from identical points and differ in kind and the 0.1 argument.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-0.6f, 0.6f);
  for (int i = 0; i < 16; ++i) cloud.push_back({u(rng), u(rng), u(rng)});
  switch (kind) {
    case xkFormKind::AlignedCuboid: return FormTest::AlignedCuboid({-0.5f, -0.4f, -0.3f}, {0.5f, 0.4f, 0.3f});
    case xkFormKind::Polyhedron: return FormTest::PolyShape(kind, cloud);
    case xkFormKind::WireFrame: return FormTest::WireFrame(box, {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {0, 7}});
    case xkFormKind::Polygon:
      return FormTest::PolyShape(kind, {{-0.6f, 0, -0.5f}, {0.6f, 0, -0.4f}, {0.5f, 0, 0.6f}, {-0.4f, 0, 0.5f}});
    case xkFormKind::Sphere: return FormTest::Sphere({0, 0, 0}, 0.5f);
    case xkFormKind::TicTac: return FormTest::TicTac({0, -0.4f, 0}, {0, 0.4f, 0}, 0.25f);
    case xkFormKind::Cuboid:
      return FormTest::Cuboid({{-0.5f, -0.4f, -0.3f}, {0.5f, 0.4f, 0.3f}}, FormTest::Placement(10, 20, 30, {0, 0, 0}));
    case xkFormKind::AlignedHalfSpace: return FormTest::AlignedHalfSpace(xkHalfSpaceAxis::YPlus, 0);
    // The normal has unit length: 0.64 + 0.36 = 1.
    case xkFormKind::HalfSpace: return FormTest::HalfSpace({0, 0.8f, 0.6f}, 0);
    case xkFormKind::RoundedPolyhedron: return FormTest::PolyShape(kind, cloud, 0.1f);
    default: return nullptr;
  }
}

// The generator is reseeded on each call, so every pair is timed over the same batch and their
// rates can be compared.
std::vector<xkM34> Placements() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> angle(-180, 180), offset(-1.2f, 1.2f);
  std::vector<xkM34> out;
  for (int i = 0; i < kBatch; ++i)
    out.push_back(FormTest::Placement(angle(rng), angle(rng), angle(rng), {offset(rng), offset(rng), offset(rng)}));
  return out;
}

void PairBenchmark(benchmark::State& state, xkFormKind higher, xkFormKind lower) {
  // Forms and placements are built before the timed loop, so their cost stays out of the
  // measurement. Representative must not return null here, as both results are dereferenced.
  const FormTest::ShapePtr a = Representative(higher), b = Representative(lower);
  const std::vector<xkM34> placements = Placements();
  int overlaps = 0;
  for (auto _ : state) {
    for (const xkM34& m : placements) overlaps += xk_Form_IntersectsCurrentPair({a->forms, b->forms, m});
  }
  // Keeps the sum observable, so the compiler cannot discard the pair tests as unused work.
  benchmark::DoNotOptimize(overlaps);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// The enum value is the array index, so the names must stay in enum order, with Null at 0.
const char* KindName(xkFormKind kind) {
  static const char* const names[] = {"Null", "AlignedCuboid", "Polyhedron", "WireFrame", "Polygon", "Sphere",
                                      "TicTac", "Cuboid", "AlignedHalfSpace", "HalfSpace", "RoundedPolyhedron"};
  return names[static_cast<int>(kind)];
}

// Registers every (higher, lower) pair of the table, lower kind first in the name.
const bool kRegistered = [] {
  // Runs during static initialisation, before main. Starting at 1 skips Null, for which
  // Representative has no form, and l <= h takes each unordered pair once, same-kind pairs
  // included: 10 kinds give 10 * 11 / 2 = 55 benchmarks.
  for (int h = 1; h <= static_cast<int>(xkFormKind::RoundedPolyhedron); ++h)
    for (int l = 1; l <= h; ++l) {
      const auto higher = static_cast<xkFormKind>(h), lower = static_cast<xkFormKind>(l);
      // With h = 5 and l = 4 the name is Pair/Sphere/Polygon.
      const std::string name = std::string("Pair/") + KindName(higher) + "/" + KindName(lower);
      benchmark::RegisterBenchmark(name.c_str(), PairBenchmark, higher, lower);
    }
  return true;
}();

}  // namespace
