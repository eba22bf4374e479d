/*
 * Checks the sound store both by direct calls and through the Lua global "sound", on short
 * generated tones written as WAV files. SetUp acquires the store and TearDown releases it, so a
 * test normally starts with a fresh one whose sound ids and play handles begin at 0; many
 * expectations use those literal numbers. Script results come back as text through Run, so a
 * number is compared with a string such as "0".
 */
#include "engine/menu/sound/sound_interface.h"
#include "engine/menu/sound/sound_store.h"

#include "engine/script/lua_host.h"
#include "engine/sound/tests/sound_fixture.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <string>

namespace XK::Test {

namespace {

class MenuSound : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        store = CLubeSoundStore::Acquire();
        // This replaces whatever base folder the store took over from the process-wide sound path.
        store->SetBaseFolder("SOUNDS");
        store->SetFolder(0, "default");
        store->SetFolder(1, "fr");
        CLubeSoundInterface::Register(L);
        CLubeSoundInterface::PushObject(host.GetStack(), store->GetScriptObject());
        lua_setglobal(L, "sound");
    }
    void TearDown() override
    {
        // The store goes first, the reverse of SetUp, while the sound fixture it plays through
        // still stands.
        CLubeSoundStore::Release();
        SoundTest::TearDown();
    }

    // A tenth of a second of tone.
    static std::string Tone(float hz) { return MakeWav(WavSpec{}, Pcm16(Sine(hz, 22050, 0.1f))); }

    // Runs a chunk; its first result as text, or the error text.
    std::string Run(const std::string& source)
    {
        lua_settop(L, 0);
        if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            return std::string("error: ") + lua_tostring(L, -1);
        // lua_tostring gives null for a boolean, so booleans are spelled out here. Other values
        // without a text form, nil among them, come back as their type name.
        const char* text = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : lua_tostring(L, -1);
        return text ? text : lua_typename(L, lua_type(L, -1));
    }

    // L is initialised from host, so host has to be declared before it.
    CLua host;
    lua_State* L = host.GetState().GetLuaState();
    CLubeSoundStore* store = nullptr;
};

// The menu layer's sound path is the base folder of the store that stands and of one made after
// it, so the menu systems find their sounds however the two are started.
TEST_F(MenuSound, TheSoundPathIsTheBaseFolderNowAndOfALaterStore)
{
    WriteData("MENUS/default/CLICK.WAV", Tone(440));
    // The base folder is still "SOUNDS", so the file under MENUS is out of reach. The failed load
    // uses up no id, which is why the next one answers 0.
    EXPECT_EQ(store->Load(nullptr, "CLICK"), -1) << "found below the fixture's folder";
    xk_Lube_SetSoundPath("MENUS");
    EXPECT_EQ(store->Load(nullptr, "CLICK"), 0);
    // This is the only use, so the store is freed and Acquire builds another. The new use is the
    // one TearDown releases, and the folder slots have to be set again because only the base path
    // outlives a store.
    CLubeSoundStore::Release();
    store = CLubeSoundStore::Acquire();
    store->SetFolder(0, "default");
    EXPECT_EQ(store->Load(nullptr, "CLICK"), 0) << "a new store starts from the path";
    // The path outlives the store, so it is cleared for the tests that follow.
    xk_Lube_SetSoundPath(nullptr);
}

TEST_F(MenuSound, TheLanguageFolderWinsOverTheDefaultOne)
{
    WriteData("SOUNDS/default/MENU/CLICK.WAV", Tone(440));
    // Four backslashes in C++ are two in the Lua source and one in the path, which Load turns into
    // "MENU\CLICK".
    EXPECT_EQ(Run("return sound:load_sound('MENU\\\\click.ogg')"), "0");
    EXPECT_EQ(store->FindByName("click"), 0) << "the set is named after the file";
    EXPECT_NE(store->GetInstance(store->Play(0, 0, 0, 0, 0))->data->fullName.find("DEFAULT"), std::string::npos) << store->GetInstance(0)->data->fullName;

    WriteData("SOUNDS/fr/MENU/BEEP.WAV", Tone(880));
    // Both folders now hold BEEP; slot 1 is searched before slot 0, so the "fr" file must be the
    // one loaded.
    WriteData("SOUNDS/default/MENU/BEEP.WAV", Tone(220));
    EXPECT_EQ(Run("return sound:load_sound('MENU\\\\beep.ogg')"), "1");
    EXPECT_NE(store->GetInstance(store->Play(1, 0, 0, 0, 0))->data->fullName.find("FR"), std::string::npos);

    EXPECT_EQ(Run("return sound:load_sound('MENU\\\\CLICK.OGG')"), "-1") << "an upper-case .OGG stays in the name";
    EXPECT_EQ(store->Load(nullptr, nullptr), -1);
    // 259 characters is one more than kMaxLoadPath allows.
    EXPECT_EQ(store->Load(nullptr, std::string(259, 'A').c_str()), -1) << "over-long paths are refused";
}

TEST_F(MenuSound, NamesGatherVariants)
{
    WriteData("SOUNDS/default/A.WAV", Tone(440));
    WriteData("SOUNDS/default/B.WAV", Tone(660));
    const int id = store->Load("hit", "A");
    ASSERT_EQ(id, 0);
    SoundData* first = store->GetInstance(store->Play(id, 0, 0, 0, 0))->data;
    // Only the change in the count is compared, so references held by others, such as the playing
    // instance, do not matter.
    const int references = first->refCount;
    EXPECT_EQ(store->Load("HIT", "A"), id);
    EXPECT_EQ(first->refCount, references + 1) << "the same file adds a reference, not a variant";
    EXPECT_EQ(store->Load("hit", "B"), id);
    // The file is not found, yet the load counts as the fourth use; the release loop at the end
    // therefore runs four times.
    EXPECT_EQ(store->Load("hit", "MISSING"), id) << "a known name keeps its id";

    bool played[2] = {false, false};
    // The loop ends once both variants were heard. With even draws, 64 plays would miss one of
    // them about once in 2^63 runs.
    for (int i = 0; i < 64 && !(played[0] && played[1]); ++i) {
        const SoundInstance* instance = store->GetInstance(store->Play(id, 0, 0, 0, 0));
        played[instance->data == first ? 0 : 1] = true;
        store->StopAll();
    }
    EXPECT_TRUE(played[0] && played[1]) << "plays choose among the variants";

    EXPECT_EQ(Run("return sound:play('hit') >= 0"), "true");
    EXPECT_EQ(Run("return sound:play('nothing')"), "-1");
    EXPECT_EQ(Run("return sound:play(nil)"), "true");
    EXPECT_EQ(Run("return sound:play()"), "false");
    EXPECT_EQ(Run("return sound:stream('music')"), "false");
    for (int load = 0; load < 4; ++load)
        store->ReleaseSound(id);
    EXPECT_EQ(Run("return sound:play(0)"), "-1") << "each of the four loads released";
}

// Two users that load one file (two audio parts on one path) share its id: the first to release
// it leaves it playing for the other, and the last takes every reference the loads added.
TEST_F(MenuSound, ASharedSoundLastsUntilItsLastUserReleasesIt)
{
    WriteData("SOUNDS/default/TONE.WAV", Tone(440));
    const int id = store->Load(nullptr, "TONE");
    ASSERT_EQ(store->Load(nullptr, "TONE"), id);
    SoundData* data = store->GetInstance(store->Play(id, 0, 0, 0, 0))->data;
    store->StopAll();
    // The test's own reference keeps data readable after the store has dropped its last one.
    xk_SoundData_AddRef(data);
    const int references = data->refCount;

    store->ReleaseSound(id);
    EXPECT_EQ(store->FindByName("TONE"), id);
    EXPECT_GE(store->Play(id, 0, 0, 0, 0), 0) << "the other user still plays it";
    store->StopAll();
    store->ReleaseSound(id);
    EXPECT_EQ(store->FindByName("TONE"), -1);
    EXPECT_EQ(store->Play(id, 0, 0, 0, 0), -1);
    // Both loads added to the same variant, so it holds 2 store references. The first ReleaseSound
    // drops none of them and the second drops both.
    EXPECT_EQ(data->refCount, references - 2) << "both loads' references dropped";
    xk_SoundData_Release(data);
}

TEST_F(MenuSound, HandlesWrapAndReleaseTheSoundTheyReplace)
{
    WriteData("SOUNDS/default/TONE.WAV", Tone(440));
    const int id = store->Load(nullptr, "TONE");
    // The sound loops so that handle 0 is still registered when the numbering comes round.
    ASSERT_EQ(store->PlayKind(id, true, 0, CLubeSoundStore::kCentre), 0);
    SoundInstance* old = store->GetInstance(0);
    // Handles 1 to 65535 are used and stopped one by one. With the looping play that makes 65,536
    // plays, so the next one gets handle 0 again.
    for (int expected = 1; expected < 65536; ++expected) {
        const int handle = store->Play(id, 0, 0, 0, 0);
        ASSERT_EQ(handle, expected);
        store->Stop(handle);
    }
    EXPECT_EQ(Run("return sound:play(0)"), "0") << "the 65,537th play";
    EXPECT_NE(store->GetInstance(0), old);
    EXPECT_EQ(xk_Sound_InstanceCount(), 1) << "the looping sound under handle 0 was released";
}

TEST_F(MenuSound, ResumeAllLeavesASoundPausedOnItsOwn)
{
    WriteData("SOUNDS/default/TONE.WAV", Tone(440));
    store->Load(nullptr, "TONE");
    const int mine = store->PlayKind(0, true, 0, CLubeSoundStore::kLeft);
    const int other = store->PlayKind(0, true, 0, CLubeSoundStore::kRight);
    Advance(0.01f);
    // The first sound is already paused when pause_all runs, so it gets no mark and resume_all
    // passes over it.
    Run("sound:pause(" + std::to_string(mine) + ") sound:pause_all() sound:resume_all()");
    EXPECT_TRUE(xk_SoundInstance_IsPaused(store->GetInstance(mine)));
    EXPECT_FALSE(xk_SoundInstance_IsPaused(store->GetInstance(other)));
    Run("sound:resume(" + std::to_string(mine) + ")");
    EXPECT_FALSE(xk_SoundInstance_IsPaused(store->GetInstance(mine)));
    Run("sound:stop_all()");
    EXPECT_EQ(Run("return sound:is_playing(" + std::to_string(other) + ")"), "false");
}

TEST_F(MenuSound, AOneShotLeavesThePlayingSetInTheUpdateAfterItEnds)
{
    WriteData("SOUNDS/default/TONE.WAV", Tone(440));
    store->Load(nullptr, "TONE");
    const std::string handle = Run("return sound:play('TONE')");
    EXPECT_EQ(Run("return sound:is_playing(" + handle + ")"), "true");
    // Ten steps of 0.02 s make 0.2 s, twice the length of the tone, which leaves several updates
    // after its end.
    for (int i = 0; i < 10; ++i) {
        Render(0.02f);
        Advance(0.02f);
    }
    EXPECT_EQ(Run("return sound:is_playing(" + handle + ")"), "false");
}

}  // namespace

}  // namespace XK::Test
