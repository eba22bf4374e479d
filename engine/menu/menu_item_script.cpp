// The script methods of "XK_LubeMenuItem".
#include "engine/menu/menu_item.h"

#include "engine/menu/handler_call.h"
#include "engine/menu/lube_script_registry.h"
#include "engine/menu/menu.h"

namespace XK {

// Binds a menu item to Lua: a table pairs script names with handlers, and the handlers turn stack
// values into reads of, or changes to, the item and its root part m_root. Arguments are popped
// from the front of the IStack, results are pushed, and the returned int is the number of results
// for the script. Parts hang in a tree under m_root, so create calls add to that tree and lookups
// by id start there. Position, scale and rotation go straight to the root part through OnRoot,
// while the size setters run in the item because they must also call SizeChanged.
const char* const CLubeMenuItem::kLuaTypeName = "XK_LubeMenuItem";

namespace {

using Part = CLubeMenuItemPart;
using Item = CLubeMenuItem;

}  // namespace

// Some names share one handler, such as get_itemID with get_item_id or set_origin with
// set_menu_origin, so a change to that handler changes both names. The table instantiates
// ScriptCreatePart and ScriptCreateRootPart, whose bodies therefore have to stay visible in this
// file. The row of null pointers ends the table, so new rows go above it.
const LuaMethodRow<CLubeMenuItem> CLubeMenuItem::kLuaMethods[] = {
    {"create_particles", &Item::ScriptCreatePart<LubePartKind::Particles>},
    {"create_animation", &Item::ScriptCreatePart<LubePartKind::Animation>},
    {"create_graphic", &Item::ScriptCreatePart<LubePartKind::Graphic>},
    {"create_model", &Item::ScriptCreatePart<LubePartKind::Model>},
    {"create_text", &Item::ScriptCreatePart<LubePartKind::Text>},
    {"create_frame", &Item::ScriptCreatePart<LubePartKind::Frame>},
    {"create_tile", &Item::ScriptCreatePart<LubePartKind::Tile>},
    {"create_data", &Item::ScriptCreateRootPart<LubePartKind::Data>},
    {"create_audio", &Item::ScriptCreateRootPart<LubePartKind::Audio>},
    {"create_position_reporter", &Item::ScriptCreatePart<LubePartKind::PositionReporter>},
    {"create_menu_pane", &Item::ScriptCreatePart<LubePartKind::MenuPane>},
    {"create_bar", &Item::ScriptCreatePart<LubePartKind::Bar>},
    {"create_poly", &Item::ScriptCreatePart<LubePartKind::Poly>},
    {"create_poly_shape", &Item::ScriptCreatePart<LubePartKind::PolyShape>},
    {"create_line_edit", &Item::ScriptCreatePart<LubePartKind::LineEdit>},
    {"create_lube_animation_player", &Item::ScriptCreatePart<LubePartKind::LubeAnimationPlayer>},
    {"create_custom_container", &Item::ScriptCreatePart<LubePartKind::CustomContainer>},
    {"remove_part", &Item::ScriptRemovePart},
    {"remove_part_by_id", &Item::ScriptRemovePartById},
    {"remove_all_parts", &Item::ScriptRemoveAllParts},
    {"get_origin", &Item::OnRoot<&Part::ScriptGetOrigin>},
    {"set_origin", &Item::OnRoot<&Part::ScriptSetOrigin>},
    {"get_origin", &Item::OnRoot<&Part::ScriptGetOrigin>},
    {"set_normalised_origin", &Item::ScriptSetNormalisedOrigin},
    {"set_menu_origin", &Item::OnRoot<&Part::ScriptSetOrigin>},
    {"get_menu_origin", &Item::OnRoot<&Part::ScriptGetOrigin>},
    {"set_part_origin", &Item::ScriptSetPartOrigin},
    {"get_part_origin", &Item::OnRoot<&Part::ScriptGetOrigin>},
    {"set_position", &Item::OnRoot<&Part::ScriptSetPosition>},
    {"set_position_x", &Item::OnRoot<&Part::ScriptSetPositionX>},
    {"set_position_y", &Item::OnRoot<&Part::ScriptSetPositionY>},
    {"set_screen_anchor", &Item::ScriptSetScreenAnchor},
    {"move", &Item::OnRoot<&Part::ScriptMove>},
    {"move_x", &Item::OnRoot<&Part::ScriptMoveX>},
    {"move_y", &Item::OnRoot<&Part::ScriptMoveY>},
    {"is_moving", &Item::OnRoot<&Part::ScriptIsMoving>},
    {"get_position", &Item::OnRoot<&Part::ScriptGetPosition>},
    {"set_scale", &Item::OnRoot<&Part::ScriptSetScale>},
    {"set_scale_x", &Item::OnRoot<&Part::ScriptSetScaleX>},
    {"set_scale_y", &Item::OnRoot<&Part::ScriptSetScaleY>},
    {"get_scale", &Item::OnRoot<&Part::ScriptGetScale>},
    {"set_size", &Item::ScriptSetSize},
    {"set_width", &Item::ScriptSetWidth},
    {"set_height", &Item::ScriptSetHeight},
    {"get_size", &Item::OnRoot<&Part::ScriptGetSize>},
    {"get_width", &Item::ScriptGetWidth},
    {"get_height", &Item::ScriptGetHeight},
    {"set_rotation", &Item::OnRoot<&Part::ScriptSetRotation>},
    {"rotate", &Item::OnRoot<&Part::ScriptRotate>},
    {"is_rotating", &Item::OnRoot<&Part::ScriptIsRotating>},
    {"get_rotation", &Item::OnRoot<&Part::ScriptGetRotation>},
    {"set_rot_velocity", &Item::OnRoot<&Part::ScriptSetRotVelocity>},
    {"get_rot_velocity", &Item::OnRoot<&Part::ScriptGetRotVelocity>},
    {"get_default_size", &Item::ScriptGetDefaultSize},
    {"get_default_position", &Item::ScriptGetDefaultPosition},
    {"get_timer_seconds", &Item::ScriptGetTimerSeconds},
    {"reset_timer", &Item::ScriptResetTimer},
    {"set_visible", &Item::OnRoot<&Part::ScriptSetVisible>},
    {"is_visible", &Item::OnRoot<&Part::ScriptIsVisible>},
    {"hide", &Item::OnRoot<&Part::ScriptHide>},
    {"show", &Item::OnRoot<&Part::ScriptShow>},
    {"enable", &Item::ScriptEnable},
    {"disable", &Item::ScriptDisable},
    {"is_enabled", &Item::ScriptIsEnabled},
    {"set_alpha", &Item::ScriptSetAlpha},
    {"get_alpha", &Item::OnRoot<&Part::ScriptGetAlpha>},
    {"is_selected", &Item::ScriptIsSelected},
    {"get_index", &Item::ScriptGetIndex},
    {"get_itemID", &Item::ScriptGetItemId},
    {"get_item_id", &Item::ScriptGetItemId},
    {"get_part_by_id", &Item::ScriptGetPartById},
    {"get_part_by_index", &Item::ScriptGetPartByIndex},
    {"set_item_id", &Item::ScriptSetItemId},
    {"get_group", &Item::ScriptGetGroup},
    {"set_debug", &Item::ScriptSetDebug},
    {"set_part_debug", &Item::ScriptSetPartDebug},
    {"bring_part_to_front", &Item::ScriptBringPartToFront},
    {"send_part_to_back", &Item::ScriptSendPartToBack},
    {"is_first_item", &Item::ScriptIsFirstItem},
    {"is_last_item", &Item::ScriptIsLastItem},
    {"hide_all_parts", &Item::ScriptHideAllParts},
    {"show_all_parts", &Item::ScriptShowAllParts},
    {"hide_part", &Item::ScriptHidePart},
    {"show_part", &Item::ScriptShowPart},
    {"get_part_bounds", &Item::ScriptGetPartBounds},
    {"set_drag_target", &Item::ScriptSetDragTarget},
    {"is_drag_target", &Item::ScriptIsDragTarget},
    {"send_message", &Item::ScriptSendMessage},
    {"refresh", &Item::ScriptRefresh},
    {"dump", &Item::ScriptDump},
    {nullptr, nullptr},
};

// Shared tail of the create methods. It leaves exactly one result in both outcomes, the new part's
// script object or nil, so a script can test the return value. The caller must pass a non-null
// parent.
int CLubeMenuItem::CreatePart(LubePartKind kind, CLubeMenuItemPart* parent, IStack& stream)
{
    CLubeMenuItemPart* part = xk_Lube_CreatePart(kind, *this);
    if (!part) {
        stream.PushNil();
        return 1;
    }
    // The part joins the tree before its script object is handed out, so the script receives a
    // part that already has its parent.
    parent->AddChild(part);
    part->PushScriptObject(stream);
    return 1;
}

template <LubePartKind Kind>
int CLubeMenuItem::ScriptCreatePart(IStack& stream)
{
    // The parent argument is optional. With no argument, or one that yields no part object, the
    // new part goes directly under the root.
    CLubeMenuItemPart* parent = stream.Size() > 0 ? xk_Lube_PopObjectOf<CLubeMenuItemPart>(stream) : nullptr;
    return CreatePart(Kind, parent ? parent : m_root.get(), stream);
}

template <LubePartKind Kind>
int CLubeMenuItem::ScriptCreateRootPart(IStack& stream)
{
    // Arguments are dropped unread, so a parent passed by the script has no effect here: these
    // kinds are attached to the root itself. Clearing also leaves the result as the sole value on
    // the stream.
    stream.Clear();
    return CreatePart(Kind, m_root.get(), stream);
}

// Lets a script name a part by id or by object. The result is null for an empty stream, and it can
// also be null when the id or object matches no part, so callers have to allow for that.
CLubeMenuItemPart* CLubeMenuItem::PopPartRef(IStack& stream)
{
    if (stream.Size() == 0)
        return nullptr;
    // Index 1 is the first argument still on the stream. A value that also tests as a string is
    // not taken as an id and goes to the object pop below.
    if (stream.IsU32(1) && !stream.IsString(1)) {
        std::uint32_t id = 0;
        stream.PopU32(id);
        return m_root->FindPart(id);
    }
    return xk_Lube_PopObjectOf<CLubeMenuItemPart>(stream);
}

int CLubeMenuItem::ScriptRemovePart(IStack& stream)
{
    CLubeMenuItemPart* part = xk_Lube_PopObjectOf<CLubeMenuItemPart>(stream);
    // The order of the tests matters: a persistent part must be ruled out before RemovePart takes
    // it from the tree, and DiscardPart may run only once RemovePart has reported that the part
    // was detached.
    if (part && !part->m_persistent && m_root->RemovePart(part))
        DiscardPart(part);
    return 0;
}

// Same rule as ScriptRemovePart, with the part looked up from the root by id. An unknown id
// changes nothing.
int CLubeMenuItem::ScriptRemovePartById(IStack& stream)
{
    std::uint32_t id = 0;
    stream.PopU32(id);
    CLubeMenuItemPart* part = m_root->FindPart(id);
    if (part && !part->m_persistent && m_root->RemovePart(part))
        DiscardPart(part);
    return 0;
}

int CLubeMenuItem::ScriptRemoveAllParts(IStack&)
{
    // DetachChildren empties the tree first and hands over the detached parts, so the loop does
    // not walk the root's child list while parts are being discarded. No m_persistent test is made
    // in this loop.
    for (CLubeMenuItemPart* part : m_root->DetachChildren())
        DiscardPart(part);
    return 0;
}

int CLubeMenuItem::ScriptSetNormalisedOrigin(IStack& stream)
{
    float fx = 0.0f;
    float fy = 0.0f;
    stream.PopScalar(fx).PopScalar(fy);
    stream.Clear();
    m_root->SetOrigin(fx * m_root->m_size.x, fy * m_root->m_size.y);
    return 0;
}

int CLubeMenuItem::ScriptSetPartOrigin(IStack& stream)
{
    float x = 0.0f;
    float y = 0.0f;
    stream.PopScalar(x).PopScalar(y);
    return 0;
}

int CLubeMenuItem::ScriptSetScreenAnchor(IStack& stream)
{
    // The value is popped straight into the part's field, so the anchor is already in place when
    // ApplyScreenAnchor reads the part.
    stream.PopS32(m_root->m_screenAnchor);
    // The part keeps to its edges from now on, not only from the window's next change of size.
    m_root->ApplyScreenAnchor();
    return 0;
}

// The root part reads the arguments and stores the size. SizeChanged has to follow, as it would
// otherwise work from the old size. The part method's own result count is ignored and the script
// gets nothing back.
int CLubeMenuItem::ScriptSetSize(IStack& stream)
{
    m_root->ScriptSetSize(stream);
    SizeChanged();
    return 0;
}

// Width alone goes through the same two steps as ScriptSetSize: root first, then SizeChanged.
int CLubeMenuItem::ScriptSetWidth(IStack& stream)
{
    m_root->ScriptSetWidth(stream);
    SizeChanged();
    return 0;
}

int CLubeMenuItem::ScriptSetHeight(IStack& stream)
{
    m_root->ScriptSetHeight(stream);
    SizeChanged();
    return 0;
}

int CLubeMenuItem::ScriptGetWidth(IStack& stream)
{
    stream.PushScalar(m_root->m_size.x);
    return 1;
}

int CLubeMenuItem::ScriptGetHeight(IStack& stream)
{
    stream.PushScalar(m_root->m_size.y);
    return 1;
}

// Reads the item's stored default, not the root's present size, so earlier set_size calls on the
// root are not what is reported here. The order is x, then y.
int CLubeMenuItem::ScriptGetDefaultSize(IStack& stream)
{
    stream.PushScalar(m_defaultSize.x).PushScalar(m_defaultSize.y);
    return 2;
}

int CLubeMenuItem::ScriptGetDefaultPosition(IStack& stream)
{
    stream.PushScalar(m_defaultPosition.x).PushScalar(m_defaultPosition.y);
    return 2;
}

int CLubeMenuItem::ScriptGetTimerSeconds(IStack& stream)
{
    // m_timer is divided by 1000 after the cast to float, which keeps the fraction: 2500 gives
    // 2.5, where integer division would give 2.
    stream.PushScalar(static_cast<float>(m_timer) / 1000.0f);
    return 1;
}

int CLubeMenuItem::ScriptResetTimer(IStack&)
{
    m_timer = 0;
    return 0;
}

int CLubeMenuItem::ScriptEnable(IStack&)
{
    Enable();
    return 0;
}

int CLubeMenuItem::ScriptDisable(IStack&)
{
    Disable();
    return 0;
}

int CLubeMenuItem::ScriptIsEnabled(IStack& stream)
{
    stream.PushBool(m_enabled != 0);
    return 1;
}

int CLubeMenuItem::ScriptSetAlpha(IStack& stream)
{
    // Alpha is popped as an integer and must come off before the transition arguments, which
    // ReadTransitionArgs takes from what is left. Without a transition the defaults stand:
    // kTransitionNone with a duration of 0.
    std::int32_t alpha = 0;
    stream.PopS32(alpha);
    std::int32_t kind = kTransitionNone;
    std::int32_t duration = 0;
    CTransitionManager::ReadTransitionArgs(stream, kind, duration);
    m_root->SetAlpha(static_cast<float>(alpha), kind, duration);
    return 0;
}

int CLubeMenuItem::ScriptIsSelected(IStack& stream)
{
    stream.PushBool(m_selected != 0);
    return 1;
}

int CLubeMenuItem::ScriptGetIndex(IStack& stream)
{
    // IndexOf counts from 0 and is passed on unchanged, so the first item gives 0. An item without
    // a menu gives -1.
    stream.PushS32(m_menu ? m_menu->IndexOf(this) : -1);
    return 1;
}

int CLubeMenuItem::ScriptGetItemId(IStack& stream)
{
    stream.PushS32(m_itemId);
    return 1;
}

// Pushes one value in either case, the part's script object or nil for an unknown id.
int CLubeMenuItem::ScriptGetPartById(IStack& stream)
{
    std::uint32_t id = 0;
    stream.PopU32(id);
    if (CLubeMenuItemPart* part = m_root->FindPart(id))
        part->PushScriptObject(stream);
    else
        stream.PushNil();
    return 1;
}

int CLubeMenuItem::ScriptGetPartByIndex(IStack& stream)
{
    std::uint32_t index = 0;
    stream.PopU32(index);
    const auto& children = m_root->Children();
    // Scripts count from 1. With three children, index 3 reads children[2], while 0 and 4 both
    // give nil. The lower bound also keeps index - 1 from wrapping around on an unsigned 0.
    if (index >= 1 && index <= children.size())
        children[index - 1]->PushScriptObject(stream);
    else
        stream.PushNil();
    return 1;
}

int CLubeMenuItem::ScriptSetItemId(IStack& stream)
{
    // The id is overwritten in place with no test for an equal id on another item. Menu methods
    // that take an id use the new value from the next lookup on.
    stream.PopS32(m_itemId);
    return 0;
}

int CLubeMenuItem::ScriptGetGroup(IStack& stream)
{
    stream.PushS32(m_group);
    return 1;
}

int CLubeMenuItem::ScriptSetDebug(IStack& stream)
{
    bool debug = false;
    stream.PopBool(debug);
    // The flag is kept as 0 or 1 rather than as a bool, like m_dragTarget below.
    m_debugView = debug ? 1 : 0;
    return 0;
}

int CLubeMenuItem::ScriptSetPartDebug(IStack& stream)
{
    bool debug = false;
    stream.PopBool(debug);
    // Acts on the root's children, whereas set_debug sets the item's own flag.
    m_root->SetChildrenDebug(debug);
    return 0;
}

int CLubeMenuItem::ScriptBringPartToFront(IStack& stream)
{
    // Accepts an id or a part object through PopPartRef, unlike ScriptSendPartToBack, which reads
    // an id only.
    m_root->MoveToFront(PopPartRef(stream));
    return 0;
}

int CLubeMenuItem::ScriptSendPartToBack(IStack& stream)
{
    std::uint32_t id = 0;
    stream.PopU32(id);
    m_root->MoveToBack(m_root->FindPart(id));
    return 0;
}

int CLubeMenuItem::ScriptIsFirstItem(IStack& stream)
{
    // m_firstLast holds two bits: 1 marks the first item and 2 the last. A value of 3 answers true
    // to both is_first_item and is_last_item, as for a lone item.
    stream.PushBool((m_firstLast & 1) != 0);
    return 1;
}

int CLubeMenuItem::ScriptIsLastItem(IStack& stream)
{
    stream.PushBool((m_firstLast & 2) != 0);
    return 1;
}

int CLubeMenuItem::ScriptHideAllParts(IStack&)
{
    // Goes to the root's children, so individual flags set earlier by hide_part or show_part are
    // not restored by a later show_all_parts.
    m_root->SetChildrenVisible(false);
    return 0;
}

int CLubeMenuItem::ScriptShowAllParts(IStack&)
{
    m_root->SetChildrenVisible(true);
    return 0;
}

int CLubeMenuItem::ScriptHidePart(IStack& stream)
{
    std::int32_t id = 0;
    stream.PopS32(id);
    // The id is popped signed and looked up unsigned, so -1 is searched for as 4294967295. A part
    // that is found has its flag cleared directly, with no transition.
    if (CLubeMenuItemPart* part = m_root->FindPart(static_cast<std::uint32_t>(id)))
        part->m_visible = 0;
    return 0;
}

int CLubeMenuItem::ScriptShowPart(IStack& stream)
{
    std::int32_t id = 0;
    stream.PopS32(id);
    if (CLubeMenuItemPart* part = m_root->FindPart(static_cast<std::uint32_t>(id)))
        part->m_visible = 1;
    return 0;
}

int CLubeMenuItem::ScriptGetPartBounds(IStack& stream)
{
    const CLubeMenuItemPart* part = PopPartRef(stream);
    if (!part)
        return 0;
    // The left and top edges are the position less the origin, followed by width and height.
    // Position (100, 50), origin (20, 10) and size (40, 30) push 80, 40, 40, 30. Scale and
    // rotation do not enter into it. A missing part returns no values at all, not four zeros.
    stream.PushScalar(part->m_position.x - part->m_origin.x)
        .PushScalar(part->m_position.y - part->m_origin.y)
        .PushScalar(part->m_size.x)
        .PushScalar(part->m_size.y);
    return 4;
}

int CLubeMenuItem::ScriptSetDragTarget(IStack& stream)
{
    bool target = false;
    stream.PopBool(target);
    m_dragTarget = target ? 1 : 0;
    return 0;
}

int CLubeMenuItem::ScriptIsDragTarget(IStack& stream)
{
    stream.PushBool(m_dragTarget != 0);
    return 1;
}

int CLubeMenuItem::ScriptSendMessage(IStack& stream)
{
    CallHandler(kItemOnMessage, stream);
    // Whatever the handler call leaves on the stream becomes the script's results, so the count is
    // read after the call.
    return stream.Size();
}

int CLubeMenuItem::ScriptRefresh(IStack&)
{
    // Sets a request flag and returns; no refresh work is done inside this call.
    m_refreshRequested = 1;
    return 0;
}

int CLubeMenuItem::ScriptDump(IStack& stream)
{
    // Output goes through a second stream on the same Lua state, one call of the global print per
    // line. The Clear after a print keeps leftovers out of the next line's arguments.
    LubeCallStream out(static_cast<CLuaStack&>(stream).GetLuaState());
    out.PushCString("Item : ");
    out.CallGlobalFunction("print");
    out.Clear();
    out.PushCString("  type : ").PushCString(GetTypeName());
    out.CallGlobalFunction("print");
    out.Clear();
    out.PushCString("  origin   : ").PushScalar(m_root->m_origin.x).PushCString(",").PushScalar(m_root->m_origin.y);
    out.CallGlobalFunction("print");
    out.Clear();
    out.PushCString("  position : ").PushScalar(m_root->m_position.x).PushCString(",").PushScalar(m_root->m_position.y);
    out.CallGlobalFunction("print");
    out.Clear();
    const auto& children = m_root->Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        CLubeMenuItemPart& part = *children[i];
        // The defaults cover part types that leave the info untouched. Both names are still tested
        // for null below, since GetTypeInfo is free to overwrite either one.
        PartTypeInfo info{"NONE", nullptr};
        part.GetTypeInfo(info);
        const float left = part.m_position.x - part.m_origin.x;
        const float top = part.m_position.y - part.m_origin.y;
        out.PushCString(" ").PushCString(part.m_visible ? "v     " : "      ");
        out.PushCString(info.typeName ? info.typeName : "NONE").PushCString(info.resourceName ? info.resourceName : "");
        // The printed index is i + 1, the same number get_part_by_index accepts.
        out.PushCString("IDX:").PushU32(static_cast<std::uint32_t>(i + 1)).PushCString("ID:").PushU32(part.m_partId);
        // Prints edges, not a size: the part from the ScriptGetPartBounds example shows as 80, 40,
        // 120, 70.
        out.PushCString("RECT:").PushScalar(left).PushScalar(top).PushScalar(left + part.m_size.x).PushScalar(top + part.m_size.y);
        out.CallGlobalFunction("print");
        out.Clear();
    }
    out.PushCString("Item Flags : \n").PushCString(" v - visible\n");
    out.CallGlobalFunction("print");
    return 0;
}

}  // namespace XK
