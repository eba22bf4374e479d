// CLubeMIPFrame: the part that draws a resizable framed box from images ("create_frame", script
// type "XK_LubeMIPFrame", type name "frame"): the box is cut into three columns and three rows
// whose corners keep their size (frame_grid.h), and a fill image, then a border image, are drawn
// over the same grid. Main thread of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

#include <cstdint>

struct xkImage;

namespace XK {

class CLubeMIPFrame final : public CLuaClass<CLubeMIPFrame>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPFrame>* const kLuaMethods;

    CLubeMIPFrame() = default;
    ~CLubeMIPFrame() override;

    void Render(const xkM23& world, std::uint32_t alpha) override;
    void GetTypeInfo(PartTypeInfo& info) override;
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // A new tile size, and the fractions measured on the border image, else the fill image.
    void SetTileSize(float x, float y);

    int ScriptSetBorder(IStack& stream);
    int ScriptSetFill(IStack& stream);
    int ScriptSetTileSize(IStack& stream);
    int ScriptGetTileSize(IStack& stream);
    int ScriptSetTileSizeX(IStack& stream);
    int ScriptSetTileSizeY(IStack& stream);
    int ScriptSetUv(IStack& stream);

    std::int32_t m_blendMode = 0;
    float m_tileSizeX = 0.0f;
    float m_tileSizeY = 0.0f;
    float m_columnFractions[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_rowFractions[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};

private:
    // set_border and set_fill: nil keeps the image; a name replaces it; then an optional size.
    int SetFrameImage(IStack& stream, xkImage*& image);
    // The tile size step: one number (x, x) or two (x, y); any other count reads nothing.
    void PopTileSize(IStack& stream);

    xkImage* m_border = nullptr;
    xkImage* m_fill = nullptr;
};

// The part factory of the frame kind.
CLubeMenuItemPart* xk_Lube_CreateFrame(CLubeMenuItem& item);

}  // namespace XK
