// CLubeMIPPoly: outlines drawn as single-pixel lines ("create_poly", script type
// "XK_LubeMIPPoly"): an open polyline through the points in use, a closed box or a triangle,
// either through the first points or built from the part's position, the poly width and the poly
// height. The lines take the part's colour; the alpha inherited from the parents is not applied.
// Main thread of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/menu/parts/poly_form.h"
#include "engine/script/lua_class.h"

namespace XK {

class CLubeMIPPoly final : public CLuaClass<CLubeMIPPoly>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPPoly>* const kLuaMethods;

    void Render(const xkM23& world, std::uint32_t alpha) override;
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "poly line 2D"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // Runs a setter of the form with this part.
    template <void (LubePolyForm::*Setter)(CLubeMenuItemPart&, IStack&)>
    int OnForm(IStack& stream)
    {
        (m_form.*Setter)(*this, stream);
        return 0;
    }

    LubePolyForm m_form;
};

// The part factory of the poly line kind.
CLubeMenuItemPart* xk_Lube_CreatePoly(CLubeMenuItem& item);

}  // namespace XK
