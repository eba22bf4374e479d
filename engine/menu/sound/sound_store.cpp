/*
 * Loads menu sounds into named sets, plays them under numbered handles and drops both again. Load
 * fills m_sounds by way of SearchFile; Play takes a variant from there and enters its instance in
 * m_playing, which the stop calls, a reused handle or the Finished callback clear again. The stop
 * calls request release through the instance's state, forget the entry and then run
 * xk_Sound_Update. The lock covers the store pointer, the user count and the sound path, but not
 * the tables inside the store.
 */
#include "engine/menu/sound/sound_store.h"

#include <mutex>

#include "engine/foundation/random/random.h"
#include "engine/menu/sound/sound_interface.h"
#include "engine/sound/sound.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace XK {

namespace {

CLubeSoundStore* g_store = nullptr;
int g_storeUsers = 0;
// Kept outside the store so that a path set before the first Acquire, or after the last Release,
// still reaches the next store.
std::string g_soundFolder;

void SetText(std::string& slot, const char* text, std::size_t limit)
{
    const char* value = text ? text : "";
    if (std::strlen(value) <= limit)
        slot = value;
}

// Both menu systems take it, the loading screen's on the data thread.
std::mutex g_storeLock;

}  // namespace

CLubeSoundStore* CLubeSoundStore::Acquire()
{
    std::lock_guard lock(g_storeLock);
    if (!g_store) {
        g_store = new CLubeSoundStore;
        g_store->SetBaseFolder(g_soundFolder.c_str());
    }
    ++g_storeUsers;
    return g_store;
}

void CLubeSoundStore::Release()
{
    std::lock_guard lock(g_storeLock);
    // The zero test comes before the decrement, so a Release without users cannot push the count
    // below zero.
    if (g_storeUsers == 0 || --g_storeUsers > 0)
        return;
    // The destructor stops the sounds while g_storeLock is held. std::mutex is not recursive, so
    // nothing reached from there may call Acquire, Release, Current or xk_Lube_SetSoundPath.
    delete g_store;
    g_store = nullptr;
}

void xk_Lube_SetSoundPath(const char* folder)
{
    std::lock_guard lock(g_storeLock);
    g_soundFolder = folder ? folder : "";
    if (g_store)
        g_store->SetBaseFolder(folder);
}

CLubeSoundStore* CLubeSoundStore::Current()
{
    std::lock_guard lock(g_storeLock);
    return g_store;
}

// m_scriptObject is the first member, so the interface receives the store before its maps and
// folders are constructed; its constructor may keep the pointer but not use it.
CLubeSoundStore::CLubeSoundStore() : m_scriptObject(std::make_unique<CLubeSoundInterface>(this)) {}

CLubeSoundStore::~CLubeSoundStore()
{
    ReleaseAll();
    // As the first member it would otherwise be destroyed last, after the maps its store pointer
    // leads to.
    m_scriptObject.reset();
}

void CLubeSoundStore::SetBaseFolder(const char* text) { SetText(m_baseFolder, text, kMaxFolder); }

void CLubeSoundStore::SetFolder(int index, const char* text)
{
    if (index >= 0 && index < kFolderCount)
        SetText(m_folders[index], text, kMaxFolder);
}

int CLubeSoundStore::FindByName(const char* name) const
{
    for (const auto& [id, set] : m_sounds)
        if (name && strcasecmp(set->name.c_str(), name) == 0)
            return id;
    return -1;
}

SoundData* CLubeSoundStore::SearchFile(const std::string& path) const
{
    for (int i = kFolderCount - 1; i >= 0; --i) {
        if (m_folders[i].empty())
            continue;
        const std::string file = m_baseFolder + "\\" + m_folders[i] + "\\" + path;
        // An over-long name rules out this folder only; a shorter folder name in a lower slot may
        // still fit.
        if (file.size() > kMaxFilePath)
            continue;
        if (SoundData* data = xk_Sound_Load(file.c_str(), nullptr, false))
            return data;
    }
    return nullptr;
}

int CLubeSoundStore::Load(const char* name, const char* path)
{
    if (!path || std::strlen(path) > kMaxLoadPath)
        return -1;
    std::string working = path;
    // The cut is made before the upper-casing and matches lower case only: "MENU\click.ogg"
    // becomes "MENU\CLICK", while "CLICK.OGG" keeps its ending.
    if (const std::size_t ogg = working.find(".ogg"); ogg != std::string::npos)
        working.resize(ogg);
    std::transform(working.begin(), working.end(), working.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
    // name.
    const std::string setName = name ? std::string(name) : working.substr(working.rfind('\\') + 1);

    const int id = FindByName(setName.c_str());
    if (id < 0) {
        SoundData* data = SearchFile(working);
        if (!data)
            return -1;
        // The id is taken only after the file was found, so a failed load leaves no gap in the
        // numbering.
        const int newId = m_nextSoundId++;
        m_sounds[newId] = std::make_unique<SoundSet>(SoundSet{setName, {{data, 1}}, 1});
        return newId;
    }
    SoundSet& set = *m_sounds[id];
    const bool known = std::any_of(set.variants.begin(), set.variants.end(), [&](const SoundVariant& variant) {
        return variant.data->fullName.find(working) != std::string::npos;
    });
    if (known) {
        // The counts must match what DropReferences gives back later. Loading A, A and then B
        // under one name leaves A with 2 references, B with 1 and the set with 3 uses.
        for (SoundVariant& variant : set.variants) {
            xk_SoundData_AddRef(variant.data);
            ++variant.references;
        }
    } else if (SoundData* data = SearchFile(working)) {
        set.variants.push_back({data, 1});
    }
    // A known name counts a use even when the new file was not found, because the id is still
    // returned and the caller will release it.
    ++set.uses;
    return id;
}

void CLubeSoundStore::DropReferences(const SoundSet& set)
{
    for (const SoundVariant& variant : set.variants)
        for (int i = 0; i < variant.references; ++i)
            xk_SoundData_Release(variant.data);
}

void CLubeSoundStore::ReleaseSound(int id)
{
    const auto found = m_sounds.find(id);
    // An unknown id stops at the first test; the second takes one use off and goes on only for the
    // last one.
    if (found == m_sounds.end() || --found->second->uses > 0)
        return;
    DropReferences(*found->second);
    m_sounds.erase(found);
}

int CLubeSoundStore::Play(int id, std::uint32_t flags, int frontMode, float panX, float panY)
{
    const auto found = m_sounds.find(id);
    if (found == m_sounds.end() || found->second->variants.empty())
        return -1;
    const std::vector<SoundVariant>& variants = found->second->variants;
    SoundData* variant =
        variants.size() == 1 ? variants[0].data : variants[std::size_t(xk_Random_Int(0, int(variants.size()) - 1))].data;
    SoundInstance* instance = xk_Sound_Play(variant, flags, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, nullptr, frontMode, panX, panY);
    if (!instance)
        return -1;
    const std::int32_t handle = m_nextHandle & 0xFFFF;
    m_nextHandle = (m_nextHandle + 1) & 0xFFFF;
    // The handle has come round again while its old sound is still registered. The old entry must
    // go before the new instance takes the key, or the old sound could no longer be stopped by
    // handle.
    if (const auto old = m_playing.find(handle); old != m_playing.end()) {
        old->second->state = kSoundReleaseRequested;
        m_playing.erase(old);
        xk_Sound_Update();
    }
    m_playing[handle] = instance;
    // This lets Finished get from the instance back to its map entry; the bits above the low 16
    // start clear, so a new sound carries no PauseAll mark.
    instance->tag = std::uint32_t(handle);
    xk_SoundInstance_SetFinishedCallback(instance, &CLubeSoundStore::Finished, this);
    return handle;
}

int CLubeSoundStore::PlayKind(int id, bool loop, int frontMode, int kind)
{
    struct Row {
        std::uint32_t flags;
        float panX, panY;
    };
    static constexpr Row kRows[] = {{0, 0, 0}, {kSoundPanned, -1, -1}, {kSoundPanned, 1, -1}, {kSoundPanned, 0, 1}};
    // A kind outside the enum, such as -1 or 4, plays as kCentre, the one row without the panning
    // flag.
    const Row& row = kRows[kind >= kCentre && kind <= kBack ? kind : kCentre];
    return Play(id, row.flags | (loop ? kSoundLoop : 0u), frontMode, row.panX, row.panY);
}

int CLubeSoundStore::PlayPannedByName(const char* name, float panX, float panY)
{
    const int id = FindByName(name);
    return id < 0 ? -1 : Play(id, kSoundPanned, 1, panX, panY);
}

void CLubeSoundStore::Finished(SoundInstance* instance)
{
    auto* store = static_cast<CLubeSoundStore*>(instance->userData);
    // The mask removes the PauseAll mark: a tag of 0x10005 still finds handle 5.
    const auto found = store->m_playing.find(std::int32_t(instance->tag & 0xFFFF));
    // After a wrap the handle may belong to a newer sound, so the entry goes only if it holds this
    // very instance.
    if (found != store->m_playing.end() && found->second == instance)
        store->m_playing.erase(found);
    instance->state = kSoundReleaseRequested;
}

SoundInstance* CLubeSoundStore::GetInstance(int handle) const
{
    const auto found = m_playing.find(handle);
    return found == m_playing.end() ? nullptr : found->second;
}

void CLubeSoundStore::Stop(int handle)
{
    const auto found = m_playing.find(handle);
    if (found == m_playing.end())
        return;
    found->second->state = kSoundReleaseRequested;
    m_playing.erase(found);
    xk_Sound_Update();
}

void CLubeSoundStore::Pause(int handle)
{
    if (SoundInstance* instance = GetInstance(handle)) {
        xk_SoundInstance_Pause(instance);
        xk_Sound_Update();
    }
}

void CLubeSoundStore::Resume(int handle)
{
    if (SoundInstance* instance = GetInstance(handle)) {
        xk_SoundInstance_Resume(instance);
        xk_Sound_Update();
    }
}

void CLubeSoundStore::StopAll()
{
    // A sound system that shut down first has already freed every instance and sound.
    if (!xk_Sound_IsInitialised()) {
        m_playing.clear();
        return;
    }
    for (const auto& [handle, instance] : m_playing)
        instance->state = kSoundReleaseRequested;
    m_playing.clear();
    xk_Sound_Update();
}

void CLubeSoundStore::PauseAll()
{
    for (const auto& [handle, instance] : m_playing) {
        // A sound already paused gets no new mark, which is how ResumeAll tells it apart. Marks
        // from an earlier PauseAll stay, so calling it twice loses nothing.
        if (instance->state == kSoundPaused)
            continue;
        xk_SoundInstance_Pause(instance);
        instance->tag |= kPausedByPauseAll;
    }
    xk_Sound_Update();
}

void CLubeSoundStore::ResumeAll()
{
    for (const auto& [handle, instance] : m_playing)
        if (instance->tag & kPausedByPauseAll) {
            xk_SoundInstance_Resume(instance);
            instance->tag &= ~kPausedByPauseAll;
        }
    xk_Sound_Update();
}

void CLubeSoundStore::ReleaseAll()
{
    // Instances are let go before the references on their data. Clearing m_sounds alone would free
    // the sets but leave those references held.
    StopAll();
    if (xk_Sound_IsInitialised())
        for (const auto& [id, set] : m_sounds)
            DropReferences(*set);
    m_sounds.clear();
}

}  // namespace XK
