// CLubeMIPBar: a thick line or gauge along a list of points ("create_bar", script type
// "XK_LubeMIPBar"): a bar of a given width, textured, with start and end caps, a fill that can be
// partly drawn (a progress or health gauge) and a skew. The part keeps the parameters and the
// points in its own space and hands the points, mapped to the screen, to the 2D ribbon shape.
//
// The coordinate count says how many coordinates (two per point) are in use; it is set apart
// from the point list, so the bar never uses more points than the list holds. A bar without an
// image or with a fill width below 1 draws nothing. Main thread of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

#include <cstdint>
#include <vector>

struct xkImage;

namespace XK {

class CLubeMIPBar final : public CLuaClass<CLubeMIPBar>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPBar>* const kLuaMethods;

    CLubeMIPBar() = default;
    ~CLubeMIPBar() override;

    void Render(const xkM23& world, std::uint32_t alpha) override;
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "bar"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    int ScriptSetImage(IStack& stream);
    int ScriptSetBar(IStack& stream);
    int ScriptSetPoint(IStack& stream);
    int ScriptGetPoint(IStack& stream);
    int ScriptSetPointX(IStack& stream);
    int ScriptSetPointY(IStack& stream);
    int ScriptSetFillWidth(IStack& stream);
    int ScriptSetNumPoints(IStack& stream);
    int ScriptSetStartCap(IStack& stream);
    int ScriptSetEndCap(IStack& stream);

    std::int32_t m_blendMode = 0;
    std::uint32_t m_coordinateCount = 0;
    std::vector<xkV2> m_points;
    std::vector<xkV2> m_screenPoints;
    float m_barWidth = 0.0f;
    std::int32_t m_fillWidth = 0;
    float m_fillAmount = 0.0f;
    std::int32_t m_startCap = 0;
    std::int32_t m_endCap = 0;
    float m_skew = 0.0f;
    xkImage* m_image = nullptr;

private:
    // Reads {index, value...} and writes the chosen coordinates of that point; an index outside
    // the point list changes nothing.
    void SetPointFields(IStack& stream, bool x, bool y);
};

// The part factory of the bar kind.
CLubeMenuItemPart* xk_Lube_CreateBar(CLubeMenuItem& item);

}  // namespace XK
