// The menu animation player runs encoded timelines over 20 ms frames: waits, sub-parts, flights,
// and the "trigger" and "stop" events its item hears.
#include "engine/menu/parts/animation_part.h"
#include "engine/menu/parts/lube_animation_player.h"
#include "engine/menu/parts/menu_parts.h"
#include "engine/menu/tests/menu_fixture.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/time/clock.h"
#include "engine/menu/anim/data_manager.h"
#include "engine/menu/menu_item.h"
#include "testsupport/temp_dir.h"
#include "tools/menu_anim/menu_anim_source.h"

#include <filesystem>

namespace XK::Test {

namespace {

// A part whose every opcode refuses its record's arguments.
class RefusingPart final : public CLuaClass<RefusingPart>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<RefusingPart> kLuaMethods[];

    // The error is raised on the stream that carries the arguments, whatever the opcode.
    void ExecuteOpcode(int, IStack& stream) override { stream.Error("refused"); }
};
const char* const RefusingPart::kLuaTypeName = "RefusingPart";
// Holds only the terminating row, so the class adds no script methods of its own.
const LuaMethodRow<RefusingPart> RefusingPart::kLuaMethods[] = {{nullptr, nullptr}};

// Runs a player in a one-item menu, with its own data folder and a replayed clock. A test writes a
// timeline with Write, loads and plays it by script, steps frames with Update and reads with
// Events what the item heard. Play itself already runs the layer once and counts that pass as 20
// ms, so after n updates a wait has gathered (n + 1) * 20 ms.
class Player : public MenuTest {
protected:
    Player()
    {
        m_previous = std::filesystem::current_path();
        // Timelines are written under Data in the temporary folder, so that folder is made current
        // before the data path is constructed.
        std::filesystem::current_path(dir.Path());
        xk_DataPath_Construct();
        CLubeMIPDataManager::AcquireInstance();
        // With 0.02 in both values an update counts as 20 ms on any machine, which lets the tests
        // name exact frames.
        clock.playingBack = true;
        clock.speed = 1.0f;
        clock.values[3] = clock.values[4] = 0.02f;
        xk_Time_SetReplayClock(&clock);
        // The earlier factory is kept for the destructor. From here on a create_graphic record
        // makes a RefusingPart.
        m_graphic = xk_Lube_PartFactory(LubePartKind::Graphic);
        xk_Lube_SetPartFactory(LubePartKind::Graphic, [](CLubeMenuItem&) -> CLubeMenuItemPart* { return new RefusingPart; });
        EXPECT_EQ(Run(R"(
            M = {}
            function M.initialise(menu, d) menu:add_items({ { script = "P", w = 100, h = 20 } }) end
            events = {}
            frame = 0
            P = {}
            function P.initialise(item, menu) player = item:create_lube_animation_player() owner = item end
            function P.on_event(item, menu, id, name)
                events[#events + 1] = (id == player:get_part_id() and '' or id .. ':') .. name .. '@' .. frame
            end
            m = ui:create_menu("M", { name = "main" })
        )"),
                  "nil");
        // The script made one menu with one item whose first child is the player. Both pointers
        // are borrowed from the menu tree.
        item = lube.Menus()[0]->Items()[0];
        player = static_cast<CLubeMIPLubeAnimationPlayer*>(item->Root().Children()[0]);
    }
    // The menus go first, while the clock, the data manager and the data path they may use still
    // exist. The old folder is made current again before the member dir is destroyed, since some
    // platforms cannot remove the current folder.
    ~Player() override
    {
        lube.Shutdown();
        xk_Lube_SetPartFactory(LubePartKind::Graphic, m_graphic);
        xk_Time_SetReplayClock(nullptr);
        CLubeMIPDataManager::ReleaseInstance();
        xk_DataPath_Destroy();
        std::filesystem::current_path(m_previous);
    }

    // Encodes a timeline into "Data/<name>.BIN".
    void Write(const std::string& name, const std::string& source)
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        // An ASSERT here leaves only Write, so after a failed encoding the test runs on without
        // its file.
        ASSERT_TRUE(xk_MenuAnim_Encode(source, &bytes, &error)) << error;
        dir.Write("Data/" + name + ".BIN", std::string(bytes.begin(), bytes.end()));
    }
    // One item update: the part tree, then the post-update that sends the events.
    void Update(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            // The counter moves before the update, so events of the first update are logged with
            // @1.
            Run("frame = frame + 1");
            item->Update();
        }
    }
    // Empties the log as it reads, so each call returns only the events since the one before.
    std::string Events() { return Run("local text = table.concat(events, ' ') events = {} return text"); }
    std::string Status() { return Run("return tostring(player:get_status())"); }
    // Null when the player has no such part. The pointer must not be used after the part is
    // removed.
    CLubeMenuItemPart* Sub(std::uint32_t id) { return player->FindPart(id); }

    TempDir dir;
    ReplayClock clock;
    CLubeMenuItem* item = nullptr;
    CLubeMIPLubeAnimationPlayer* player = nullptr;

private:
    std::filesystem::path m_previous;
    LubePartFactory m_graphic = nullptr;
};

TEST_F(Player, AWaitHoldsTheLayerEndUntilTheGatheredTimeExceedsIt)
{
    // Play gathers 20 ms, and 24 updates bring it to exactly 500, which is not yet over the wait;
    // update 25 makes 520.
    Write("WAIT", "layer 1\n wait 0 0.5\n timeline_end 0\n");
    Run("player:load('WAIT') player:play(1, 1, 1)");
    int stopAt = 0;
    // Bounded at 30 updates, so a layer that never ends fails the check instead of hanging the
    // test.
    for (int update = 1; update <= 30 && stopAt == 0; ++update) {
        Update();
        if (Events() == "stop@" + std::to_string(update))
            stopAt = update;
    }
    EXPECT_EQ(stopAt, 25) << "the first update whose gathered 520 ms exceed the 500 ms wait";
    EXPECT_EQ(Status(), "false");
    Update(5);
    EXPECT_EQ(Events(), "") << "stop is sent once";
}

TEST_F(Player, PlaysCountLayersAndFallBackOnAMissingOne)
{
    // Layer 0 also addresses part 7, which is never created; the record is passed over and part 5
    // is still made.
    Write("MOVES", R"(
        layer 0
          create_animation 5
          set_position_x 7 50
          content_end 0
        layer 1
          wait 0 10
          timeline_end 0
        layer 2
          move_x 5 10
          timeline_end 0
    )");
    Run("player:load('MOVES')");
    ASSERT_NE(Sub(5), nullptr) << "layer 0 ran at load";
    EXPECT_EQ(Status(), "false");

    // The arguments are the layer, the fallback layer and the count. Three runs of move_x by 10
    // bring the part from 0 to 30 before play returns, but the stop event waits for the next
    // update.
    Run("player:play(2, 2, 3)");
    EXPECT_EQ(Sub(5)->m_position.x, 30.0f) << "a layer without waits runs its count within play";
    EXPECT_EQ(Status(), "false");
    Update();
    EXPECT_EQ(Events(), "stop@1");

    // Layer 9 does not exist, so layer 2 runs once, from 30 to 40. Its stop event stays pending
    // through the calls below.
    Run("player:play(9, 2, 1)");
    EXPECT_EQ(Sub(5)->m_position.x, 40.0f) << "a missing layer plays the fallback";
    EXPECT_FALSE(Sub(5)->m_visible) << "play hides the sub-parts";

    // The ten-second wait keeps this play running, so the status can show that the next call, with
    // no layer to play, did not end it.
    Run("player:play(1, 1, 2)");
    Run("player:play(8, 9, 1)");
    EXPECT_EQ(Status(), "true") << "with both layers missing the running play goes on";
    Run("player:stop()");
    Update();
    EXPECT_EQ(Status(), "false");
    EXPECT_EQ(Events(), "stop@2") << "stop sends nothing; the earlier stop waited for a post-update";

    // Nothing in layer 2 waits, so only the pass limit makes play return. It has added 10 for each
    // allowed pass to the 40, and the passes still left keep the status true.
    Run("player:play(2, 2, -1)");
    EXPECT_EQ(Status(), "true") << "a count of -1 is the largest count, not a hang";
    EXPECT_EQ(Sub(5)->m_position.x, 40.0f + 10.0f * float(CLubeMIPLubeAnimationPlayer::kMaxPassesPerUpdate));
}

TEST_F(Player, AnIdLookedUpBeforeItsPartExistsStaysUnansweredUntilLoad)
{
    // The first record asks for part 7 before it is created, and the miss is remembered. The later
    // set to 60 and layer 1's set to 70 are then ignored too, which leaves both coordinates at 0.
    Write("EARLY", R"(
        layer 0
          set_position_x 7 50
          create_animation 7
          set_position_x 7 60
          content_end 0
        layer 1
          set_position_y 7 70
          timeline_end 0
    )");
    Write("LATE", "layer 0\n create_animation 7\n set_position_x 7 60\n content_end 0\n"
                  "layer 1\n set_position_x 7 10\n trigger_point 7 1\n bring_to_front 7\n timeline_end 0\n");
    // Load builds the parts anew, so Sub(7) is asked again after each load instead of keeping the
    // old pointer.
    Run("player:load('EARLY') player:play(1, 1, 1)");
    ASSERT_NE(Sub(7), nullptr);
    EXPECT_EQ(Sub(7)->m_position.x, 0.0f);
    EXPECT_EQ(Sub(7)->m_position.y, 0.0f);
    Run("player:load('LATE')");
    EXPECT_EQ(Sub(7)->m_position.x, 60.0f) << "load forgets the lookups";

    // A script may take a sub-part away; the player looks it up afresh.
    Run("owner:remove_part(owner:get_part_by_id(7))");
    EXPECT_EQ(Sub(7), nullptr);
    // Layer 1 addresses the removed part three times. A remembered pointer would dangle here, and
    // a launch would add a trigger event to the log.
    Run("player:play(1, 1, 1)");
    Update();
    EXPECT_EQ(Events(), "stop@1") << "records for the removed part are ignored";
}

TEST_F(Player, ALaunchedPartFliesLandsAndTriggers)
{
    // In layer 1 the simple trigger fires at once without a part, while part 4 flies on after the
    // layer has ended. The wait in layer 2 keeps that layer running, so no stop event mixes with
    // its triggers.
    Write("FLY", R"(
        layer 0
          create_animation 4
          create_animation 6
          content_end 0
        layer 1
          trigger_point 4 1
          trigger_point_simple 0
          timeline_end 0
        layer 2
          trigger_point 6 2
          wait 0 10
          timeline_end 0
    )");
    Run("player:load('FLY') player:play(1, 1, 1)");
    CLubeMenuItemPart* part = Sub(4);
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->m_visible);
    Update();
    EXPECT_EQ(Events(), "trigger@1 stop@1");
    // Twelve updates make 240 ms of the 500 ms flight, so x is -1280 * 240 / 500 = -614.4.
    Update(11);
    EXPECT_NEAR(part->m_position.x, -1280.0f * 240.0f / 500.0f, 0.01f) << "linear to the left";
    EXPECT_LT(part->m_position.y, -20.0f) << "along an arc";
    // Update 25 completes the 500 ms and puts the part at its target, still visible and with no
    // event sent. Landing needs an update that finds no transition left, which is number 26.
    Update(13);
    EXPECT_EQ(part->m_position.x, -1280.0f);
    EXPECT_EQ(part->m_position.y, 0.0f);
    EXPECT_TRUE(part->m_visible);
    EXPECT_EQ(Events(), "");
    Update();
    EXPECT_FALSE(part->m_visible) << "landed in the first update without its transition";
    EXPECT_EQ(Events(), "trigger@26");

    // The arguments are the horizontal distance, the vertical move, the time and the lob flag. The
    // part moves across by its own width less the distance, so 100 moves it to its width - 100.
    Run("player:set_projectile_parms(100, 40, 0)");
    Run("player:play(2, 2, 1)");
    part = Sub(6);
    EXPECT_EQ(part->m_position.x, part->m_size.x - 100.0f) << "time 0 moves it at once";
    EXPECT_EQ(part->m_position.y, 40.0f);
    // The count stands at 26: update 27 ends the transition of no length, and update 28 finds none
    // and lands.
    Update(2);
    EXPECT_EQ(Events(), "trigger@28") << "the move at once still lands in an update of its own";

    Run("player:set_projectile_parms(0, 30, 1, true)");
    Run("player:play(2, 2, 1)");
    EXPECT_EQ(part->FindTransition(&part->m_position.y)->kind, kTransitionEaseLob);
    EXPECT_EQ(part->FindTransition(&part->m_position.x)->kind, kTransitionLinear) << "width less 0 is the move";
    // An explicit nil differs from a missing argument: nil keeps the lob set before, while leaving
    // the argument out, as below, turns it off.
    Run("player:set_projectile_parms(0, 30, 1, nil)");
    Run("player:play(2, 2, 1)");
    EXPECT_EQ(part->FindTransition(&part->m_position.y)->kind, kTransitionEaseLob) << "nil keeps the lob";
    Run("player:set_projectile_parms(0, 30, 1)");
    Run("player:play(2, 2, 1)");
    EXPECT_EQ(part->FindTransition(&part->m_position.y)->kind, kTransitionLinear);
}

TEST_F(Player, ARecordAPartRefusesChangesNothingAndTheLayerGoesOn)
{
    // Part 3 comes from the replaced factory, so its set_position raises an error. The trigger and
    // the layer end after it must still run in the same play.
    Write("REFUSE", "layer 0\n create_graphic 3\n content_end 0\nlayer 1\n set_position 3 1 2\n"
                    " trigger_point_simple 0\n timeline_end 0\n");
    Run("player:load('REFUSE') player:play(1, 1, 1)");
    ASSERT_NE(Sub(3), nullptr);
    Update();
    EXPECT_EQ(Events(), "trigger@1 stop@1");
}

TEST_F(Player, AnEncodedMoveCarriesThePartTwoHundredPixelsInASecond)
{
    // The move is relative and starts from the 40 set in layer 0, so the part should come to rest
    // near 240.
    Write("SLIDE", R"(
        layer 0
          create_animation 2
          set_position 2 40 100
          content_end 0
        layer 1
          move_x 2 200 1.0
          wait 0 1.0
          timeline_end 0
    )");
    Run("player:load('SLIDE') player:play(1, 1, 1)");
    CLubeMenuItemPart* part = Sub(2);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->m_position.x, 40.0f);
    // Fifty updates are the whole second. The wait has then gathered 1020 ms with the pass made in
    // play, over its 1000, so stop arrives in update 50 and not in 49.
    Update(50);
    EXPECT_NEAR(part->m_position.x - 40.0f, 200.0f, 2.0f);
    EXPECT_EQ(Events(), "stop@50");
}

}  // namespace

}  // namespace XK::Test
