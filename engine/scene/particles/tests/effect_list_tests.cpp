// The effect list's walk and the procedural emitter table.

#include <gtest/gtest.h>

#include "engine/scene/lump.h"
#include "engine/scene/particles/effect_list.h"
#include "engine/scene/particles/proc_particles.h"

#include <vector>

namespace XK::Test {
namespace {

// Probes join the global effect list when built and log their ids here when updated, so the order
// of a walk can be compared. The second test drains the fixed procedural table, ages entry 0 by
// hand and hands everything back. Both work on shared state and must leave it as they found it.
std::vector<int> g_calls;

class Probe final : public LocalisedEffect {
 public:
  explicit Probe(int id, bool leave = false) : m_id(id), m_leave(leave) { xk_EffectList_Add(this); }
  ~Probe() override { xk_EffectList_Remove(this); }
  int Gather(GatherContext*, Lump*) override { return 0; }
  void Save(SaveStream*) override {}
  void Update(float) override {
    g_calls.push_back(m_id);
    // The effect unlinks itself while the list is being walked. Its destructor calls Remove again,
    // so that call has to accept an effect that has already left.
    if (m_leave) xk_EffectList_Remove(this);
  }

 private:
  int m_id;
  bool m_leave;
};

TEST(EffectList, AnEffectLeavingInItsUpdateDoesNotBreakTheWalk) {
  g_calls.clear();
  const int before = xk_EffectList_Count();
  {
    Probe a(1), b(2, true), c(3);
    xk_ParticleEmitterList_UpdateWith(0.1f);
    // Effects built as 1, 2, 3 are updated newest first.
    EXPECT_EQ(g_calls, (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(b.IsLinked());
    EXPECT_EQ(xk_EffectList_Count(), before + 2);
    g_calls.clear();
    xk_EffectList_SetPaused(true);
    xk_ParticleEmitterList_UpdateWith(0.1f);
    xk_EffectList_SetPaused(false);
    EXPECT_TRUE(g_calls.empty());
  }
  EXPECT_EQ(xk_EffectList_Count(), before);
}

TEST(ProcParticles, ThirtyTwoEntriesAgeAndEndAfterTheirLife) {
  xk_ProcParticles_Initialise();
  std::vector<ProcParticleEmitter*> taken;
  while (ProcParticleEmitter* e = xk_ProcParticles_Acquire()) taken.push_back(e);
  EXPECT_EQ(taken.size(), size_t(kProcParticleCount));
  EXPECT_EQ(xk_ProcParticles_Acquire(), nullptr);

  Lump parent(XK_LUMP_TYPE_NULL, "parent");
  Lump* lump = xk_ProcParticles_Lump(0);
  ProcParticleEmitter* e = xk_ProcParticles_Entry(0);
  Lump_AttachToParent(lump, &parent);
  e->mode = 1;
  xk_ProcParticles_UpdateAllWith(1.0f);
  // Half the progress after 1 s means a life of 2 s, so the last step, to 2.5 s, ends it.
  EXPECT_FLOAT_EQ(e->progress, 0.5f);
  EXPECT_FLOAT_EQ(e->frameNumber, 60.0f);
  xk_ProcParticles_UpdateAllWith(1.0f);
  EXPECT_TRUE(e->active);  // an age equal to the life lasts the frame
  xk_ProcParticles_UpdateAllWith(0.5f);
  EXPECT_FALSE(e->active);
  EXPECT_EQ(lump->parent, nullptr);
  // With the table full, the ended entry is the only free one. It is already in taken, so the loop
  // below releases it once.
  EXPECT_EQ(xk_ProcParticles_Acquire(), e);
  for (ProcParticleEmitter* t : taken) xk_ProcParticles_Release(t);
  xk_ProcParticles_Shutdown();
}

}  // namespace
}  // namespace XK::Test
