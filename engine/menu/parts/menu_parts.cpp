/*
 * Installs seventeen part kinds in the menu system, each by two calls: one ties a LubePartKind to
 * the function that creates such a part, the other ties the kind's script type name to its class's
 * Register function. Only names and function pointers are handed over, so this code creates no
 * part and calls no Register itself. Nothing here checks that the two halves of a pair belong to
 * the same kind, so they have to be kept matching by hand.
 */
#include "engine/menu/parts/menu_parts.h"

#include "engine/menu/part_kinds.h"
#include "engine/menu/parts/animation_part.h"
#include "engine/menu/parts/audio_part.h"
#include "engine/menu/parts/bar_part.h"
#include "engine/menu/parts/custom_container.h"
#include "engine/menu/parts/data_player.h"
#include "engine/menu/parts/frame_part.h"
#include "engine/menu/parts/graphic_part.h"
#include "engine/menu/parts/line_edit.h"
#include "engine/menu/parts/lube_animation_player.h"
#include "engine/menu/parts/menu_pane.h"
#include "engine/menu/parts/model_part.h"
#include "engine/menu/parts/particles_part.h"
#include "engine/menu/parts/poly_part.h"
#include "engine/menu/parts/poly_shape_part.h"
#include "engine/menu/parts/position_reporter.h"
#include "engine/menu/parts/text_part.h"
#include "engine/menu/parts/tile_part.h"

namespace XK {

void xk_MenuParts_Install()
{
    // A new kind needs a pair like this one: the factory goes in under the enum value, the script
    // type under the class's kLuaTypeName.
    xk_Lube_SetPartFactory(LubePartKind::Data, &xk_Lube_CreateDataPlayer);
    xk_Lube_SetScriptType(CLubeMIPDataPlayer::kLuaTypeName, &CLubeMIPDataPlayer::Register);
    xk_Lube_SetPartFactory(LubePartKind::Animation, &xk_Lube_CreateAnimation);
    xk_Lube_SetScriptType(CLubeMIPAnimation::kLuaTypeName, &CLubeMIPAnimation::Register);
    xk_Lube_SetPartFactory(LubePartKind::Graphic, &xk_Lube_CreateGraphic);
    xk_Lube_SetScriptType(CLubeMIPGraphic::kLuaTypeName, &CLubeMIPGraphic::Register);
    xk_Lube_SetPartFactory(LubePartKind::Tile, &xk_Lube_CreateTile);
    xk_Lube_SetScriptType(CLubeMIPTile::kLuaTypeName, &CLubeMIPTile::Register);
    xk_Lube_SetPartFactory(LubePartKind::Frame, &xk_Lube_CreateFrame);
    xk_Lube_SetScriptType(CLubeMIPFrame::kLuaTypeName, &CLubeMIPFrame::Register);
    xk_Lube_SetPartFactory(LubePartKind::Bar, &xk_Lube_CreateBar);
    xk_Lube_SetScriptType(CLubeMIPBar::kLuaTypeName, &CLubeMIPBar::Register);
    xk_Lube_SetPartFactory(LubePartKind::Poly, &xk_Lube_CreatePoly);
    xk_Lube_SetScriptType(CLubeMIPPoly::kLuaTypeName, &CLubeMIPPoly::Register);
    xk_Lube_SetPartFactory(LubePartKind::PolyShape, &xk_Lube_CreatePolyShape);
    xk_Lube_SetScriptType(CLubeMIPPolyShape::kLuaTypeName, &CLubeMIPPolyShape::Register);
    xk_Lube_SetPartFactory(LubePartKind::Particles, &xk_Lube_CreateParticles);
    xk_Lube_SetScriptType(CLubeMIPParticles::kLuaTypeName, &CLubeMIPParticles::Register);
    // This factory ignores the menu item it is given and returns a part that holds no model yet;
    // the script method set_model loads one later.
    xk_Lube_SetPartFactory(LubePartKind::Model, &xk_Lube_CreateModel);
    xk_Lube_SetScriptType(CLubeMIPModel::kLuaTypeName, &CLubeMIPModel::Register);
    xk_Lube_SetPartFactory(LubePartKind::LubeAnimationPlayer, &xk_Lube_CreateLubeAnimationPlayer);
    xk_Lube_SetScriptType(CLubeMIPLubeAnimationPlayer::kLuaTypeName, &CLubeMIPLubeAnimationPlayer::Register);
    xk_Lube_SetPartFactory(LubePartKind::CustomContainer, &xk_Lube_CreateCustomContainer);
    xk_Lube_SetScriptType(CLubeMIPCustomContainer::kLuaTypeName, &CLubeMIPCustomContainer::Register);
    xk_Lube_SetPartFactory(LubePartKind::Audio, &xk_Lube_CreateAudio);
    xk_Lube_SetScriptType(CLubeMIPAudio::kLuaTypeName, &CLubeMIPAudio::Register);
    // The kind and the factory are called PositionReporter while the class is CLubeMIPPosition, so
    // the names alone do not show that these two lines form a pair.
    xk_Lube_SetPartFactory(LubePartKind::PositionReporter, &xk_Lube_CreatePositionReporter);
    xk_Lube_SetScriptType(CLubeMIPPosition::kLuaTypeName, &CLubeMIPPosition::Register);
    xk_Lube_SetPartFactory(LubePartKind::Text, &xk_Lube_CreateText);
    xk_Lube_SetScriptType(CLubeMIPText::kLuaTypeName, &CLubeMIPText::Register);
    // The pane's script name is "XK_LubeMIPMenuContainer", which differs from its class name;
    // passing kLuaTypeName keeps this call in step with the string that the class defines.
    xk_Lube_SetPartFactory(LubePartKind::MenuPane, &xk_Lube_CreateMenuPane);
    xk_Lube_SetScriptType(CLubeMIPPane::kLuaTypeName, &CLubeMIPPane::Register);
    xk_Lube_SetPartFactory(LubePartKind::LineEdit, &xk_Lube_CreateLineEdit);
    xk_Lube_SetScriptType(CLubeMIPLineEdit::kLuaTypeName, &CLubeMIPLineEdit::Register);
}

}  // namespace XK
