// CLubeMIPPolyShape: filled, textured forms ("create_poly_shape", script type
// "XK_LubeMIPPolyShape"): a box drawn as an image quad, a triangle, or a polygon through the points
// in use drawn as one triangle strip, each with one texture coordinate per point, and optionally
// outlined in red for debugging. A form whose points or texture coordinates are not all there is
// not drawn. Main thread of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/menu/parts/poly_form.h"
#include "engine/script/lua_class.h"

#include <cstdint>
#include <vector>

struct xkImage;

namespace XK {

class CLubeMIPPolyShape final : public CLuaClass<CLubeMIPPolyShape>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPPolyShape>* const kLuaMethods;

    CLubeMIPPolyShape() = default;
    ~CLubeMIPPolyShape() override;

    void Render(const xkM23& world, std::uint32_t alpha) override;
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "poly shape 2D"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // Runs a setter of the form with this part.
    template <void (LubePolyForm::*Setter)(CLubeMenuItemPart&, IStack&)>
    int OnForm(IStack& stream)
    {
        (m_form.*Setter)(*this, stream);
        return 0;
    }

    int ScriptSetImage(IStack& stream);
    int ScriptSetUv(IStack& stream);
    int ScriptSetDebugPoly(IStack& stream);

    std::int32_t m_blendMode = 0;
    xkImage* m_image = nullptr;
    std::uint8_t m_debugOutline = 0;
    LubePolyForm m_form;
    std::vector<xkV2> m_textureCoords;
    std::vector<xkV2> m_screenPoints;

private:
    void DrawBox(const xkM23& world, const LubePolyCorners& box, std::uint32_t alpha);
    void DrawStrip(const xkM23& world, const xkV2* points, std::size_t count);
};

// The part factory of the poly shape kind.
CLubeMenuItemPart* xk_Lube_CreatePolyShape(CLubeMenuItem& item);

}  // namespace XK
