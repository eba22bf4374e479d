/*
 * Sets up a particle system with two stage records, then advances and draws it for a menu part.
 * Frame time arrives in milliseconds and is passed on in seconds. Script setters reach stage
 * fields through a list of raw pointers, which has to be rebuilt when the records change.
 */
#include "engine/menu/parts/particles_part.h"

#include "engine/foundation/time/clock.h"
#include "engine/menu/parts/part_image.h"

namespace XK {

namespace {

// A new system's emitter and stages.
constexpr float kStartSpeed = 100.0f;
constexpr std::int32_t kStartCapacity = 500;
constexpr float kStartStageSize = 10.0f;

}  // namespace

CLubeMenuItemPart* xk_Lube_CreateParticles(CLubeMenuItem&) { return new CLubeMIPParticles; }

CLubeMIPParticles::CLubeMIPParticles()
{
    m_system.rate = 1.0f;
    m_system.speed = kStartSpeed;
    m_system.SetCapacity(kStartCapacity);
    for (int i = 0; i < 2; ++i) {
        Particle2DStage* stage = m_system.AddStage();
        stage->size = kStartStageSize;
        stage->rotationFactor = 0.0f;
    }
    RebuildStageChannels();
}

CLubeMIPParticles::~CLubeMIPParticles()
{
    // Cleared first so that the system does not keep a pointer to an image the part has released.
    m_system.image = nullptr;
    xk_LubePart_ReleaseImage(m_image);
}

void CLubeMIPParticles::RebuildStageChannels()
{
    m_stageChannels.clear();
    for (const auto& stage : m_system.stages) {
        Particle2DStage& s = *stage;
        // The order must match StageChannel, whose values index this list: kSize is 5 and picks
        // &s.size.
        m_stageChannels.push_back(
            {{&s.duration, &s.red, &s.green, &s.blue, &s.alpha, &s.size, &s.accelX, &s.accelY, &s.rotationFactor}});
    }
}

void CLubeMIPParticles::Update() { Step(float(xk_Time_FrameMs()) / 1000.0f); }

void CLubeMIPParticles::Step(float seconds)
{
    m_system.areaWidth = m_size.x;
    m_system.areaHeight = m_size.y;
    m_system.Update(seconds);
}

void CLubeMIPParticles::Render(const xkM23& world, std::uint32_t alpha)
{
    const float transform[6] = {world.m00, world.m01, world.m10, world.m11, world.tx, world.ty};
    m_system.Render(transform, std::int32_t(alpha));
}

}  // namespace XK
