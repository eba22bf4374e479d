// CLubeMIPModel: a 3D model in a menu ("create_model", script type "XK_LubeMIPModel"). The part
// loads a scene lump from a scene file, turns it by three angles or spins it about an axis, tints
// every lump of it with the part's colour, plays keyframe (RBA) animations on it, and queues it on
// the 2D draw list either fitted into the part's screen rectangle (orthographic) or standing at a
// world position seen from a camera position (perspective). It owns a directional light that a
// script adds to or takes out of the world "DefaultWorld".
//
// Every spinning model part advances one shared spin angle. The part owns its animation instances:
// they leave the global instance list, and their animations are freed, before the model's lumps
// are deleted, so no instance of the part ever poses a dead lump. Main thread of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

#include <cstdint>
#include <vector>

struct xkRBAAnim;
struct xkRBAInstance;

namespace XK {

class FloatColour;
class Lump;

// One load_rba: the loaded animation (null when the file did not load) and its instance.
struct LubeModelAnimation {
    xkRBAAnim* animation = nullptr;
    xkRBAInstance* instance = nullptr;
    std::uint8_t looped = 0;
    std::uint8_t advance = 0;
    float time = 0.0f;
};

class CLubeMIPModel final : public CLuaClass<CLubeMIPModel>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPModel>* const kLuaMethods;
    // The world whose lights set_lit changes.
    static constexpr const char* kLightWorld = "DefaultWorld";

    CLubeMIPModel();
    ~CLubeMIPModel() override;

    void Render(const xkM23& world, std::uint32_t alpha) override;
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "model ( lump )"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // Places, turns and tints the model for a frame of frameMs milliseconds and queues it.
    void Draw(const xkM23& world, std::int32_t frameMs);
    // The spin angle every spinning model part shares, in degrees (-360 to 360).
    static float SharedSpinAngle();

    int ScriptSetModel(IStack& stream);
    int ScriptLoadRba(IStack& stream);
    int ScriptPlayRba(IStack& stream);
    int ScriptPlayRbaLooped(IStack& stream);
    int ScriptAdvanceRba(IStack& stream);
    int ScriptAdvanceRbaLooped(IStack& stream);
    int ScriptPauseRba(IStack& stream);
    int ScriptResetRba(IStack& stream);
    int ScriptSetModelRotation(IStack& stream);
    int ScriptGetModelRotation(IStack& stream);
    int ScriptSetRotating(IStack& stream);
    int ScriptRotateX(IStack& stream);
    int ScriptRotateY(IStack& stream);
    int ScriptIsModelRotating(IStack& stream);
    int ScriptShowPart(IStack& stream);
    int ScriptHidePart(IStack& stream);
    int ScriptSetNearClipOffset(IStack& stream);
    int ScriptSetOrthoProj(IStack& stream);
    int ScriptSetWorldSpacePos(IStack& stream);
    int ScriptSetModelScale(IStack& stream);
    int ScriptSetCameraPos(IStack& stream);
    int ScriptSetCameraLookat(IStack& stream);
    int ScriptSetLit(IStack& stream);

    Lump* m_model = nullptr;
    FloatColour* m_tint;
    float m_rotationXYZ[3] = {0.0f, 0.0f, 0.0f};  // degrees, transitionable
    xkV3 m_spinAxis{0.0f, 1.0f, 0.0f};
    xkV3 m_spinPivot{0.0f, 0.0f, 0.0f};
    std::int32_t m_spinTimeLeft = 0;  // milliseconds
    float m_spinSpeed = 0.0f;         // degrees per second
    std::uint8_t m_spinForever = 0;
    std::uint8_t m_nearClipOffset = 1;
    std::uint8_t m_orthographic = 0;
    xkV3 m_worldPosition{0.0f, 0.0f, 0.0f};
    xkV3 m_cameraPosition{0.0f, 0.0f, 0.0f};
    xkV3 m_cameraTarget{0.0f, 0.0f, 0.0f};
    xkV3 m_modelScale{0.0f, 0.0f, 0.0f};
    std::vector<LubeModelAnimation> m_animations;
    Lump* m_light;

private:
    // The entry a script's 1-based number names when it has an instance, else null.
    LubeModelAnimation* Animation(std::int32_t number);
    // Reads n [, speed] and starts entry n playing once or looping.
    int Play(IStack& stream, bool looped);
    // Reads n [, speed [, time]] and advances entry n by time at once.
    int Advance(IStack& stream, bool looped);
    void FreeAnimations();
};

// The part factory of the model kind.
CLubeMenuItemPart* xk_Lube_CreateModel(CLubeMenuItem& item);

}  // namespace XK
