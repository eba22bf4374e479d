// CLubeMIPTile: the part that fills its box with whole repeats of a rectangle of an image, the
// tile, optionally after the whole image drawn once at one end of the strip ("create_tile",
// script type "XK_LubeMIPTile", type name "tile ??"). The geometry is tile_grid.h's. Main thread
// of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

#include <cstdint>

struct xkImage;

namespace XK {

class CLubeMIPTile final : public CLuaClass<CLubeMIPTile>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPTile>* const kLuaMethods;

    CLubeMIPTile() = default;
    ~CLubeMIPTile() override;

    void Render(const xkM23& world, std::uint32_t alpha) override;
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "tile ??"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // Shows the image of a name (up to its first '.') and takes its size; a name that does not
    // load leaves no image and the size as it was.
    void SetImage(const char* name);
    xkImage* GetImage() const { return m_image; }

    int ScriptSetImage(IStack& stream);
    int ScriptSetTileUv(IStack& stream);
    int ScriptSetTileAlignment(IStack& stream);

    std::int32_t m_blendMode = 0;
    std::uint8_t m_flags = 0;  // kTileFlipX, kTileFlipY
    std::int32_t m_tileAlignment = 0;
    float m_tileUv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Twice the tile rows and columns of the last drawing.
    std::int32_t m_gridRows = 0;
    std::int32_t m_gridColumns = 0;

private:
    xkImage* m_image = nullptr;
};

// The part factory of the tile kind.
CLubeMenuItemPart* xk_Lube_CreateTile(CLubeMenuItem& item);

}  // namespace XK
