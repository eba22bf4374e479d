// The part kinds that a menu item's factory methods create, and the order in which the menu
// system registers its script types.
//
// Each part kind has one factory (null while the kind is not built: the item's factory method
// then answers nil). Each bound script type has one row in the type list, registered in list
// order into every new root host. Kinds built in libraries above this one install their factory
// and their type's registration before the first menu system starts; main thread.
#pragma once

struct lua_State;

namespace XK {

class CLubeMenuItem;
class CLubeMenuItemPart;

enum class LubePartKind : int {
    Particles,
    Animation,
    Graphic,
    Model,
    Text,
    Frame,
    Tile,
    Data,
    Audio,
    PositionReporter,
    MenuPane,
    Bar,
    Poly,
    PolyShape,
    LineEdit,
    LubeAnimationPlayer,
    CustomContainer,
    Count
};

// A new part of the kind for the item (not yet in any tree), or null.
using LubePartFactory = CLubeMenuItemPart* (*)(CLubeMenuItem& item);

// The factory of a kind (null while the kind does not exist).
LubePartFactory xk_Lube_PartFactory(LubePartKind kind);
// Replaces the factory of a kind (a kind made outside this library, or a test's stand-in);
// before any menu system starts.
void xk_Lube_SetPartFactory(LubePartKind kind, LubePartFactory factory);
// Creates a part of the kind; null when the kind does not exist.
CLubeMenuItemPart* xk_Lube_CreatePart(LubePartKind kind, CLubeMenuItem& item);

struct LubeScriptType {
    const char* typeName;
    void (*registerType)(lua_State* L);  // null while the class is not built
};

// The bound classes in registration order, closed by a row with a null name.
const LubeScriptType* xk_Lube_ScriptTypes();
// Gives a type of the list its registration (a kind built outside this library); false for a
// name not in the list. Before any menu system starts.
bool xk_Lube_SetScriptType(const char* typeName, void (*registerType)(lua_State* L));
// Registers every built type of the list in a new root host, in list order, then builds the
// opcode indexes of the kinds that dispatch opcodes.
void xk_Lube_RegisterScriptTypes(lua_State* L);

}  // namespace XK
