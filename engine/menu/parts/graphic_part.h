// CLubeMIPGraphic: the part that shows one image ("create_graphic", script type
// "XK_LubeMIPGraphic", type name "graphic"): the whole image or a rectangle of it (uv), cropped
// to a fraction of the part's box, flipped, skewed in place of rotating, tinted by the part's
// colour and blended in one of four modes, optionally through a mask image and a 2D pixel
// shader. Without an image it draws its box in its colour. Data players drive it with opcodes.
// Main thread of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

#include <cstdint>

struct xkImage;

namespace XK {

class CLubeMIPGraphic final : public CLuaClass<CLubeMIPGraphic>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPGraphic>* const kLuaMethods;

    CLubeMIPGraphic() = default;
    ~CLubeMIPGraphic() override;

    void ExecuteOpcode(int opcode, IStack& stream) override;
    void GetLocalTransform(xkM23& out, const xkM23& parent) override;
    void Render(const xkM23& world, std::uint32_t alpha) override;
    void GetTypeInfo(PartTypeInfo& info) override;
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // Shows the image of a name and takes its size; false, with no image, for an empty name or
    // one that neither is loaded nor loads. The current image's name (in any case) keeps it.
    bool SetImage(const char* name);
    xkImage* GetImage() const { return m_image; }

    int ScriptSetCrop(IStack& stream);
    int ScriptGetCrop(IStack& stream);
    int ScriptIsCropping(IStack& stream);
    int ScriptSetImage(IStack& stream);
    int ScriptSetMask(IStack& stream);
    int ScriptSetPixelShader(IStack& stream);
    int ScriptSetUv(IStack& stream);
    int ScriptGetUv(IStack& stream);
    int ScriptIsUvChanging(IStack& stream);
    int ScriptSetTint(IStack& stream);
    int ScriptSetBrightness(IStack& stream);

    std::int32_t m_blendMode = 0;
    std::uint8_t m_flags = 0;  // kGraphicFlipX, kGraphicFlipY, kGraphicFolly
    std::int32_t m_pixelShader = 0;
    float m_uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_crop[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_skewX = 0.0f;
    float m_skewY = 0.0f;

private:
    xkImage* m_image = nullptr;
    xkImage* m_mask = nullptr;
};

// The part factory of the graphic kind.
CLubeMenuItemPart* xk_Lube_CreateGraphic(CLubeMenuItem& item);

}  // namespace XK
