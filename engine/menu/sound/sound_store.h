// The menu sound store: the sounds every menu system plays, loaded by name into numbered sound
// ids and played through 16-bit play handles.
//
// A sound name may hold several variants; a play picks one at random. Files are looked up as
// "<base>\<folder>\<path>" for the folder slots from the last to the first, so a language folder
// (slot 1) wins over "default" (slot 0). Handles count up from 0 and wrap after 65535: a play
// that reuses a handle still registered releases the sound under it first. Scripts reach the
// store as the global "sound" (CLubeSoundInterface, "__UISoundManager").
//
// One store serves the process: Acquire makes it on the first call and counts users; the last
// Release stops every sound and frees the store. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace XK {

struct SoundData;
struct SoundInstance;
class CLubeSoundInterface;

class CLubeSoundStore {
public:
    static constexpr int kFolderCount = 16;
    // Longest base folder or folder name, path given to Load and composed file path.
    static constexpr std::size_t kMaxFolder = 259;
    static constexpr std::size_t kMaxLoadPath = 258;
    static constexpr std::size_t kMaxFilePath = 259;
    // The tag bit of an instance paused by PauseAll; the handle is in the low 16 bits.
    static constexpr std::uint32_t kPausedByPauseAll = 0x10000;

    enum PlayKind : int { kCentre, kLeft, kRight, kBack };

    static CLubeSoundStore* Acquire();
    static void Release();
    // The store while any user holds it, else null; takes no use (the menu parts play through it).
    static CLubeSoundStore* Current();

    CLubeSoundStore();
    ~CLubeSoundStore();
    CLubeSoundStore(const CLubeSoundStore&) = delete;
    CLubeSoundStore& operator=(const CLubeSoundStore&) = delete;

    // The script face, set as the global "sound"; owned by the store.
    CLubeSoundInterface* GetScriptObject() const { return m_scriptObject.get(); }

    // Null empties the folder; too long a text, or an index outside 0-15, changes nothing.
    void SetBaseFolder(const char* text);
    void SetFolder(int index, const char* text);

    // Loads a sound (name null: the path's last component, without a lower-case ".ogg", in
    // upper case) and answers its id, or -1 when no path is given or no folder holds the file.
    // Loading a known name adds a variant, or a reference to every variant when one of them is
    // already the file. Every load that answers an id is one use of it: pair each with
    // ReleaseSound. The id and the store's references on its variants go with the last use, so
    // two users of one sound do not take it from each other.
    int Load(const char* name, const char* path);
    void ReleaseSound(int id);
    // The id of a name (without regard to case), or -1.
    int FindByName(const char* name) const;

    // Plays a variant of the sound; the play handle, or -1.
    int Play(int id, std::uint32_t flags, int frontMode, float panX, float panY);
    int PlayKind(int id, bool loop, int frontMode, int kind);
    int PlayPannedByName(const char* name, float panX, float panY);

    // The instance playing under a handle, or null.
    SoundInstance* GetInstance(int handle) const;
    bool IsPlaying(int handle) const { return GetInstance(handle) != nullptr; }

    void Stop(int handle);
    void Pause(int handle);
    void Resume(int handle);
    void StopAll();
    // Pauses what plays and marks every sound that PauseAll stopped, so ResumeAll restarts
    // those and not a sound paused on its own.
    void PauseAll();
    void ResumeAll();
    // Stops everything and forgets every sound.
    void ReleaseAll();

private:
    // A variant and the references the store holds on it.
    struct SoundVariant {
        SoundData* data;
        int references;
    };
    struct SoundSet {
        std::string name;
        std::vector<SoundVariant> variants;
        int uses;
    };

    static void Finished(SoundInstance* instance);
    // The first folder, from the last slot down, that holds the file; null when none does.
    SoundData* SearchFile(const std::string& path) const;
    // Drops every reference the store holds on the set's variants.
    static void DropReferences(const SoundSet& set);

    std::unique_ptr<CLubeSoundInterface> m_scriptObject;
    std::string m_baseFolder;
    std::string m_folders[kFolderCount];
    std::map<std::int32_t, SoundInstance*> m_playing;
    std::int32_t m_nextHandle = 0;
    std::map<std::int32_t, std::unique_ptr<SoundSet>> m_sounds;
    std::int32_t m_nextSoundId = 0;
};

// The folder the menu systems' sounds are found under: the store's base folder, now and for a
// store made later.
void xk_Lube_SetSoundPath(const char* folder);

}  // namespace XK
