// ILubeContent: what a custom container shows in a menu item; ILubeContentEventHandler: where a
// content sends the events it raises.
//
// Other subsystems put their own drawing and interaction into a menu by binding a script class
// that also derives from ILubeContent; a script hands an object of it to a container's
// set_content. The container keeps a bare pointer and never owns the content. Both sides detach
// themselves: a container gives its content a null handler when it lets go of it (replacement or
// destruction), and a content destroyed while containers show it leaves every one of them empty.
// Main thread of the menu system that shows the content.
#pragma once

#include "engine/maths/types.h"

#include <cstdint>
#include <vector>

class IStack;

namespace XK {

class CLubeMIPCustomContainer;
class ILubeInput;

class ILubeContentEventHandler {
public:
    // Queues an event the content raised; it reaches the item's "on_event" handler at the end of
    // the frame's update. The name is copied.
    virtual void OnContentEvent(const char* eventName) = 0;

protected:
    ~ILubeContentEventHandler() = default;
};

class ILubeContent {
public:
    ILubeContent() = default;
    ILubeContent(const ILubeContent&) = delete;
    ILubeContent& operator=(const ILubeContent&) = delete;

    // Pushes the content's own script object.
    virtual void PushToScript(IStack& stream) = 0;
    virtual void Update() = 0;
    // Draws into the container's rectangle (0, 0)-(width, height) under the world transform.
    virtual void Render(const xkM23& world, float width, float height, std::uint32_t alpha) = 0;
    // Whether the content took the input; input may be null.
    virtual bool HandleInput(ILubeInput* input) = 0;
    // Point as the container's parent gives it; input may be null.
    virtual bool HitTest(float x, float y, ILubeInput* input) = 0;
    // The handler for the content's events from now on; null when the container lets go.
    virtual void SetEventHandler(ILubeContentEventHandler* handler) = 0;

protected:
    // Leaves every container that shows the content without content.
    virtual ~ILubeContent();

private:
    friend class CLubeMIPCustomContainer;

    std::vector<CLubeMIPCustomContainer*> m_containers;
};

}  // namespace XK
