// CLubeMIPAnimation: the flip-book animation part, a sequence of image frames shown over the
// part's rectangle ("create_animation", script type "XK_LubeMIPAnimation").
//
// The part owns one frame animation (engine/menu/anim/flipbook.h), made by set_image_sequence,
// set_fb2_image or set_fb2_set_num_frames; each replaces and destroys the previous one. A run
// shows every frame once; play_loop(n) shows n runs and the looping flag repeats play forever.
// A skew replaces the rotation in the part's transform. Data players drive it with opcodes: hide
// stops the animation first, show starts it afterwards. Main thread of its menu system.
#pragma once

#include "engine/menu/anim/flipbook.h"
#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XK {

class CLubeMIPAnimation final : public CLuaClass<CLubeMIPAnimation>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPAnimation>* const kLuaMethods;

    void ExecuteOpcode(int opcode, IStack& stream) override;
    void GetLocalTransform(xkM23& out, const xkM23& parent) override;
    void Update() override;
    void Render(const xkM23& world, std::uint32_t alpha) override;
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "flipbook animation"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // Advances the animation by a frame of frameMs milliseconds and runs the loop step.
    void Step(std::int32_t frameMs);
    CAnimation* GetAnimation() const { return m_animation.get(); }

    int ScriptSetBlendMode(IStack& stream);
    int ScriptGetBlendMode(IStack& stream);
    int ScriptSetImageSequence(IStack& stream);
    int ScriptSetFrameTime(IStack& stream);
    int ScriptGetFrameTime(IStack& stream);
    int ScriptPlay(IStack& stream);
    int ScriptPlayLoop(IStack& stream);
    int ScriptStop(IStack& stream);
    int ScriptIsPlaying(IStack& stream);
    int ScriptSetCurrentFrame(IStack& stream);
    int ScriptGetCurrentFrame(IStack& stream);
    int ScriptAdvanceFrame(IStack& stream);
    int ScriptSetUv(IStack& stream);
    int ScriptSetFb2Image(IStack& stream);
    int ScriptSetFb2NumFrames(IStack& stream);
    int ScriptSetFb2FrameImage(IStack& stream);
    int ScriptSetFb2FrameUv(IStack& stream);
    int ScriptSetFb2FrameSize(IStack& stream);
    int ScriptSetFb2FramePage(IStack& stream);
    int ScriptSetFb2Looping(IStack& stream);

    std::int32_t m_loopsLeft = 0;
    std::uint8_t m_looping = 0;
    float m_skewX = 0.0f;
    float m_skewY = 0.0f;

private:
    // Starts a run from the first frame.
    void Restart();
    void SetSequenceGrid(IStack& stream);
    void SetSequenceImages(const std::vector<std::string>& names);

    std::unique_ptr<CAnimation> m_animation;
};

// The part factory of the flip-book animation kind.
CLubeMenuItemPart* xk_Lube_CreateAnimation(CLubeMenuItem& item);

}  // namespace XK
