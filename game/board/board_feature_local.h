#pragma once
// Helpers shared by the board's feature views and special zooms.

class CGame;

// The number an active objective of that id asks for (its parameter), 100 without one.
int xk_Board_ObjectiveNumber(const CGame* game, int id);
