// The audio part plays one sound of the menu sound store and hands it its volume and pan each
// update; the position reporter remembers where it was last drawn.
#include "engine/menu/anim/data_manager.h"
#include "engine/menu/parts/audio_part.h"
#include "engine/menu/parts/lube_animation_player.h"
#include "engine/menu/parts/position_reporter.h"
#include "engine/menu/sound/sound_store.h"
#include "engine/menu/tests/menu_fixture.h"
#include "engine/render/viewport.h"

#include "engine/script/lua_host.h"
#include "engine/sound/tests/sound_fixture.h"
#include "tools/menu_anim/menu_anim_source.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <string>

namespace XK::Test {

namespace {

// The test body and the scripts work on the same part: scripts reach it as the global "audio", the
// test through `part`, and the store shows what the two did. The store is acquired before the part
// exists and released after it is gone, since deleting a part changes the store's instances and
// sounds.
class AudioPart : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        store = CLubeSoundStore::Acquire();
        store->SetBaseFolder("SOUNDS");
        store->SetFolder(0, "default");
        // Short enough that Advance(1.0f) runs past its end when it is played without looping.
        const std::string tone = MakeWav(WavSpec{}, Pcm16(Sine(440, 22050, 0.1f)));
        // The nested folders let a test tell a sound's path from the name it gets in the store,
        // which is the part after the last backslash.
        WriteData("SOUNDS/default/MENU/FX/CLICK.WAV", tone);
        WriteData("SOUNDS/default/BEEP.WAV", tone);
        part = new CLubeMIPAudio;
        // The class is registered with this Lua state before an object of it is pushed. The push
        // leaves the object on the stack and lua_setglobal pops it again.
        CLubeMIPAudio::Register(L);
        CLubeMIPAudio::PushObject(host.GetStack(), part);
        lua_setglobal(L, "audio");
    }
    void TearDown() override
    {
        // Null when a test has already deleted the part, which delete accepts. The Lua state is
        // still open here, because `host` is a member and goes only with the fixture.
        delete part;
        CLubeSoundStore::Release();
        SoundTest::TearDown();
    }

    // Runs a chunk and gives its one result as text. A chunk that returns nothing yields "nil",
    // because lua_pcall pads to one result. A script error comes back as text starting "error: ",
    // so a call that ignores the result also ignores a failing script.
    std::string Run(const std::string& source)
    {
        // The previous run leaves its result on the stack, so it is cleared here.
        lua_settop(L, 0);
        // Loading and running both leave their message on top of the stack when they fail, so one
        // branch reports either.
        if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            return std::string("error: ") + lua_tostring(L, -1);
        // lua_tostring gives null for a boolean, so booleans are spelled out first. Nil, tables
        // and objects also give null and end up as their type name.
        const char* text = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : lua_tostring(L, -1);
        return text ? text : lua_typename(L, lua_type(L, -1));
    }
    // Looks the handle up afresh on each call, since every new play changes it; null once the
    // instance is gone.
    SoundInstance* Playing() const { return store->GetInstance(part->m_playHandle); }

    CLua host;
    // Initialised from `host`, so it must stay declared after it: members are initialised in order
    // of declaration.
    lua_State* L = host.GetState().GetLuaState();
    CLubeSoundStore* store = nullptr;
    CLubeMIPAudio* part = nullptr;
};

TEST_F(AudioPart, LoadNamesTheSoundAfterTheLastPathComponent)
{
    // The backslashes are escaped twice: four in the C++ literal are two in the Lua source and one
    // in the path the part receives, MENU\FX\CLICK.
    EXPECT_EQ(Run("return audio:load('MENU\\\\FX\\\\CLICK')"), "true");
    const int click = part->m_soundId;
    EXPECT_EQ(store->FindByName("CLICK"), click);
    EXPECT_EQ(Run("return audio:load('MENU\\\\FX\\\\CLICK')"), "true");
    EXPECT_EQ(part->m_soundId, click) << "the same path keeps the sound";
    EXPECT_EQ(store->FindByName("CLICK"), click) << "and releases nothing";

    EXPECT_EQ(Run("return audio:load('BEEP')"), "true") << "a path without a backslash is its own name";
    EXPECT_EQ(part->m_soundId, store->FindByName("BEEP"));
    EXPECT_EQ(store->FindByName("CLICK"), -1) << "another sound releases the one held before";

    // A failed load does not fall back to the old sound: BEEP is released and the id becomes -1,
    // which leaves play with nothing to start.
    EXPECT_EQ(Run("return audio:load('MISSING')"), "false");
    EXPECT_EQ(part->m_soundId, -1);
    EXPECT_EQ(store->FindByName("BEEP"), -1);
    EXPECT_EQ(Run("return audio:play()"), "false");
}

TEST_F(AudioPart, PlayTakesLoopAndVolumeAndUpdatesHandThemOn)
{
    Run("audio:load('BEEP')");
    EXPECT_EQ(Run("return audio:play()"), "true");
    ASSERT_NE(Playing(), nullptr);
    EXPECT_EQ(Playing()->flags & kSoundLoop, 0u) << "once by default";
    // Volume and pan reach the instance in Update, so the checks on Playing() come after it.
    part->Update();
    EXPECT_FLOAT_EQ(Playing()->volume, 1.0f);
    EXPECT_NE(Playing()->flags & kSoundPanned, 0u);

    // Kept because the next play overwrites the part's handle, and the test still has to look up
    // the old instance.
    const int first = part->m_playHandle;
    EXPECT_EQ(Run("return audio:play(true, 0.5)"), "true");
    EXPECT_EQ(store->GetInstance(first), nullptr) << "a new play stops the previous sound";
    EXPECT_EQ(Run("return audio:get_volume()"), "0.5") << "the part takes the volume at once";
    EXPECT_NE(Playing()->flags & kSoundLoop, 0u);
    part->Update();
    EXPECT_FLOAT_EQ(Playing()->volume, 0.5f) << "the sound takes it in the next update";

    // The pan runs from 0 to -1 over 2 seconds. AdvanceAll(1000) covers half of that, giving 0 +
    // (-1 * 1000 / 2000) = -0.5, and the second call completes it. Update then passes the current
    // value to the sound.
    Run("audio:set_pan(-1, 2)");
    part->AdvanceAll(1000);
    part->Update();
    EXPECT_FLOAT_EQ(Playing()->panX, -0.5f) << "a timed pan sweeps the playing sound";
    part->AdvanceAll(1000);
    part->Update();
    EXPECT_FLOAT_EQ(Playing()->panX, -1.0f);
    // Without a duration the values apply at once, so an Update with no AdvanceAll before it is
    // enough.
    Run("audio:set_fb_pan(1) audio:set_volume(0.25)");
    part->Update();
    EXPECT_FLOAT_EQ(Playing()->panY, 1.0f);
    EXPECT_FLOAT_EQ(Playing()->volume, 0.25f);
}

TEST_F(AudioPart, TheHandleIsDroppedInTheUpdateAfterTheSoundEnds)
{
    Run("audio:load('BEEP') audio:play()");
    // The sound ends in here, but the part learns of it in its own Update and holds the old handle
    // until then.
    Advance(1.0f);
    EXPECT_NE(part->m_playHandle, -1);
    part->Update();
    EXPECT_EQ(part->m_playHandle, -1) << "a sound that ended by itself";
    part->Update();
    // The final "return 1" is reached only if none of the three calls raises an error; otherwise
    // Run would give the error text.
    EXPECT_EQ(Run("audio:stop() audio:pause() audio:resume() return 1"), "1") << "nothing to act on";

    // Looped, so the sound cannot run out by itself while pause, resume and stop are tried.
    Run("audio:play(true)");
    Advance(0.01f);
    Run("audio:pause()");
    EXPECT_EQ(Playing()->state, kSoundPaused);
    Run("audio:resume()");
    EXPECT_NE(Playing()->state, kSoundPaused);
    Run("audio:stop()");
    EXPECT_NE(part->m_playHandle, -1) << "kept until the next update";
    part->Update();
    EXPECT_EQ(part->m_playHandle, -1);
}

TEST_F(AudioPart, DestroyingThePartStopsAndReleasesItsSound)
{
    Run("audio:load('BEEP') audio:play(true)");
    // Copied before the delete, as the part's members cannot be read afterwards.
    const int handle = part->m_playHandle;
    delete part;
    // Keeps TearDown from deleting the part a second time.
    part = nullptr;
    EXPECT_EQ(store->GetInstance(handle), nullptr);
    EXPECT_EQ(store->FindByName("BEEP"), -1);
}

TEST_F(AudioPart, ATimelineLoadsSoundsAndPlaysThemPannedByItsScreenPosition)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    // The timeline loads the file BEEP under the name "boop" and then asks for three plays: by
    // that name, by an unknown name and with no name. The checks below find an instance 0 but no
    // instance 1, so just one of them started a sound.
    ASSERT_TRUE(xk_MenuAnim_Encode(R"(
        layer 1
          audio_load 0 "BEEP" "boop"
          audio_play 0 "boop"
          audio_play 0 "unknown"
          audio_play 0
          timeline_end 0
    )", &bytes, &error)) << error;
    WriteData("SOUNDS.BIN", std::string(bytes.begin(), bytes.end()));
    CLubeMIPDataManager::AcquireInstance();
    {
        // The inner scope destroys the player before the data manager it loads from is released.
        CLubeMIPLubeAnimationPlayer player(nullptr);
        player.Load("SOUNDS");
        // Drawn before the timeline runs, so that the player already has a screen position when
        // the sound starts. With x = 320 on a canvas 1280 wide the pan is 320 / 1280 * 2 - 1 =
        // -0.5.
        player.Render(xkM23{1, 0, 0, 1, 320, 0}, 255);
        ASSERT_TRUE(player.Play(1, 1, 1));
        player.Advance(20.0f);
        EXPECT_EQ(store->FindByName("BOOP"), 0);
        SoundInstance* played = store->GetInstance(0);
        ASSERT_NE(played, nullptr);
        EXPECT_FLOAT_EQ(played->panX, -0.5f) << "a quarter of the canvas from the left";
        EXPECT_FLOAT_EQ(played->panY, 1.0f);
        EXPECT_EQ(store->GetInstance(1), nullptr) << "a name no sound has plays nothing";
    }
    CLubeMIPDataManager::ReleaseInstance();
}

TEST_F(MenuTest, APositionReporterReportsWhereItsParentPlacesIt)
{
    Viewport viewport{};
    viewport.width = 1280;
    viewport.height = 720;
    Viewport* list[] = {&viewport};
    lube.SetViewports(list, 1);
    ASSERT_EQ(Run(R"(
        M = {}
        function M.initialise(menu, d) menu:add_items({ { script = "B" } }) end
        B = {}
        function B.initialise(item, menu)
            holder = item:create_tile()
            holder:set_position(100, 50)
            reporter = item:create_position_reporter(holder)
        end
        ui:push(ui:create_menu("M", {}))
    )"), "nil");
    EXPECT_EQ(Run("local x, y = reporter:get_screen_position() return x .. ',' .. y"), "0,0") << "before its first draw";
    Frame();
    EXPECT_EQ(Run("local x, y = reporter:get_screen_position() return x .. ',' .. y"), "100,50");
    // Reads the field without calling it: a missing method is simply nil, where a call would raise
    // an error.
    EXPECT_EQ(Run("return reporter.set_position"), "nil") << "its placement is its parent's";
    // Hiding and moving together makes the check tell: a reporter that was still being drawn would
    // answer 300,200.
    Run("holder:hide() holder:set_position(300, 200)");
    Frame();
    EXPECT_EQ(Run("local x, y = reporter:get_screen_position() return x .. ',' .. y"), "100,50")
        << "a hidden ancestor keeps the last drawn position";
}

}  // namespace

}  // namespace XK::Test
