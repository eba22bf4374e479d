/*
 * Keeps a two-way link between a container and its content: the container points at the content,
 * and the content lists the containers that show it. SetContent changes both sides together, and
 * the destructor of either side undoes the link. Events travel the other way: OnContentEvent
 * copies them into a queue, and PostUpdate empties it into the menu item.
 */
#include "engine/menu/parts/custom_container.h"

#include "engine/menu/menu_item.h"

#include <algorithm>

namespace XK {

CLubeMenuItemPart* xk_Lube_CreateCustomContainer(CLubeMenuItem&) { return new CLubeMIPCustomContainer; }

ILubeContent::~ILubeContent()
{
    // The pointer is cleared directly because SetContent would erase from the list this loop is
    // walking.
    for (CLubeMIPCustomContainer* container : m_containers)
        container->m_content = nullptr;
}

CLubeMIPCustomContainer::~CLubeMIPCustomContainer() { SetContent(nullptr); }

void CLubeMIPCustomContainer::SetContent(ILubeContent* content)
{
    // Attaching the same content again must stop here, or its handler would be dropped for
    // nothing.
    if (content == m_content)
        return;
    if (ILubeContent* old = m_content) {
        m_content = nullptr;
        std::erase(old->m_containers, this);
        old->SetEventHandler(nullptr);
    }
    m_content = content;
    if (content)
        content->m_containers.push_back(this);
}

void CLubeMIPCustomContainer::OnContentEvent(const char* eventName)
{
    if (eventName && m_queuedEvents.size() < kMaxQueuedEvents)
        m_queuedEvents.emplace_back(eventName);
}

void CLubeMIPCustomContainer::Update()
{
    if (m_content)
        m_content->Update();
}

void CLubeMIPCustomContainer::Render(const xkM23& world, std::uint32_t alpha)
{
    if (m_content)
        m_content->Render(world, m_size.x, m_size.y, alpha);
}

bool CLubeMIPCustomContainer::HandleInput(ILubeInput* input) { return m_content && m_content->HandleInput(input); }

bool CLubeMIPCustomContainer::HitTest(float x, float y, ILubeInput* input)
{
    return m_content && m_content->HitTest(x, y, input);
}

void CLubeMIPCustomContainer::PostUpdate(CLubeMenuItem* item)
{
    if (!m_content || !item)
        return;
    // Set again in each post-update, since another container that lets go of the same content sets
    // its handler to null.
    m_content->SetEventHandler(this);
    // The handler may raise new events or drop this part: take the queue and the id first.
    const std::vector<std::string> events = std::move(m_queuedEvents);
    // A moved-from vector has no guaranteed contents. Clearing it here, before the handlers run,
    // lets events they raise wait for the next post-update.
    m_queuedEvents.clear();
    const std::uint32_t partId = m_partId;
    for (const std::string& name : events)
        item->SendPartEvent(partId, name.c_str());
}

}  // namespace XK
