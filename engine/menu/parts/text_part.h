// CLubeMIPText: the text part of a menu item ("create_text", script type "XK_LubeMIPText"): a
// label, a paragraph wrapped to the part's width or a scrolling window onto a long text, drawn
// with a font of the menu font registry. The text, its layout and its scrolling are the part's
// text block (text_block.h). Main thread of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/menu/parts/text_block.h"
#include "engine/script/lua_class.h"

namespace XK {

class CLubeMIPText final : public CLuaClass<CLubeMIPText>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPText>* const kLuaMethods;

    void Update() override {}
    void Render(const xkM23& world, std::uint32_t alpha) override { m_text.Render(world, alpha); }
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "text"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    LubeTextBlock& Text() { return m_text; }

    template <int (LubeTextBlock::*Method)(IStack&)>
    int OnText(IStack& stream)
    {
        return (m_text.*Method)(stream);
    }

private:
    LubeTextBlock m_text{*this};
};

// The part factory of the text kind.
CLubeMenuItemPart* xk_Lube_CreateText(CLubeMenuItem& item);

}  // namespace XK
