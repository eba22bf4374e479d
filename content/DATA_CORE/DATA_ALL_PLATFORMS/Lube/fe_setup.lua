-- The new-game screens: one setup screen for each game type (World Conquest "conquest_new",
-- Command Room "command_new", Classic "classic_new"); the campaign's screens are fe_campaign.lua's.
-- A setup screen chooses the map (from the maps that take the chosen number of players),
-- the seats (local humans and computer players), the first player's faction, how the board
-- is set up, the game's length and whether battles are animated, then starts the game.

local GAME_CONQUEST, GAME_COMMAND, GAME_CLASSIC = 0, 1, 2
local MAX_PLAYERS = 6

local LENGTHS = { { key = "FE_LENGTH_QUICK" }, { key = "FE_LENGTH_NORMAL" }, { key = "FE_LENGTH_EPIC" } }
local SETUPS = { { key = "FE_SETUP_RANDOM" }, { key = "FE_SETUP_CHOOSE" } }
local ON_OFF = { { key = "FE_OFF" }, { key = "FE_ON" } }
local FACTIONS = {
    { key = "FE_FACTION_1" }, { key = "FE_FACTION_2" }, { key = "FE_FACTION_3" },
    { key = "FE_FACTION_4" }, { key = "FE_FACTION_5" }, { key = "FE_FACTION_6" },
}

-- What the player has chosen so far, kept between visits to the screens: the seats, the map (its
-- number in the map list, 0 before any choice), the faction, and the session's board set-up,
-- length and animations, which the campaign and the tutorial set for their own games and each
-- visit here sets back.
Setup = { humans = 1, computers = 2, map = 0, faction = 1, board = 1, length = 2, animations = true }

local function seats()
    return Setup.humans + Setup.computers
end

-- The map choice of a screen that sets up `players` seats of the session's game type (each
-- screen makes its game type the session's): the open maps, then, outside Classic, the maps that
-- take the players but that a campaign mission has yet to open; and how many are open.
function fe_map_choice(players)
    local list = fe_maps_for(players, { map = 1 })
    local open = #list
    if fe_call(game_session, "get_game_type") == GAME_CLASSIC then
        return list, open
    end
    local offered = {}
    for _, index in ipairs(list) do
        offered[index] = true
    end
    for _, index in ipairs({ fe_game("get_map_indices_by_num_players", players, true) }) do
        if not offered[index] and campaign_mission_opening(index) then
            list[#list + 1] = index
        end
    end
    return list, open
end

local function map_name(index)
    return fe_game("get_map_name_by_index", index) or tostring(index)
end

-- The choice's names: each locked map marked with the mission that opens it, by its number in
-- the campaign, so the note fits on the row.
function fe_map_choice_names(players)
    local list, open = fe_map_choice(players)
    local names = {}
    for n, index in ipairs(list) do
        if n <= open then
            names[n] = { text = map_name(index) }
        else
            local note = string.format(tostring(tr("FE_MAP_LOCKED_BY")), campaign_mission_opening(index))
            names[n] = { text = map_name(index) .. " (" .. note .. ")" }
        end
    end
    return names
end

-- A game may start on the map at `place` of the choice: a locked map answers with the mission
-- that opens it.
function fe_map_choice_open(players, place)
    local list, open = fe_map_choice(players)
    if place <= open then
        return true
    end
    local mission = campaign_mission_opening(list[place])
    fe_message(tr("FE_MAP_LOCKED_START") .. " " .. tr(CAMPAIGN.missions[mission].key))
    return false
end

local function map_list()
    return fe_map_choice(seats())
end

local function map_names()
    return fe_map_choice_names(seats())
end

-- The chosen map's place in the choice. A map the list no longer holds (the seats changed) gives
-- way to the open map nearest to it in map order, which becomes the choice.
local function chosen_map()
    local list, open = map_list()
    for n, index in ipairs(list) do
        if index == Setup.map then
            return n
        end
    end
    local place, distance = 1, nil
    for n = 1, open do
        local d = math.abs(list[n] - Setup.map)
        if distance == nil or d < distance then
            place, distance = n, d
        end
    end
    Setup.map = list[place] or 0
    return place
end

-- After a change of seats: the chosen map stays when it takes them; otherwise the screen says
-- which map takes its place.
local function follow_seats()
    local before = Setup.map
    chosen_map()
    if before ~= 0 and Setup.map ~= before then
        fe_message(string.format(tostring(tr("FE_MAP_SEATS_CHANGED")), tostring(map_name(before)), seats(),
            tostring(map_name(Setup.map))))
    end
end

-- Starts the game on the chosen map; a locked map answers with the mission that opens it.
local function start_game()
    local place = chosen_map()
    if not fe_map_choice_open(seats(), place) then
        return
    end
    fe_call(game_session, "set_map_index", map_list()[place])
    fe_start_game(0)
end

-- Seats the active profile's player (a plain human player without one); in a network session
-- its network player is made at once.
function fe_seat_own_player()
    local active = fe_call(profile, "get_active")
    if active then
        fe_call(player_session_manager, "add_player_from_profile", active)
    else
        fe_call(player_session_manager, "add_human_player")
    end
end

-- Seats: the active profile's player first, then the other local humans, then the computers.
-- The session list is rebuilt whenever a count changes, so it always matches the screen.
local function seat_players()
    fe_call(player_session_manager, "reset")
    fe_seat_own_player()
    for n = 2, Setup.humans do
        -- Another human at this screen plays under a numbered name ("Player 2"), not under the
        -- name of the faction it has yet to be given.
        fe_call(player_session_manager, "add_human_player")
        fe_call(player_session_manager, "set_player_name", n - 1, tostring(tr("CLICK_TO_RENAME")))
    end
    fe_call(player_session_manager, "Rename_unset_hotseat_players")
    for _ = 1, Setup.computers do
        fe_call(player_session_manager, "add_ai_player")
    end
    fe_call(game_session, "set_number_of_players", Setup.humans + Setup.computers)
    -- The first human is seated on no faction yet; the step after it is the first faction.
    for _ = 1, Setup.faction do
        fe_game("cycle_player_faction", 1, 1)
    end
end

function fe_start_game(career)
    fe_leave_for_game("start", 0, career)
end

-- The intro animatic before the first campaign mission: any select or back, or a click of
-- either mouse button, skips it; a movie that cannot play is passed over at once.
Movie = { after = nil }

local function movie_done()
    fe_game("stop_movie")
    fe_back()
    local after = Movie.after
    Movie.after = nil
    if after then after() end
end

FeMovie = {
    initialise = function(menu, description) end,
    on_push = function(menu)
        if fe_game("play_movie") ~= false then
            movie_done()
        end
    end,
    on_update = function(menu)
        if Movie.after and fe_game("has_movie_finished") then
            movie_done()
        end
    end,
    on_input = function(menu, input)
        -- The movie has no items for the pointer to reach: its clicks are read as controls.
        if input:control_triggered(CONTROL_FRONTEND_SELECT) or input:control_triggered(CONTROL_FRONTEND_BACK)
            or input:control_triggered(CONTROL_FRONTEND_MOUSE_LEFT_CLICK)
            or input:control_triggered(CONTROL_FRONTEND_MOUSE_RIGHT_CLICK) then
            movie_done()
        end
        return true
    end,
}
local movie_menu = ui:create_menu("FeMovie", { name = "fe_movie" })

function fe_play_movie_then(after)
    Movie.after = after
    ui:push(movie_menu)
end

-- A choice of the session's that the set-up keeps in `Setup[field]` (a 1-based place in `values`)
-- and writes to the session as place + offset - 1.
local function session_choice(field, setter, values, offset)
    return function()
        return values
    end, function()
        return Setup[field]
    end, function(index)
        Setup[field] = index
        fe_call(game_session, setter, index + offset - 1)
    end
end

local function setup_screen(name, title, gameType)
    local lengthValues, lengthGet, lengthSet = session_choice("length", "set_game_length_type", LENGTHS, 0)
    local setupValues, setupGet, setupSet = session_choice("board", "set_setup_type", SETUPS, 0)
    fe_screen(name, {
        key = title,
        -- Wide enough for the longest map name with its lock note on one line in every language.
        row_w = 760,
        on_push = function()
            fe_call(game_session, "set_game_type", gameType)
            fe_call(game_session, "set_career_mission", -1)
            fe_call(game_session, "set_is_tutorial", false)
            fe_call(game_session, "set_setup_type", Setup.board - 1)
            fe_call(game_session, "set_game_length_type", Setup.length - 1)
            fe_call(game_session, "set_play_animations", Setup.animations)
            seat_players()
            chosen_map()
        end,
        rows = {
            {
                key = "FE_SETUP_MAP",
                wide = true,
                values = map_names,
                get = chosen_map,
                set = function(index)
                    Setup.map = map_list()[index]
                end,
            },
            {
                key = "FE_SETUP_HUMANS",
                values = function() return fe_counting(1, MAX_PLAYERS) end,
                get = function() return Setup.humans end,
                set = function(index)
                    Setup.humans = index
                    Setup.computers = math.max(0, math.min(Setup.computers, MAX_PLAYERS - index))
                    if Setup.humans + Setup.computers < 2 then
                        Setup.computers = 1
                    end
                    seat_players()
                    follow_seats()
                end,
            },
            {
                key = "FE_SETUP_COMPUTERS",
                values = function() return fe_counting(0, MAX_PLAYERS - Setup.humans) end,
                get = function() return Setup.computers + 1 end,
                set = function(index)
                    Setup.computers = math.max(index - 1, Setup.humans > 1 and 0 or 1)
                    seat_players()
                    follow_seats()
                end,
            },
            {
                key = "FE_SETUP_FACTION",
                values = function() return FACTIONS end,
                get = function() return Setup.faction end,
                set = function(index, step)
                    Setup.faction = index
                    fe_game("cycle_player_faction", 1, step)
                end,
            },
            { key = "FE_SETUP_BOARD", values = setupValues, get = setupGet, set = setupSet },
            { key = "FE_SETUP_LENGTH", values = lengthValues, get = lengthGet, set = lengthSet },
            {
                key = "FE_SETUP_ANIMATIONS",
                values = function() return ON_OFF end,
                get = function() return Setup.animations and 2 or 1 end,
                set = function(index)
                    Setup.animations = index == 2
                    fe_call(game_session, "set_play_animations", Setup.animations)
                end,
            },
            {
                key = "FE_START_GAME",
                action = start_game,
            },
            fe_back_row(),
        },
    })
end

setup_screen("conquest_new", "FE_TITLE_CONQUEST", GAME_CONQUEST)
setup_screen("command_new", "FE_TITLE_COMMAND", GAME_COMMAND)
setup_screen("classic_new", "FE_TITLE_CLASSIC", GAME_CLASSIC)

fe_screen("quick_game", {
    key = "FE_TITLE_QUICK",
    rows = {
        { key = "FE_GAME_CONQUEST", action = function() fe_open("conquest_new") end },
        { key = "FE_GAME_COMMAND", action = function() fe_open("command_new") end },
        { key = "FE_GAME_CLASSIC", action = function() fe_open("classic_new") end },
        fe_back_row(),
    },
})
