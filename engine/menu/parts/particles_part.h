// CLubeMIPParticles: a 2D particle generator in a menu item ("create_particles", script type
// "XK_LubeMIPParticles"). The part owns one screen-space particle system, gives it the part's
// size as the emitter area and the frame time, draws it with the part's transform, and exposes
// its emitter parameters and the parameters of each stage to scripts, most of them through the
// part's own transitions.
//
// Stages are numbered from 1 in script calls, up to the number of stage records (the stages and
// the end key); -1 means every record, and any other number names no stage. Main thread of its
// menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/scene/particles/particles_2d.h"
#include "engine/script/lua_class.h"

#include <cstdint>
#include <vector>

struct xkImage;

namespace XK {

class CLubeMIPParticles final : public CLuaClass<CLubeMIPParticles>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPParticles>* const kLuaMethods;

    // Stage channels, in the order of a stage's channel list.
    enum StageChannel : int { kDuration, kRed, kGreen, kBlue, kAlpha, kSize, kAccelX, kAccelY, kRotationSpeed };

    CLubeMIPParticles();
    ~CLubeMIPParticles() override;

    void Update() override;
    bool ShouldRender(const xkM23&) override { return true; }
    void Render(const xkM23& world, std::uint32_t alpha) override;
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "particle generator 2D"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // Gives the system the part's size as its emitter area and advances it by seconds.
    void Step(float seconds);
    Particles2D& System() { return m_system; }

    int ScriptSetStageColour(IStack& stream);
    int ScriptSetStageAlpha(IStack& stream);
    int ScriptSetBlendMode(IStack& stream);
    int ScriptGetBlendMode(IStack& stream);
    int ScriptSetImage(IStack& stream);
    int ScriptSetEmissionRate(IStack& stream);
    int ScriptSetEmissionSpeed(IStack& stream);
    int ScriptSetEmissionAngle(IStack& stream);
    int ScriptSetEmissionSpread(IStack& stream);
    int ScriptSetSizeFactor(IStack& stream);
    int ScriptSetSizeVariation(IStack& stream);
    int ScriptSetRotationSpeedFactor(IStack& stream);
    int ScriptSetRotationSpeedSpread(IStack& stream);
    int ScriptSetDuration(IStack& stream);
    int ScriptSetStageSize(IStack& stream);
    int ScriptSetAccelerationX(IStack& stream);
    int ScriptSetAccelerationY(IStack& stream);
    int ScriptSetRotationSpeed(IStack& stream);
    int ScriptSetNumberOfStages(IStack& stream);
    int ScriptSetMaxParticles(IStack& stream);
    int ScriptSetGlobalSpace(IStack& stream);
    int ScriptSetNumberOfFrames(IStack& stream);
    int ScriptStartEmitting(IStack& stream);
    int ScriptStopEmitting(IStack& stream);
    int ScriptFreeze(IStack& stream);
    int ScriptUnfreeze(IStack& stream);
    int ScriptFlush(IStack& stream);

private:
    // Rebuilds the stage channel list from the system's stage records.
    void RebuildStageChannels();
    // A value or nil, then a time and a transition, on one emitter float.
    int SetEmitter(IStack& stream, float* channel);
    // A stage, count values or nil, then a time and a transition, on count consecutive channels
    // of the stage (or of every stage).
    int SetStage(IStack& stream, int firstChannel, int count);

    Particles2D m_system;
    std::vector<Particle2DStageRefs> m_stageChannels;
    xkImage* m_image = nullptr;  // the one reference the part holds on the system's image
};

// The part factory of the particle kind.
CLubeMenuItemPart* xk_Lube_CreateParticles(CLubeMenuItem& item);

}  // namespace XK
