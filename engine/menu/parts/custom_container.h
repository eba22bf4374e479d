// CLubeMIPCustomContainer: the part that lends its place in a menu item to a content made outside
// the menu system ("create_custom_container", script type "XK_LubeMIPCustomContainer").
//
// The container keeps the placement, size and visibility of a part and hands its update, drawing,
// input and pointer tests to the attached content (lube_content.h); without content every slot is
// inert. Events the content raises are queued (copied) and sent to the item's "on_event" handler
// with the container's part id in the post-update, in the order raised. At most
// kMaxQueuedEvents wait: an item without an "on_event" handler never takes them, so later ones
// are dropped. Main thread of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/menu/parts/lube_content.h"
#include "engine/script/lua_class.h"

#include <cstddef>
#include <string>
#include <vector>

namespace XK {

class CLubeMIPCustomContainer final : public CLuaClass<CLubeMIPCustomContainer>,
                                      public CLubeMenuItemPart,
                                      public ILubeContentEventHandler {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPCustomContainer>* const kLuaMethods;
    static constexpr std::size_t kMaxQueuedEvents = 256;

    CLubeMIPCustomContainer() = default;
    // Lets go of the content.
    ~CLubeMIPCustomContainer() override;

    void Update() override;
    void Render(const xkM23& world, std::uint32_t alpha) override;
    bool HandleInput(ILubeInput* input) override;
    bool HitTest(float x, float y, ILubeInput* input) override;
    void PostUpdate(CLubeMenuItem* item) override;
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "custom container"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    void OnContentEvent(const char* eventName) override;

    // Attaches a content (null: none); the previous one is given a null handler.
    void SetContent(ILubeContent* content);
    ILubeContent* GetContent() const { return m_content; }
    const std::vector<std::string>& QueuedEvents() const { return m_queuedEvents; }

    int ScriptSetCentred(IStack& stream);
    int ScriptSetContent(IStack& stream);
    int ScriptGetContent(IStack& stream);

private:
    friend class ILubeContent;

    ILubeContent* m_content = nullptr;
    std::vector<std::string> m_queuedEvents;
};

// The part factory of the custom container kind.
CLubeMenuItemPart* xk_Lube_CreateCustomContainer(CLubeMenuItem& item);

}  // namespace XK
