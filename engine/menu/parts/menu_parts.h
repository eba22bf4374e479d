// The part kinds built above the menu system: the data player ("create_data"), the flip-book
// animation ("create_animation"), the graphic ("create_graphic"), the tile ("create_tile"), the
// frame ("create_frame"), the bar ("create_bar"), the poly line ("create_poly"), the poly shape
// ("create_poly_shape"), the 2D particle generator ("create_particles"), the model ("create_model"),
// the menu animation player ("create_lube_animation_player"), the custom container
// ("create_custom_container"), the audio part ("create_audio"), the position reporter
// ("create_position_reporter"), the text ("create_text"), the menu pane ("create_menu_pane") and
// the line edit ("create_line_edit").
#pragma once

namespace XK {

// Gives the kinds their factories and their script types to the menu system. A program calls it
// once before it starts a menu system.
void xk_MenuParts_Install();

}  // namespace XK
