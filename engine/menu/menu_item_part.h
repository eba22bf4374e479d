// CLubeMenuItemPart: the base of every menu item part.
//
// A part holds its 2D placement (origin, position, scale, size, rotation), its colour and alpha,
// its visibility, a process-wide id and an ordered list of child parts that it owns, and drives
// all of these floats through its CTransitionManager. Each menu item owns one bare part as the
// root of its tree; every concrete part kind derives from CLuaClass<Kind> first and from this
// base second, and takes the catalogue methods below that it offers into its own script method
// table (a member of this base converts to a member of the kind).
//
// Transforms use row vectors: a point of the part lands at ((p - origin) scaled, then rotated)
// + position, then the parent's transform applies. Part ids come from one atomic counter that
// starts at 100, so parts may be made on any thread; a tree itself belongs to the thread that
// runs its menu system.
#pragma once

#include "engine/maths/types.h"
#include "engine/menu/transition_manager.h"

#include <cstdint>
#include <vector>

class IStack;

namespace XK {

class CLubeMenuItem;
class ILubeInput;

// What GetTypeInfo reports; callers pre-fill {"NONE", null}.
struct PartTypeInfo {
    const char* typeName;
    const char* resourceName;
};

// Values of the script table "screen_anchor": the window edges a part keeps to, added together
// for a corner (top + right). A window taller than the canvas moves top and bottom parts to its
// edges, a wider one left and right parts.
enum ScreenAnchor : std::int32_t {
    kScreenAnchorNone = 0,
    kScreenAnchorTop = 1,
    kScreenAnchorBottom = 2,
    kScreenAnchorLeft = 4,
    kScreenAnchorRight = 8,
};

// The 8-bit product x * y / 255, rounded, of two 0..255 values.
inline std::uint32_t xk_Lube_Mul255(std::uint32_t x, std::uint32_t y)
{
    const std::uint32_t t = x * y;
    return ((t + (t >> 8) + 128) >> 8) & 0xFF;
}

// A part's packed colour as drawn under an inherited alpha (0..255): its alpha byte A becomes
// (A x inherited) >> 8.
inline std::uint32_t xk_Lube_DrawColour(std::uint32_t packed, std::uint32_t inheritedAlpha)
{
    return (packed & 0x00FFFFFF) | ((((packed >> 24) * inheritedAlpha) >> 8) & 0xFF) << 24;
}

// The first id the process-wide part counter hands out.
inline constexpr std::uint32_t kFirstPartId = 100;

class CLubeMenuItemPart : public CTransitionManager {
public:
    CLubeMenuItemPart();
    // Destroys every child, persistent or not, then the transition records.
    virtual ~CLubeMenuItemPart();
    CLubeMenuItemPart(const CLubeMenuItemPart&) = delete;
    CLubeMenuItemPart& operator=(const CLubeMenuItemPart&) = delete;

    // Runs the script method that the kind's opcode index gives for the opcode; nothing here.
    virtual void ExecuteOpcode(int opcode, IStack& stream);
    // out = local transform x parent.
    virtual void GetLocalTransform(xkM23& out, const xkM23& parent);
    virtual bool ShouldRender(const xkM23& world);
    // Per-frame work after the transitions advanced.
    virtual void Update();
    // Draws the part with its world transform and the alpha inherited from its parent.
    virtual void Render(const xkM23& world, std::uint32_t alpha);
    virtual bool HandleInput(ILubeInput* input);
    // Point in the parent's space.
    virtual bool HitTest(float x, float y, ILubeInput* input);
    // Sends the part's queued events to the item's "on_event" handler.
    virtual void PostUpdate(CLubeMenuItem* item);
    // The first non-null text of the children.
    virtual const char* GetText();
    virtual void GetTypeInfo(PartTypeInfo& info);
    // Pushes the part's script object (nil for a part that scripts cannot hold, as the bare
    // root part) and marks it handed to scripts.
    virtual void PushScriptObject(IStack& stream);

    // Tree operations.
    void RenderTree(const xkM23& parent, std::uint32_t alpha, bool skipSelf);
    void UpdateTree();
    // Point in this part's space; the topmost (last-drawn) child first. Visibility is not consulted.
    bool HitTestTree(float x, float y, ILubeInput* input);
    bool HandleInputTree(ILubeInput* input);
    void PostUpdateTree(CLubeMenuItem* item);
    CLubeMenuItemPart* FindPart(std::uint32_t id);
    // Takes the part out of whichever child list of the tree holds it; it is not destroyed.
    bool RemovePart(CLubeMenuItemPart* part);
    void AddChild(CLubeMenuItemPart* part);
    void MoveToFront(CLubeMenuItemPart* part);
    void MoveToBack(CLubeMenuItemPart* part);
    // Takes the direct children that are not persistent out of the tree and hands them over.
    std::vector<CLubeMenuItemPart*> DetachChildren();
    // Destroys the direct children that are not persistent.
    void DeleteChildren();
    void SetChildrenVisible(bool visible);
    void SetChildrenDebug(bool debug);
    // Point in the parent's space to this part's space; false (out untouched) when the local
    // transform has no inverse (a zero scale): such a part is hit by nothing.
    bool ToLocalPoint(float x, float y, float& outX, float& outY) const;
    void ApplyScreenAnchor();
    void PackColour();
    // The local transform alone.
    xkM23 LocalTransform() const;

    // Native setters: values, then a transition kind and a duration in milliseconds.
    void SetPosition(float x, float y, std::int32_t kind = 0, std::int32_t duration = 0);
    void SetOrigin(float x, float y, std::int32_t kind = 0, std::int32_t duration = 0);
    void SetSize(float width, float height, std::int32_t kind = 0, std::int32_t duration = 0);
    void SetScale(float x, float y, std::int32_t kind = 0, std::int32_t duration = 0);
    void SetAlpha(float alpha, std::int32_t kind = 0, std::int32_t duration = 0);
    void SetColour(float red, float green, float blue, std::int32_t kind = 0, std::int32_t duration = 0);
    // Goes the shorter way round for direction 0; -1 down, +1 up.
    void SetRotation(float degrees, int direction, std::int32_t kind = 0, std::int32_t duration = 0);
    // Stops the running transitions of both position floats and places the part at once.
    void PlaceAt(float x, float y);
    bool IsMoving() const;
    bool IsSizing() const;
    bool IsTransitionRunning(const float* target) const;
    // rate x 1000 of the transition on the float, 0 without one.
    float TransitionRate(const float* target) const;

    // Catalogue of script methods shared by every part kind.
    int ScriptGetPartId(IStack& stream);
    int ScriptSetPartId(IStack& stream);
    int ScriptSetOrigin(IStack& stream);
    int ScriptSetOriginX(IStack& stream);
    int ScriptSetOriginY(IStack& stream);
    int ScriptSetNormalisedOrigin(IStack& stream);
    int ScriptGetOrigin(IStack& stream);
    int ScriptSetPosition(IStack& stream);
    int ScriptSetPositionX(IStack& stream);
    int ScriptSetPositionY(IStack& stream);
    int ScriptGetPosition(IStack& stream);
    int ScriptMove(IStack& stream);
    int ScriptMoveX(IStack& stream);
    int ScriptMoveY(IStack& stream);
    int ScriptSetVelocity(IStack& stream);
    int ScriptGetVelocity(IStack& stream);
    int ScriptIsMoving(IStack& stream);
    int ScriptSetSize(IStack& stream);
    int ScriptSetWidth(IStack& stream);
    int ScriptSetHeight(IStack& stream);
    int ScriptGetSize(IStack& stream);
    int ScriptIsSizing(IStack& stream);
    int ScriptSetScale(IStack& stream);
    int ScriptSetScaleX(IStack& stream);
    int ScriptSetScaleY(IStack& stream);
    int ScriptGetScale(IStack& stream);
    int ScriptSetColour(IStack& stream);
    int ScriptSetRed(IStack& stream);
    int ScriptSetGreen(IStack& stream);
    int ScriptSetBlue(IStack& stream);
    int ScriptSetAlpha(IStack& stream);
    int ScriptGetColour(IStack& stream);
    // One byte of the packed colour each.
    int ScriptGetRed(IStack& stream);
    int ScriptGetGreen(IStack& stream);
    int ScriptGetBlue(IStack& stream);
    int ScriptGetAlpha(IStack& stream);
    int ScriptIsColourChanging(IStack& stream);
    int ScriptIsAlphaChanging(IStack& stream);
    int ScriptSetRotation(IStack& stream);
    int ScriptRotate(IStack& stream);
    int ScriptGetRotation(IStack& stream);
    int ScriptIsRotating(IStack& stream);
    int ScriptSetRotVelocity(IStack& stream);
    int ScriptGetRotVelocity(IStack& stream);
    int ScriptSetVisible(IStack& stream);
    int ScriptIsVisible(IStack& stream);
    int ScriptShow(IStack& stream);
    int ScriptHide(IStack& stream);
    int ScriptSetDebug(IStack& stream);

    // A script method that hands a field of the kind (Kind derives from this base) to
    // action(part, field, stream) and answers its result: the rows that several kinds share for
    // a field they all have are made of it.
    template <class Kind, auto Field, auto Action>
    int ScriptOnField(IStack& stream)
    {
        return Action(*this, static_cast<Kind&>(*this).*Field, stream);
    }

    const std::vector<CLubeMenuItemPart*>& Children() const { return m_children; }
    std::uint32_t AlphaByte() const { return m_packedColour >> 24; }

    xkV2 m_scale{1.0f, 1.0f};
    xkV2 m_origin{0.0f, 0.0f};
    xkV2 m_position{0.0f, 0.0f};
    xkV2 m_defaultPosition{0.0f, 0.0f};
    xkV2 m_defaultOrigin{0.0f, 0.0f};
    xkV2 m_size{10.0f, 10.0f};
    float m_rotation = 0.0f;
    std::uint8_t m_visible = 1;
    std::uint32_t m_packedColour = 0xFFFFFFFF;
    float m_colour[4] = {255.0f, 255.0f, 255.0f, 255.0f};  // red, green, blue, alpha
    std::uint8_t m_debug = 0;
    std::uint8_t m_persistent = 0;
    std::uint8_t m_defaultsStored = 0;
    std::int32_t m_screenAnchor = kScreenAnchorNone;
    std::uint32_t m_partId;

private:
    int ScriptSetAxis(IStack& stream, float* target);
    int ScriptMoveAxis(IStack& stream, float* target);
    void SetVelocityAxis(float* target, float perSecond, std::int32_t duration);

    std::vector<CLubeMenuItemPart*> m_children;
};

// The next id of the process-wide part counter (tests and diagnostics; does not take one).
std::uint32_t xk_Lube_PeekNextPartId();

}  // namespace XK
