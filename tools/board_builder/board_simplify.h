#pragma once
// Thinning a cut surface to the detail the screen can show. The lattice cut of board_shape.h
// samples every outline three times a cell whether it runs straight or bends, and its sloped
// bands carry a vertex at every lattice point they cover; most of those vertices can go without
// the surface moving by more than a fraction of a pixel at the board's closest camera.
//
// Vertices are removed one at a time by moving each onto a neighbour (a half-edge collapse):
// the faces round it then span to that neighbour and the two that shared the edge go. A move is
// made only when
//   - no remaining face turns over or bends by more than a few degrees, and none degenerates,
//   - the removed vertex lies within `tolerance` of the faces that now cover it, counting what
//     earlier moves there already took (so errors never add up beyond it),
//   - the surface stays one sheet (the two vertices share exactly the neighbours across the
//     faces on their edge),
//   - outlines stay outlines: a vertex on an open edge or a crease (faces of different smoothing
//     groups, or bent by more than the crease angle) moves only along its line, onto one of its
//     two neighbours on it, and only when it lies within `tolerance` of the shortened line; a
//     vertex where lines meet or end never moves.
// Several meshes that meet along shared edges (a tile and its rim) are thinned together, so the
// points they share stay shared and no crack opens. Vertices are matched by exact position.
// Pure functions; any thread.

#include "tools/board_builder/board_shape.h"

#include <vector>

namespace BoardBuilder {

// Thins the meshes together; each keeps its own faces, and unused vertices are dropped.
void Simplify(const std::vector<Mesh*>& meshes, float tolerance);

} // namespace BoardBuilder
