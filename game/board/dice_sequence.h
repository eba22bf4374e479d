#pragma once
// The battle dice sequence: seven timed steps that drive the dice presentation (the defender's
// throw at 0.5 s, the results after 3 s, the uncompared dice slide away after 4 s, the losers
// die after 5 and 5.5 s, the compared dice slide away after 7 s, and a conquest holds the table
// until 8 s). With one compared pair the timer jumps half a second at the first kill, so the
// throw ends at 6.5 s. Time comes from the caller, so tests step it exactly. Main thread.

// What the sequence asks of the dice presentation and the game at each step.
class IDiceSequenceActions {
public:
  virtual ~IDiceSequenceActions() = default;
  virtual void ThrowDefender() = 0;
  virtual void ShowResults() = 0;
  virtual void SlideOffUncompared() = 0;
  virtual void KillLoser(int pair) = 0;
  virtual void SlideOffCompared() = 0;
  virtual int GetComparedPairs() const = 0;
  // The attack conquered its target, or its attacking country holds fewer than 2 troops.
  virtual bool HoldsAfterThrow() const = 0;
  // The presentation's per-frame step, run every frame the sequence runs.
  virtual void UpdateDice() = 0;
};

struct CDiceSequence {
  int step = 0;        // 0 idle, 1-7
  float timer = 0.0f;  // seconds since the throw began (plus the one-pair jump)

  // A new throw: step 1 at time 0 (the caller has thrown the attacker's dice).
  void Start()
  {
    step = 1;
    timer = 0.0f;
  }
  // Adds `seconds`, performs at most one transition, then the per-frame dice step. False (and
  // nothing done) while idle.
  bool Update(float seconds, IDiceSequenceActions& actions);
};
