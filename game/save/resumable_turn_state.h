#pragma once
// The turn state a saved game resumes at. A save can land in the middle of a step that cannot
// be rebuilt from the record (a trade being confirmed, a feature event on screen, a battle
// being fought); those resume at the start of the step that holds them: the turn's start for
// trades and feature events, the attack step for anything of a battle, the freeze selection
// for a freeze, and the turn's end for a reward already chosen.
// Any thread; no state.

// `state` is the player's turn state; the zoom and objective-animation states are first
// replaced by the state the player returns to after them.
int ResumableTurnState(int state, int stateAfterZoom, int stateAfterObjectiveAnim);
