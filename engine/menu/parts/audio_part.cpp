#include "engine/menu/parts/audio_part.h"

#include "engine/menu/sound/sound_store.h"
#include "engine/sound/sound.h"

#include <cstring>

namespace XK {

CLubeMenuItemPart* xk_Lube_CreateAudio(CLubeMenuItem&) { return new CLubeMIPAudio; }

CLubeMIPAudio::~CLubeMIPAudio()
{
    StopSound();
    if (CLubeSoundStore* store = CLubeSoundStore::Current(); store && m_soundId != -1)
        store->ReleaseSound(m_soundId);
}

void CLubeMIPAudio::StopSound()
{
    if (CLubeSoundStore* store = CLubeSoundStore::Current(); store && m_playHandle != -1)
        store->Stop(m_playHandle);
}

bool CLubeMIPAudio::Load(const char* path)
{
    StopSound();
    CLubeSoundStore* store = CLubeSoundStore::Current();
    const char* slash = path ? std::strrchr(path, '\\') : nullptr;
    const int id = store && path ? store->Load(slash ? slash + 1 : path, path) : -1;
    // The part holds one use of its sound: a load of the same sound took a second one.
    if (store && m_soundId != -1)
        store->ReleaseSound(m_soundId);
    m_soundId = id;
    return m_soundId != -1;
}

bool CLubeMIPAudio::Play(bool loop, float volume)
{
    StopSound();
    StopTransition(&m_volume);
    m_volume = volume;
    CLubeSoundStore* store = CLubeSoundStore::Current();
    // The store starts the sound at full volume; the part's volume reaches it in the next update.
    m_playHandle = store && m_soundId != -1 ? store->Play(m_soundId, loop ? kSoundLoop : 0u, 0, 0.0f, 0.0f) : -1;
    return m_playHandle != -1;
}

void CLubeMIPAudio::Update()
{
    if (m_playHandle == -1)
        return;
    CLubeSoundStore* store = CLubeSoundStore::Current();
    SoundInstance* instance = store ? store->GetInstance(m_playHandle) : nullptr;
    if (!instance) {
        m_playHandle = -1;
        return;
    }
    xk_SoundInstance_SetFlags(instance, kSoundPanned);
    xk_SoundInstance_SetVolume(instance, m_volume, true);
    xk_SoundInstance_SetPan(instance, m_pan, m_fbPan);
}

}  // namespace XK
