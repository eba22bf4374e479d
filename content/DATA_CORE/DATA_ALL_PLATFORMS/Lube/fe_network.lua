-- The network game's screens: hosting a game on the local network, searching for one and
-- joining it, and the lobby where the players gather until the host starts the game. The
-- network game calls the functions at the end ("start_lobby_countdown", the table "session")
-- when something happens in the session.

local MAX_SEATS = 6
local LIST_ROWS = 5
local COUNTDOWN_MS = 5000
local NO_FACTION = 99
local PLAYER_LOCAL_AI = 2
local PLAYER_REMOTE_AI = 3
local GAME_TYPES = { { key = "FE_GAME_CONQUEST" }, { key = "FE_GAME_COMMAND" }, { key = "FE_GAME_CLASSIC" } }
local GAME_TYPE_KEYS = { ["World Conquest"] = "FE_GAME_CONQUEST", ["Command Room"] = "FE_GAME_COMMAND", ["Classic"] = "FE_GAME_CLASSIC" }
local LENGTHS = { { key = "FE_LENGTH_QUICK" }, { key = "FE_LENGTH_NORMAL" }, { key = "FE_LENGTH_EPIC" } }
local FACTION_KEYS = { "FE_FACTION_1", "FE_FACTION_2", "FE_FACTION_3", "FE_FACTION_4", "FE_FACTION_5", "FE_FACTION_6" }

-- The host's settings, the search results and the lobby's state.
Lan = { match = 1, type = 1, seats = 2, map = 1, length = 2, sessions = {}, searching = false }
Lobby = { countdown_end = nil, starting = false }

local function now()
    return fe_game("get_time_ms") or 0
end

-- The host screen's game type becomes the session's as the player chooses it, so its map list
-- and the maps it marks locked follow its own Game Type row.
local function set_host_game_type(index)
    Lan.type = index
    fe_call(game_session, "set_game_type", index - 1)
end

-- The map choice for the chosen number of seats (the open maps, then the locked ones); a place
-- beyond it goes back to the first map.
local function host_maps()
    local list = fe_map_choice(Lan.seats)
    if Lan.map > #list then
        Lan.map = 1
    end
    return list
end

local function seat_count()
    return fe_call(player_session_manager, "get_number_of_players") or 0
end

local function is_host()
    return fe_call(network, "get_is_session_host") == true
end

-- This machine's own seat (0-based), or nil.
local function own_seat()
    local first = fe_call(player_session_manager, "get_first_local_human")
    return first and first > 0 and first - 1 or nil
end

local function faction_text(faction)
    local key = FACTION_KEYS[(faction or NO_FACTION) + 1]
    return key and tr(key) or tr("FE_LOBBY_FACTION_RANDOM")
end

local function top_name()
    local top = ui:get_focus_menu()
    return top and top:get_name()
end

-- The network menus: the local network's and the online one lead to the same screens.
local NETWORK_MENUS = { mp_lan = true, mp_online = true }

-- Closes the screens above the network menu (the lobby, and the host or search screen below it).
local function back_to_network_menu()
    for _ = 1, 3 do
        if NETWORK_MENUS[top_name()] or top_name() == nil then
            return
        end
        fe_back()
    end
end

-- Leaves the session (if any) and the lobby, back to the network menu.
local function leave_lobby()
    Lobby.countdown_end, Lobby.starting = nil, false
    fe_call(network, "stop_enumerating_sessions")
    fe_call(network, "disconnect")
    fe_call(player_session_manager, "reset")
    back_to_network_menu()
end

-- Host a game ---------------------------------------------------------------------------

-- An online game may be ranked: its result changes the players' ratings on the online boards.
local MATCHES = { { key = "FE_MP_MATCH_PLAYER" }, { key = "FE_MP_MATCH_RANKED" } }

-- The host screen of the local network's menu, and the online one's, which starts with the
-- choice of a player or a ranked match.
local function host_screen(name, online)
    local rows = {
        {
            key = "FE_MP_GAME_TYPE",
            values = function() return GAME_TYPES end,
            get = function() return Lan.type end,
            set = set_host_game_type,
        },
        {
            key = "FE_MP_SEATS",
            values = function() return fe_counting(2, MAX_SEATS) end,
            get = function() return Lan.seats - 1 end,
            set = function(index) Lan.seats = index + 1 end,
        },
        {
            key = "FE_SETUP_MAP",
            wide = true,
            values = function() return fe_map_choice_names(Lan.seats) end,
            get = function()
                host_maps()
                return Lan.map
            end,
            set = function(index) Lan.map = index end,
        },
        {
            key = "FE_SETUP_LENGTH",
            values = function() return LENGTHS end,
            get = function() return Lan.length end,
            set = function(index) Lan.length = index end,
        },
        {
            key = "FE_MP_CREATE",
            action = function()
                if not fe_map_choice_open(Lan.seats, Lan.map) then
                    return
                end
                fe_call(game_session, "set_game_type", Lan.type - 1)
                fe_call(game_session, "set_map_index", host_maps()[Lan.map])
                fe_call(game_session, "set_game_length_type", Lan.length - 1)
                fe_call(game_session, "set_number_of_players", Lan.seats)
                -- The host's own seat first: the session is listed under its player's name.
                fe_call(player_session_manager, "reset")
                fe_seat_own_player()
                fe_call(network, "set_ranked", online and Lan.match == 2)
                -- A refusal shows its own message; success arrives at session.after_create_session.
                fe_call(network, "start_create_session", "after_create_session")
            end,
        },
        fe_back_row(),
    }
    if online then
        table.insert(rows, 1, {
            key = "FE_MP_MATCH",
            values = function() return MATCHES end,
            get = function() return Lan.match end,
            set = function(index) Lan.match = index end,
        })
    end
    fe_screen(name, {
        key = "FE_TITLE_MP_HOST",
        -- Wide enough for the longest map name with its lock note, as the set-up screens.
        row_w = 760,
        on_push = function() set_host_game_type(Lan.type) end,
        rows = rows,
    })
end

host_screen("mp_host", false)
host_screen("mp_host_online", true)

-- Find a game ---------------------------------------------------------------------------

local function stop_search()
    fe_call(network, "stop_enumerating_sessions")
    fe_call(network, "disconnect")
end

local function session_line(n)
    return {
        label = function()
            local found = Lan.sessions[n]
            if found then
                return fe_call(found, "get_name") or "?"
            end
            if n ~= 1 then
                return ""
            end
            return tr(Lan.searching and "FE_MP_SEARCHING" or "FE_MP_NO_GAMES")
        end,
        value = function()
            local found = Lan.sessions[n]
            if not found then
                return ""
            end
            local kind = GAME_TYPE_KEYS[fe_call(found, "get_type") or ""]
            local seats = "  " .. (fe_call(found, "get_number_of_players") or 0) .. "/" .. (fe_call(found, "get_max_players") or 0)
            local line = kind and tr(kind) .. seats or seats
            return fe_call(found, "get_ranked") == true and line .. ", " .. tr("FE_MP_MATCH_RANKED") or line
        end,
        enabled = function() return Lan.sessions[n] ~= nil end,
        action = function()
            local found = Lan.sessions[n]
            if not found then
                return
            end
            fe_call(player_session_manager, "reset")
            if fe_call(network, "start_join_session", found, "after_join_session") then
                fe_open("mp_joining")
            else
                fe_message(tr("NET_GAME_GONE"))
            end
        end,
    }
end

local searchRows = {}
for n = 1, LIST_ROWS do
    searchRows[n] = session_line(n)
end
searchRows[#searchRows + 1] = {
    key = "FE_BACK",
    action = function()
        stop_search()
        fe_back()
    end,
}

fe_screen("mp_search", {
    key = "FE_TITLE_MP_SEARCH",
    on_push = function()
        Lan.sessions = {}
        Lan.searching = true
        if not fe_call(network, "start_enumerating_sessions") then
            fe_back()
        end
    end,
    on_back = function()
        stop_search()
        fe_back()
    end,
    on_update = function()
        Lan.searching = fe_call(network, "get_is_enumerating_sessions") == true
        Lan.sessions = { fe_call(network, "get_sessions") }
    end,
    live = true,
    rows = searchRows,
})

-- Shown while a join runs; the join's end closes it, and so does a join that is no longer
-- running (cancelled, or failed without a word).
fe_screen("mp_joining", {
    key = "FE_TITLE_MP_SEARCH",
    can_close = false,
    live = true,
    on_update = function()
        if top_name() == "mp_joining" and fe_call(network, "get_is_joining_session") == false
            and not fe_call(network, "get_is_in_session") then
            fe_back()
        end
    end,
    rows = {
        { key = "FE_MP_JOINING", info = true },
        {
            key = "FE_MP_CANCEL",
            enabled = function() return fe_call(network, "get_is_cancelling") ~= true end,
            action = function() fe_call(network, "cancel") end,
        },
    },
})

-- The lobby ---------------------------------------------------------------------------------

local function seat_line(n)
    return {
        info = true,
        label = function()
            if n > seat_count() then
                return n <= (fe_call(game_session, "get_number_of_players") or MAX_SEATS) and tr("FE_LOBBY_OPEN_SEAT") or ""
            end
            return fe_call(player_session_manager, "get_player_name", n - 1) or ""
        end,
        value = function()
            if n > seat_count() then
                return ""
            end
            return faction_text(fe_call(player_session_manager, "get_player_faction", n - 1))
        end,
    }
end

-- The local computer seats, 0-based, in list order.
local function computer_seats()
    local seats = {}
    for n = 0, seat_count() - 1 do
        if fe_call(player_session_manager, "get_player_type", n) == PLAYER_LOCAL_AI then
            seats[#seats + 1] = n
        end
    end
    return seats
end

-- Every computer seat, this machine's or the host's: a client counts the host's.
local function computer_count()
    local count = 0
    for n = 0, seat_count() - 1 do
        local kind = fe_call(player_session_manager, "get_player_type", n)
        if kind == PLAYER_LOCAL_AI or kind == PLAYER_REMOTE_AI then
            count = count + 1
        end
    end
    return count
end

local function lobby_seats()
    return math.min(fe_call(game_session, "get_number_of_players") or MAX_SEATS, MAX_SEATS)
end

-- Every seat still on "random" gets the next free faction, so that every machine starts
-- with the same factions (the host tells the others of each change).
local function settle_factions()
    for n = 1, seat_count() do
        if fe_call(player_session_manager, "get_player_faction", n - 1) == NO_FACTION then
            fe_game("cycle_player_faction", n, 1)
        end
    end
end

local lobbyRows = {}
for n = 1, MAX_SEATS do
    lobbyRows[n] = seat_line(n)
end
lobbyRows[#lobbyRows + 1] = {
    key = "FE_SETUP_FACTION",
    values = function()
        local list = {}
        for n, key in ipairs(FACTION_KEYS) do
            list[n] = { key = key }
        end
        list[#list + 1] = { key = "FE_LOBBY_FACTION_RANDOM" }
        return list
    end,
    get = function()
        local seat = own_seat()
        local faction = seat and fe_call(player_session_manager, "get_player_faction", seat) or NO_FACTION
        return FACTION_KEYS[faction + 1] and faction + 1 or #FACTION_KEYS + 1
    end,
    set = function(index, step)
        local seat = own_seat()
        if seat then
            fe_game("cycle_player_faction", seat + 1, step)
        end
    end,
    enabled = function() return not Lobby.countdown_end end,
}
lobbyRows[#lobbyRows + 1] = {
    key = "FE_LOBBY_COMPUTERS",
    values = function() return fe_counting(0, MAX_SEATS) end,
    get = function() return computer_count() + 1 end,
    set = function(index, step)
        local computers = computer_seats()
        if step > 0 and seat_count() < lobby_seats() then
            fe_call(player_session_manager, "add_ai_player")
        elseif step < 0 and #computers > 0 then
            fe_call(player_session_manager, "remove_player", computers[#computers])
        end
    end,
    enabled = function() return is_host() and not Lobby.countdown_end end,
}
lobbyRows[#lobbyRows + 1] = {
    key = "FE_LOBBY_START",
    enabled = function() return is_host() and not Lobby.countdown_end and seat_count() >= 2 end,
    action = function() fe_call(network, "start_lobby_countdown") end,
}
lobbyRows[#lobbyRows + 1] = {
    info = true,
    label = function()
        if Lobby.countdown_end then
            local left = math.max(0, math.ceil((Lobby.countdown_end - now()) / 1000))
            return tr("FE_LOBBY_STARTING") .. " " .. left
        end
        if fe_call(network, "get_is_session_client") == true then
            return tr("FE_LOBBY_WAITING_HOST")
        end
        return tr(seat_count() >= lobby_seats() and "FE_LOBBY_SEATS_TAKEN" or "FE_LOBBY_WAITING")
    end,
}
lobbyRows[#lobbyRows + 1] = { key = "FE_LOBBY_LEAVE", action = leave_lobby }
-- The game the lobby gathers for, as the host set it up (a client has it from the session):
-- its type and length, then its map and whether it is ranked.
lobbyRows[#lobbyRows + 1] = {
    info = true,
    label = function()
        local kind = GAME_TYPES[(fe_call(game_session, "get_game_type") or 0) + 1] or GAME_TYPES[1]
        return tr(kind.key)
    end,
    value = function()
        local length = LENGTHS[(fe_call(game_session, "get_game_length_type") or 1) + 1] or LENGTHS[2]
        return tr(length.key)
    end,
}
lobbyRows[#lobbyRows + 1] = {
    info = true,
    label = function() return fe_game("get_map_name_by_index", fe_call(game_session, "get_map_index") or 1) or "" end,
    value = function() return fe_call(network, "get_is_ranked") == true and tr("FE_MP_MATCH_RANKED") or "" end,
}

fe_screen("mp_lobby", {
    key = "FE_TITLE_LOBBY",
    -- Thirteen lines: the seats, the choices, and the game's settings at the foot.
    row_h = 34,
    on_back = leave_lobby,
    on_update = function()
        -- The session closed under the lobby (the host left it): once the network game's
        -- message of who left is read, back to the network menu.
        if not fe_call(network, "get_is_in_session") then
            if top_name() ~= "mp_lobby" then
                return
            end
            leave_lobby()
            return
        end
        -- The host starts the game once the countdown ran out and its messages are through.
        if not (Lobby.countdown_end and is_host() and now() >= Lobby.countdown_end) then
            return
        end
        if not Lobby.starting then
            Lobby.starting = true
            settle_factions()
        elseif fe_call(network, "send_start_loading") then
            Lobby.countdown_end, Lobby.starting = nil, false
            fe_start_game(0)
        end
    end,
    live = true,
    rows = lobbyRows,
})

-- The network game plays over the online services when they hold lobbies, else over the
-- local network: both menus host and find games the same way.
local function network_menu(name, title, host)
    fe_screen(name, {
        key = title,
        on_push = function()
            fe_call(game_session, "set_career_mission", -1)
            fe_call(game_session, "set_is_tutorial", false)
        end,
        rows = {
            { key = "FE_MP_HOST", action = function() fe_open(host) end },
            { key = "FE_MP_FIND", action = function() fe_open("mp_search") end },
            fe_back_row(),
        },
    })
end

network_menu("mp_lan", "FE_TITLE_MP_LAN", "mp_host")
network_menu("mp_online", "FE_TITLE_MP_ONLINE", "mp_host_online")

-- Invitations -------------------------------------------------------------------------------

-- Called by the application once a pass while another player's invitation is offered: the
-- first call asks (with who invites and the game's name), unless another question or message
-- stands in front ("waiting"); then "open" while the question is open, and its answer once:
-- "yes" joins the game; "no" (also Escape, or the question closed unanswered) keeps what the
-- player was doing.
local invitation = nil -- nil: not asked; "open"; or the answer

local function invitation_declined() invitation = "no" end

function dialog_invitation(inviter, game)
    if invitation == "open" and not is_question_open(invitation_declined) then
        invitation = "no"
    end
    if invitation == nil then
        if inviter == "" then
            return "no"
        end
        if is_message_shown() then
            return "waiting"
        end
        invitation = "open"
        fe_question(string.format(tostring(tr("NET_INVITATION_OFFER")), inviter, game), function() invitation = "yes" end,
            invitation_declined)
    end
    if invitation == "open" then
        return "open"
    end
    local answer = invitation
    invitation = nil
    return answer
end

-- Events of the network game ----------------------------------------------------------------

session = session or {}

function session.after_create_session(created)
    if not created then
        return
    end
    fe_call(player_session_manager, "reset")
    fe_seat_own_player()
    fe_open("mp_lobby")
end

function session.after_join_session(joined)
    if top_name() == "mp_joining" then
        fe_back()
    end
    if not joined then
        return
    end
    fe_seat_own_player()
    fe_open("mp_lobby")
end

-- An invitation is being joined: the menus close down to the main menu (signing the profile in
-- from the start screen), and the joining screen opens over the online menu, where leaving the
-- lobby comes back to.
function session.start_invite()
    Lobby.countdown_end, Lobby.starting = nil, false
    for _ = 1, 10 do
        local top = top_name()
        if top == nil or top == "main" or top == "press_start" then
            break
        end
        fe_back()
    end
    if top_name() == "press_start" then
        fe_sign_in()
    end
    fe_open("multiplayer")
    fe_open("mp_online")
    fe_open("mp_joining")
end

-- A cancelled join or a failed invitation: back to the network menu.
function session.return_to_main_menu()
    Lobby.countdown_end, Lobby.starting = nil, false
    if top_name() == "mp_joining" then
        fe_back()
    end
end

function start_lobby_countdown()
    Lobby.countdown_end = now() + COUNTDOWN_MS
end

-- The host started the game: every machine loads it.
function start_loading_the_game()
    Lobby.countdown_end, Lobby.starting = nil, false
    fe_start_game(0)
end

-- The host is being replaced: the players read why and may stop waiting, which leaves the
-- game. The dialog closes by itself once a new host carries the game on; a failed migration
-- changes its text, and its button then only closes it.
Migration = { text = nil, failed = false }

-- A message of the network game by its text id; its "%0" is the old host's player.
local function migration_text(id)
    return tr(id or ""):sub("%0", tr("NET_MIGRATION_HOST"))
end

fe_screen("fe_migration", {
    key = "NET_MIGRATION_TITLE",
    can_close = false,
    live = true,
    on_update = function()
        if not Migration.failed and not fe_call(network, "host_is_being_migrated") then
            close_migration_dialog()
        end
    end,
    rows = {
        { info = true, label = function() return Migration.text or "" end },
        { info = true, label = function() return Migration.failed and "" or tr("NET_MIGRATION_WAITING") end },
        {
            label = function() return tr(Migration.failed and "FE_OK" or "NET_MIGRATION_CANCEL") end,
            action = function()
                if Migration.failed then
                    fe_back()
                else
                    fe_call(network, "cancel_host_migration")
                end
            end,
        },
    },
    first = 3,
})

function make_migration_dialog(text)
    Migration.text, Migration.failed = migration_text(text), false
    if top_name() ~= "fe_migration" then
        fe_open("fe_migration")
    end
end

function migration_dialog_change_text(text)
    Migration.text, Migration.failed = migration_text(text), true
end

-- The game goes on under its new host: the dialog closes before the network game tells who left.
function close_migration_dialog()
    if top_name() == "fe_migration" then
        fe_back()
    end
end
