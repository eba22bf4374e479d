// The per-lump rules of the capture and gather passes.

#include "engine/scene/lump_capture.h"

#include "engine/maths/matrix.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace XK {
namespace {

// Runs the capture and gather walks over a four-lump tree whose objects append their lump's name
// to one shared string, so an expected string such as "ra1b" shows both which lumps were handled
// and in what order. Each case first adjusts flags, a callback or an object's answers, then walks
// the tree once and reads the string back. The string outlives a walk, so it has to be cleared
// before the next one.
std::string g_calls;

class Probe : public LumpObject {
public:
  int Gather(GatherContext*, Lump* lump) override {
    g_calls += lump->name;
    return gatherResult;
  }
  void Save(SaveStream*) override {}
  int Capture(Lump* lump, uint32_t, SceneCaptureState*) override {
    g_calls += lump->name;
    return captureResult;
  }
  // Leaves no name in g_calls. The cases below show how the walk reads resultWord: 1 culls the
  // lump but still visits its children, 3 culls the whole subtree.
  uint32_t TestVisibility(const Frustum*, Lump*, uint32_t* result) override {
    *result = resultWord;
    return XK_CLIP_INSIDE;
  }
  uint32_t resultWord = 0;
  int captureResult = 0;
  int gatherResult = 0;
};

// root -> a -> a1; root -> b, each with its own probe.
struct ProbeTree {
  std::unique_ptr<Lump> root{Make("r")};
  Lump* a = Make("a");
  Lump* a1 = Make("1");
  Lump* b = Make("b");
  ProbeTree() {
    Lump_AttachAsLastChild(a, root.get());
    Lump_AttachAsLastChild(a1, a);
    Lump_AttachAsLastChild(b, root.get());
  }
  static Lump* Make(const char* name) {
    auto* lump = new Lump(XK_LUMP_TYPE_NULL, name);
    auto* probe = new Probe;
    Lump_SetObject(lump, probe);
    // The lump holds its own reference by now, so dropping the creator's leaves the lump as the
    // object's sole owner.
    probe->Release();
    return lump;
  }
  static Probe* P(Lump* lump) { return static_cast<Probe*>(lump->object); }
};

TEST(LumpCapture, ContractDecidesWhatIsCapturedAndVisited) {
  struct Case {
    const char* what;
    void (*setup)(Lump* a);
    const char* calls;
    // Not the same as being in the call string: an inactive lump records nothing yet still gets
    // the frame number, while a culled one gets neither.
    bool aFrameSet;
  };
  const Case cases[] = {
      {"all visible", [](Lump*) {}, "ra1b", true},
      {"culled, children still visited", [](Lump* a) { ProbeTree::P(a)->resultWord = 1; }, "r1b", false},
      {"culled with its children", [](Lump* a) { ProbeTree::P(a)->resultWord = 3; }, "rb", false},
      {"inactive", [](Lump* a) { a->Hide(); }, "rb", true},
      {"not captured, still descends", [](Lump* a) { a->flags |= XK_LUMP_FLAG_NOT_CAPTURED; }, "r1b", true},
      {"children skipped", [](Lump* a) { a->flags |= XK_LUMP_FLAG_SKIP_CHILDREN; }, "rab", true},
      {"capture says do not descend", [](Lump* a) { ProbeTree::P(a)->captureResult = 2; }, "rab", true},
      {"callback handles it", [](Lump* a) { a->captureCallback = [](void*, Lump*) { return 1u; }; }, "r1b", false},
      {"callback handles the subtree", [](Lump* a) { a->captureCallback = [](void*, Lump*) { return 3u; }; }, "rb",
       false},
      {"queued to the 2D list, drawn there instead", [](Lump* a) { a->flags |= XK_LUMP_FLAG_DRAWING_2D; }, "rb",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeTree t;
    c.setup(t.a);
    g_calls.clear();
    // The 5 ends up in worldStamp and the 7 in capturedFrame; distinct values show that the two
    // are not mixed up.
    Lump_CaptureTree({nullptr, nullptr, 5, 7, nullptr, nullptr}, t.root.get());
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(t.a->capturedFrame == 7, c.aFrameSet);
    EXPECT_TRUE(t.root->flags & XK_LUMP_FLAG_INSIDE);
    EXPECT_EQ(t.root->worldStamp, 5u);
  }
}

TEST(LumpGather, CountsVisitsAndFollowsDescentRules) {
  ProbeTree t;
  t.a->local.t = {1, 0, 0};
  t.root->Hide(); // the walk root's own active bit does not stop the walk
  ProbeTree::P(t.b)->gatherResult = 2;
  auto* bChild = ProbeTree::Make("x");
  Lump_AttachAsLastChild(bChild, t.b);
  // The counters outlast a walk, so without this the count of 3 below could include earlier tests.
  Lump_ClearProcessedCounters();
  g_calls.clear();
  xkM34 at;
  xk_M34_SetIdentity(&at);
  at.t = {100, 0, 0};
  Lump_GatherTree(t.root.get(), at, nullptr, 0);
  EXPECT_EQ(g_calls, "a1b"); // the hidden root is not gathered, b's gather stops its subtree
  EXPECT_EQ(Lump_GetProcessedCount(XK_LUMP_TYPE_NULL), 3);
  // 100 from the start matrix plus 1 from a's own translation.
  EXPECT_EQ(t.a1->world.t.x, 101.0f);
  EXPECT_FALSE(t.a1->flags & XK_LUMP_FLAG_MOVED);
}

} // namespace
} // namespace XK
