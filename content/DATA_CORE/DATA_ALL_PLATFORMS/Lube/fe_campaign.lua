-- The campaign's screens: "career_new" (the missions in order, each with its chapter and its
-- introduction, the saved campaign game and the tutorial) and "chapter_complete" (shown when
-- the player comes back from a won mission). A mission is open once the one before it is won.

local GAME_COMMAND = 1
local SETUP_AUTOMATIC = 0
local LENGTH_QUICK = 0
-- The tutorial: one human against two computer players on the first map (whose first continent
-- holds the country the tutorial's opening zoom shows).
local TUTORIAL_MAP = 1
local TUTORIAL_COMPUTERS = 2

Campaign = { mission = 1 }

local function mission_count()
    return #CAMPAIGN.missions
end

local function mission_won(mission)
    local active = fe_call(profile, "get_active")
    return fe_call(active, "get_mission", mission, 1) == 1
end

local function mission_open(mission)
    return mission == 1 or mission_won(mission - 1)
end

local function mission_names()
    local names = {}
    for n, mission in ipairs(CAMPAIGN.missions) do
        names[n] = { key = mission.key }
    end
    return names
end

local function mission_status()
    if mission_won(Campaign.mission) then
        return tr("FE_MISSION_WON")
    end
    return tr(mission_open(Campaign.mission) and "FE_MISSION_OPEN" or "FE_MISSION_CLOSED")
end

-- The campaign plays the active profile's player against the mission's computer players (the
-- mission file seats them when the game is built).
local function play_mission()
    local mission = Campaign.mission
    if not mission_open(mission) then
        fe_message(tr("FE_MISSION_LOCKED"))
        return
    end
    fe_call(game_session, "set_is_tutorial", false)
    fe_call(game_session, "set_game_type", GAME_COMMAND)
    fe_call(player_session_manager, "reset")
    fe_call(player_session_manager, "add_player_from_profile", fe_call(profile, "get_active"))
    if mission == 1 then
        fe_play_movie_then(function() fe_start_game(1) end)
    else
        fe_start_game(mission)
    end
end

local function play_tutorial()
    fe_call(fe_call(profile, "get_active"), "reset_tutorial")
    fe_call(game_session, "set_is_tutorial", true)
    fe_call(game_session, "set_game_type", GAME_COMMAND)
    fe_call(game_session, "set_setup_type", SETUP_AUTOMATIC)
    fe_call(game_session, "set_game_length_type", LENGTH_QUICK)
    fe_call(game_session, "set_map_index", TUTORIAL_MAP)
    fe_call(player_session_manager, "reset")
    fe_call(player_session_manager, "add_player_from_profile", fe_call(profile, "get_active"))
    for _ = 1, TUTORIAL_COMPUTERS do
        fe_call(player_session_manager, "add_ai_player")
    end
    fe_call(game_session, "set_number_of_players", 1 + TUTORIAL_COMPUTERS)
    fe_start_game(0)
end

-- Back from the campaign: to the main menu, also when a mission's end opened the campaign.
local function leave_campaign()
    fe_back_or_open("main")
end

-- The introduction stands under the rows, a paragraph as wide as the column.
local INTRO = { x = FE.ROW_X, y = FE.ROW_TOP + 6 * FE.ROW_STEP + 10, w = FE.ROW_W, h = 160 }

fe_screen("career_new", {
    key = "FE_TITLE_CAMPAIGN",
    on_back = leave_campaign,
    rows = {
        {
            key = "FE_CAMPAIGN_MISSION",
            -- A mission's name is long: it takes the row right of the short label.
            wide = true,
            values = mission_names,
            get = function() return Campaign.mission end,
            set = function(index) Campaign.mission = index end,
        },
        -- The chapter's name says "Chapter" itself, and takes the whole row: under a label it
        -- wrapped onto two lines in Spanish.
        {
            info = true,
            label = function() return tr(campaign_chapter(Campaign.mission).key) end,
        },
        { key = "FE_CAMPAIGN_PLAY", value = mission_status, action = play_mission },
        {
            key = "FE_CAMPAIGN_CONTINUE",
            action = function()
                if fe_game("save_game_exists", 0) then
                    fe_open("reload_campaign")
                else
                    fe_message(tr("FE_NO_SAVED_GAME"))
                end
            end,
        },
        { key = "FE_CAMPAIGN_TUTORIAL", action = play_tutorial },
        { key = "FE_BACK", action = leave_campaign },
        {
            info = true,
            at = INTRO,
            label = function() return tr(CAMPAIGN.missions[Campaign.mission].intro) end,
        },
    },
})

-- After a won mission: its chapter's closing text when it ends the chapter (with the maps it
-- opens), else the mission's; then on to the next mission or back to the campaign, with the
-- main menu under it.
Chapter = { mission = 1, first = false }

local function to_campaign(mission)
    Campaign.mission = math.max(1, math.min(mission, mission_count()))
    fe_back()
    fe_open("main")
    fe_open("career_new")
end

local function chapter_text()
    local chapter = campaign_chapter(Chapter.mission)
    if chapter and chapter.last == Chapter.mission then
        return tr(chapter.done)
    end
    return tr(Chapter.first and "FE_CHAPTER_FIRST_COMPLETE" or "FE_CHAPTER_COMPLETE")
end

fe_screen("chapter_complete", {
    key = "FE_TITLE_CHAPTER",
    can_close = false,
    on_back = function() to_campaign(Chapter.mission) end,
    rows = {
        {
            info = true,
            label = function()
                local chapter = campaign_chapter(Chapter.mission)
                return chapter and tr(chapter.key) or ""
            end,
        },
        {
            info = true,
            label = function()
                local mission = CAMPAIGN.missions[Chapter.mission]
                return mission and tr(mission.key) or ""
            end,
        },
        { info = true, label = chapter_text, at = { x = FE.ROW_X, y = FE.ROW_TOP + 2 * FE.ROW_STEP, w = FE.ROW_W, h = 150 } },
        {
            key = "FE_NEXT_MISSION",
            at = { y = FE.ROW_TOP + 5 * FE.ROW_STEP },
            enabled = function() return Chapter.mission < mission_count() end,
            action = function() to_campaign(Chapter.mission + 1) end,
        },
        {
            key = "FE_TITLE_CAMPAIGN",
            at = { y = FE.ROW_TOP + 6 * FE.ROW_STEP },
            action = function() to_campaign(Chapter.mission) end,
        },
    },
})

-- Called by the application when it comes back from a mission a local player won: `mission`
-- counts from 1; `first` is true when the mission was won for the first time.
function show_chapter_complete_screen(first, mission)
    Chapter.mission, Chapter.first = mission, first == true
    -- The game's end recorded the win in the profile; it is kept from now on.
    fe_game("save_profile_with_fail_check")
    fe_open("chapter_complete")
end
