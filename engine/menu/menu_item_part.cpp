// The part base: placement, colour, the child tree and its recursive operations.
#include "engine/menu/menu_item_part.h"

#include "engine/maths/matrix23.h"
#include "engine/menu/lube_settings.h"
#include "engine/foundation/time/clock.h"
#include "engine/script/stack.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace XK {

namespace {

// Each part places, colours and draws itself through a tree walked from its root. UpdateTree
// advances the running transitions and repacks the colour, and RenderTree then combines each local
// transform with the parent's and multiplies alpha down the branches. Input walks the same child
// lists, whose order is also the drawing order: the last child is on top. Setters write the
// placement and colour floats directly or by transition, while drawing and inherited alpha read
// the packed colour, so a change to the colour floats shows only after PackColour.
std::atomic<std::uint32_t> g_nextPartId{kFirstPartId};

constexpr float kDegreesToRadians = 0.017453292f;

std::uint32_t ClampChannel(float value)
{
    // The clamp comes before the cast because converting an out-of-range float to an unsigned
    // integer is undefined. Fractions are cut, not rounded: 254.9 gives 254.
    return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 255.0f));
}

}  // namespace

std::uint32_t xk_Lube_PeekNextPartId()
{
    return g_nextPartId.load();
}

// fetch_add returns the value before the increment, so the first part gets 100 and parts made on
// two threads cannot draw the same id.
CLubeMenuItemPart::CLubeMenuItemPart() : m_partId(g_nextPartId.fetch_add(1)) {}

CLubeMenuItemPart::~CLubeMenuItemPart()
{
    // Deleting a child runs this destructor for its own children in turn. A part must therefore
    // sit in one child list only, or it would be deleted twice.
    for (CLubeMenuItemPart* child : m_children)
        delete child;
    m_children.clear();
    Clear();
}

void CLubeMenuItemPart::ExecuteOpcode(int, IStack&) {}

void CLubeMenuItemPart::GetLocalTransform(xkM23& out, const xkM23& parent)
{
    // With row vectors the left matrix applies first, so a point goes through the part's own
    // placement and then the parent's. Given the parent's world transform, the result is this
    // part's world transform.
    xk_M23_Mul(&out, LocalTransform(), parent);
}

// Returning false skips only the part's own Render; RenderTree still goes on to the children.
bool CLubeMenuItemPart::ShouldRender(const xkM23&)
{
    return true;
}

void CLubeMenuItemPart::Update() {}

void CLubeMenuItemPart::Render(const xkM23&, std::uint32_t) {}

bool CLubeMenuItemPart::HandleInput(ILubeInput*)
{
    return false;
}

bool CLubeMenuItemPart::HitTest(float, float, ILubeInput*)
{
    return false;
}

void CLubeMenuItemPart::PostUpdate(CLubeMenuItem*) {}

const char* CLubeMenuItemPart::GetText()
{
    for (CLubeMenuItemPart* child : m_children) {
        // Children without an override search their own children, so this is a depth-first search.
        // An empty string is not null and ends it.
        if (const char* text = child->GetText())
            return text;
    }
    return nullptr;
}

void CLubeMenuItemPart::GetTypeInfo(PartTypeInfo& info)
{
    info.typeName = "ROOT";
}

void CLubeMenuItemPart::PushScriptObject(IStack& stream)
{
    stream.PushNil();
}

xkM23 CLubeMenuItemPart::LocalTransform() const
{
    const float radians = m_rotation * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    xkM23 m;
    m.m00 = m_scale.x * c;
    m.m01 = m_scale.x * s;
    m.m10 = -m_scale.y * s;
    m.m11 = m_scale.y * c;
    // The translation is chosen so that the origin lands exactly on the position. With rotation
    // 90, scale (2, 1), origin (5, 0) and position (100, 50), the matrix rows are about (0, 2) and
    // (-1, 0), the translation is (100, 40), and the point (5, 0) maps to (100, 50).
    m.tx = m_position.x - (m_origin.x * m.m00 + m_origin.y * m.m10);
    m.ty = m_position.y - (m_origin.x * m.m01 + m_origin.y * m.m11);
    return m;
}

bool CLubeMenuItemPart::ToLocalPoint(float x, float y, float& outX, float& outY) const
{
    xkM23 inverse;
    if (xk_M23_Invert(&inverse, LocalTransform()))
        return false;
    xkV2 point{x, y};
    xk_M23_TransformPointInPlace(&point, inverse);
    outX = point.x;
    outY = point.y;
    return true;
}

void CLubeMenuItemPart::RenderTree(const xkM23& parent, std::uint32_t alpha, bool skipSelf)
{
    // An invisible part hides its whole subtree, whatever the children's own flags say.
    if (!m_visible)
        return;
    xkM23 world;
    GetLocalTransform(world, parent);
    // Render receives the inherited alpha without the part's own. skipSelf covers this part alone,
    // since the children are called with false.
    if (!skipSelf && ShouldRender(world))
        Render(world, alpha);
    if (m_children.empty())
        return;
    // Two half-transparent levels of 128 give the next level 64. A product that rounds to 0, such
    // as 10 by 10, ends the branch, as nothing below it could show.
    const std::uint32_t childAlpha = xk_Lube_Mul255(alpha, AlphaByte());
    if (childAlpha == 0)
        return;
    // A child's render may not change this list, but index anyway: cheap and safe.
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->RenderTree(world, childAlpha, false);
}

void CLubeMenuItemPart::UpdateTree()
{
    // A negative frame time is raised to 0, because the cast to unsigned would turn it into an
    // enormous step. Colours are repacked before Update so that it sees the current bytes.
    if (AdvanceAll(static_cast<std::uint32_t>(std::max(xk_Time_FrameMs(), 0))))
        PackColour();
    Update();
    // Visibility is not tested, so hidden parts keep advancing. Indexing rereads the size on each
    // pass, so a list that grows during a child's update leaves no stale iterator.
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->UpdateTree();
}

bool CLubeMenuItemPart::HitTestTree(float x, float y, ILubeInput* input)
{
    // Counting down visits the children in the reverse of drawing order. The test decrements after
    // comparing, which keeps the unsigned index from wrapping on an empty list.
    for (std::size_t i = m_children.size(); i-- > 0;) {
        CLubeMenuItemPart* child = m_children[i];
        float localX = 0.0f;
        float localY = 0.0f;
        // Descendants are asked before the child itself because they are drawn over it. They need
        // the point in the child's space, while HitTest takes it in the parent's.
        if (child->ToLocalPoint(x, y, localX, localY) && child->HitTestTree(localX, localY, input))
            return true;
        if (child->HitTest(x, y, input))
            return true;
    }
    return false;
}

bool CLubeMenuItemPart::HandleInputTree(ILubeInput* input)
{
    // Input is offered in list order, the opposite of HitTestTree, and descendants come before
    // their parent. The first true ends the walk; this part's own HandleInput is not called.
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        CLubeMenuItemPart* child = m_children[i];
        if (child->HandleInputTree(input) || child->HandleInput(input))
            return true;
    }
    return false;
}

void CLubeMenuItemPart::PostUpdateTree(CLubeMenuItem* item)
{
    PostUpdate(item);
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->PostUpdateTree(item);
}

CLubeMenuItemPart* CLubeMenuItemPart::FindPart(std::uint32_t id)
{
    // The search is depth-first and leaves out this part itself. Scripts can overwrite ids, so
    // when two parts share one, the first found wins.
    for (CLubeMenuItemPart* child : m_children) {
        if (child->m_partId == id)
            return child;
        if (CLubeMenuItemPart* found = child->FindPart(id))
            return found;
    }
    return nullptr;
}

bool CLubeMenuItemPart::RemovePart(CLubeMenuItemPart* part)
{
    // On success the caller takes over ownership and must delete the part or add it to a list
    // again.
    const auto at = std::find(m_children.begin(), m_children.end(), part);
    if (at != m_children.end()) {
        m_children.erase(at);
        return true;
    }
    for (CLubeMenuItemPart* child : m_children) {
        if (child->RemovePart(part))
            return true;
    }
    return false;
}

void CLubeMenuItemPart::AddChild(CLubeMenuItemPart* part)
{
    // Dropping null here keeps it out of the lists, which the tree walks dereference without a
    // check.
    if (part)
        m_children.push_back(part);
}

void CLubeMenuItemPart::MoveToFront(CLubeMenuItemPart* part)
{
    // RemovePart searches the whole subtree, so a deeper descendant becomes a direct child here. A
    // part outside the subtree is not found and stays where it is. From A, B, C, moving A gives B,
    // C, A.
    if (part && part != this && RemovePart(part))
        m_children.push_back(part);
}

void CLubeMenuItemPart::MoveToBack(CLubeMenuItemPart* part)
{
    // The first place is drawn first, beneath its siblings, and is reached last by HitTestTree.
    if (part && part != this && RemovePart(part))
        m_children.insert(m_children.begin(), part);
}

std::vector<CLubeMenuItemPart*> CLubeMenuItemPart::DetachChildren()
{
    std::vector<CLubeMenuItemPart*> kept;
    std::vector<CLubeMenuItemPart*> detached;
    // Both lists keep the children's relative order, so the drawing order of the persistent ones
    // is unchanged. The caller owns the detached parts.
    for (CLubeMenuItemPart* child : m_children)
        (child->m_persistent ? kept : detached).push_back(child);
    m_children = std::move(kept);
    return detached;
}

void CLubeMenuItemPart::DeleteChildren()
{
    for (CLubeMenuItemPart* child : DetachChildren())
        delete child;
}

void CLubeMenuItemPart::SetChildrenVisible(bool visible)
{
    for (CLubeMenuItemPart* child : m_children) {
        // Only direct children are changed, which is enough to hide deeper ones, as RenderTree
        // stops at an invisible child.
        if (!child->m_persistent)
            child->m_visible = visible ? 1 : 0;
    }
}

void CLubeMenuItemPart::SetChildrenDebug(bool debug)
{
    for (CLubeMenuItemPart* child : m_children)
        child->m_debug = debug ? 1 : 0;
}

void CLubeMenuItemPart::ApplyScreenAnchor()
{
    // The placement is saved once, on the first call. Later calls work from the saved origin, so
    // repeating them after a window change does not add up the shifts.
    if (!m_defaultsStored) {
        m_defaultOrigin = m_origin;
        m_defaultPosition = m_position;
        m_defaultsStored = 1;
    }
    if (m_screenAnchor == kScreenAnchorNone)
        return;
    const CLubeSettings* settings = xk_LubeSettings_Get();
    if (!settings || settings->width <= 0.0f || settings->height <= 0.0f || settings->realWidth <= 0.0f ||
        settings->realHeight <= 0.0f)
        return;
    // The canvas is scaled whole into the window and centred: the room a window of another shape
    // leaves beside it, in canvas units, is split evenly between the two sides.
    const float canvasAspect = settings->width / settings->height;
    const float windowAspect = settings->realWidth / settings->realHeight;
    float across = 0.0f;
    float down = 0.0f;
    // A 1280 by 720 canvas in a 1024 by 768 window needs 1280 / 1.3333 = 960 units of height,
    // which leaves 120 above and 120 below. The 0.1 percent margin ignores rounding differences
    // between equal shapes.
    if (windowAspect < canvasAspect * 0.999f)
        down = 0.5f * (settings->width / windowAspect - settings->height);
    else if (windowAspect > canvasAspect * 1.001f)
        across = 0.5f * (settings->height * windowAspect - settings->width);
    const auto toward = [this](std::int32_t low, std::int32_t high, float room) {
        // If both opposite edges are set, the high one, right or bottom, wins.
        return (m_screenAnchor & high) ? room : (m_screenAnchor & low) ? -room : 0.0f;
    };
    // A transition still running on the origin would overwrite the anchored value on the next
    // update.
    StopTransition(&m_origin.x);
    StopTransition(&m_origin.y);
    // A part is drawn at its position less its origin.
    m_origin.x = m_defaultOrigin.x - toward(kScreenAnchorLeft, kScreenAnchorRight, across);
    m_origin.y = m_defaultOrigin.y - toward(kScreenAnchorTop, kScreenAnchorBottom, down);
}

void CLubeMenuItemPart::PackColour()
{
    // The layout is alpha, red, green, blue from the top byte down: red 255, green 128, blue 0 and
    // alpha 64 pack to 0x40FF8000.
    m_packedColour = ClampChannel(m_colour[3]) << 24 | ClampChannel(m_colour[0]) << 16 |
                     ClampChannel(m_colour[1]) << 8 | ClampChannel(m_colour[2]);
}

void CLubeMenuItemPart::SetPosition(float x, float y, std::int32_t kind, std::int32_t duration)
{
    SetOrTransition(duration, &m_position.x, x, kind);
    SetOrTransition(duration, &m_position.y, y, kind);
}

void CLubeMenuItemPart::SetOrigin(float x, float y, std::int32_t kind, std::int32_t duration)
{
    SetOrTransition(duration, &m_origin.x, x, kind);
    SetOrTransition(duration, &m_origin.y, y, kind);
}

void CLubeMenuItemPart::SetSize(float width, float height, std::int32_t kind, std::int32_t duration)
{
    // LocalTransform does not read the size, so resizing a part neither scales nor moves its
    // children.
    SetOrTransition(duration, &m_size.x, width, kind);
    SetOrTransition(duration, &m_size.y, height, kind);
}

void CLubeMenuItemPart::SetScale(float x, float y, std::int32_t kind, std::int32_t duration)
{
    SetOrTransition(duration, &m_scale.x, x, kind);
    SetOrTransition(duration, &m_scale.y, y, kind);
}

void CLubeMenuItemPart::SetAlpha(float alpha, std::int32_t kind, std::int32_t duration)
{
    // Only a true result repacks here; otherwise UpdateTree repacks as the transition advances.
    if (SetOrTransition(duration, &m_colour[3], alpha, kind))
        PackColour();
}

void CLubeMenuItemPart::SetColour(float red, float green, float blue, std::int32_t kind, std::int32_t duration)
{
    SetOrTransition(duration, &m_colour[0], red, kind);
    SetOrTransition(duration, &m_colour[1], green, kind);
    SetOrTransition(duration, &m_colour[2], blue, kind);
    PackColour();
}

void CLubeMenuItemPart::SetRotation(float degrees, int direction, std::int32_t kind, std::int32_t duration)
{
    const float current = m_rotation;
    // The target angle is taken as its equivalents below and above the current one. From 350 to 10
    // these are 10 and 370, and 370 wins as only 20 away. A tie goes down: from 0, 180 becomes
    // -180. The stored angle may thus leave 0 to 360, which sine and cosine accept.
    const float below = degrees < current ? degrees : degrees - 360.0f;
    const float above = degrees < current ? degrees + 360.0f : degrees;
    float chosen = above;
    if (direction < 0 || (direction == 0 && std::fabs(current - below) <= std::fabs(above - current)))
        chosen = below;
    SetOrTransition(duration, &m_rotation, chosen, kind);
}

void CLubeMenuItemPart::PlaceAt(float x, float y)
{
    StopTransition(&m_position.x);
    StopTransition(&m_position.y);
    m_position = {x, y};
}

bool CLubeMenuItemPart::IsTransitionRunning(const float* target) const
{
    return FindTransition(target) != nullptr;
}

float CLubeMenuItemPart::TransitionRate(const float* target) const
{
    const TransitionRecord* record = FindTransition(target);
    // The factor turns a rate per millisecond into one per second, matching the division in
    // SetVelocityAxis.
    return record ? record->rate * 1000.0f : 0.0f;
}

bool CLubeMenuItemPart::IsMoving() const
{
    return IsTransitionRunning(&m_position.x) || IsTransitionRunning(&m_position.y);
}

bool CLubeMenuItemPart::IsSizing() const
{
    return IsTransitionRunning(&m_size.x) || IsTransitionRunning(&m_size.y);
}

}  // namespace XK
