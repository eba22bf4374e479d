-- The front-end screens a player meets outside the new-game screens: the start screen, the
-- main menu, options, profiles, saved games, statistics and achievements, multiplayer, the
-- campaign's return menu and the message dialogs (the leaderboards are in fe_leaderboards.lua).

local OPTION_RUMBLE = 4
local LANGUAGES = { { key = "FE_LANGUAGE_ENGLISH" }, { key = "FE_LANGUAGE_FRENCH" }, { key = "FE_LANGUAGE_GERMAN" }, { key = "FE_LANGUAGE_SPANISH" } }
-- The profile's language numbers of the four languages, in the list's order.
local LANGUAGE_IDS = { 3, 4, 5, 6 }
-- The application's codes of the same languages (the game's "get_locale").
local LANGUAGE_CODES = { "us", "fr", "de", "es" }
local ON_OFF = { { key = "FE_OFF" }, { key = "FE_ON" } }
local WINDOW_MODES = { { key = "FE_FULL_SCREEN" }, { key = "FE_WINDOWED" } }
local VOLUMES = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }

local function active_profile()
    return fe_call(profile, "get_active")
end

-- What a profile is called on the screens: its name; on a slot no player uses, the text of
-- `unused`. A name not given yet is the one the profile takes when its player signs in.
local function profile_title(p, unused)
    if fe_call(p, "is_valid") ~= true then
        return tr(unused)
    end
    local name = fe_call(p, "get_name")
    if name == nil or name == "" or name == "?" then
        return fe_call(profile, "default_name") or tr("FE_PROFILE_NEW")
    end
    return name
end

-- Message dialogs ----------------------------------------------------------------------

-- The dialog's text and what its buttons do; set before the dialog opens. A message that comes
-- while another shows waits in `queue` and takes the same box once the shown one is read.
-- A question may answer itself "no" when `deadline` (on the game's clock, ms) passes unanswered.
-- `after_read` runs once the last waiting message is read and the box closes.
-- `unanswered`, when a question has one, is what Escape does instead of its "no".
Dialog = { text = nil, queue = {}, yes = nil, no = nil, unanswered = nil, yes_label = nil, no_label = nil, deadline = nil, after_read = nil }

local function dialog_close()
    Dialog.deadline = nil
    fe_back()
end

-- A message or a question over a game (played, paused or ended) stands centred over it, as the
-- pause menu it may come from does.
local APP_IN_GAME, APP_PAUSED, APP_GAME_OVER = 11, 12, 13
local function over_game()
    local state = fe_game("get_game_state")
    return state == APP_IN_GAME or state == APP_PAUSED or state == APP_GAME_OVER
end

-- A dialog's text is a paragraph three rows tall, so a message of a few lines stays inside it;
-- its buttons stand below it.
local DIALOG_TEXT = { x = FE.ROW_X, y = FE.ROW_TOP, w = FE.ROW_W, h = 2 * FE.ROW_STEP + FE.ROW_H }

local function dialog_text()
    return { info = true, label = function() return Dialog.text or "" end, at = DIALOG_TEXT, message = true }
end

local function dialog_button(n, row)
    row.at = { x = FE.ROW_X, y = FE.ROW_TOP + (n + 2) * FE.ROW_STEP, w = FE.ROW_W, h = FE.ROW_H }
    return row
end

-- OK on a message: the next waiting message, or the box closes (and what waited for the
-- messages to be read goes on).
local function message_read(menu)
    if #Dialog.queue == 0 then
        dialog_close()
        local after = Dialog.after_read
        Dialog.after_read = nil
        if after then after() end
        return
    end
    Dialog.text = table.remove(Dialog.queue, 1)
    fe_sound("message")
    fe_refresh(menu)
end

fe_screen("fe_dialog", {
    key = "FE_TITLE_MESSAGE",
    centred = over_game,
    rows = {
        dialog_text(),
        dialog_button(1, { key = "FE_OK", action = message_read }),
    },
    first = 2,
    on_back = message_read,
    holds_input = true,
})

fe_screen("fe_question", {
    key = "FE_TITLE_QUESTION",
    centred = over_game,
    holds_input = true,
    rows = {
        dialog_text(),
        dialog_button(1, {
            label = function() return Dialog.yes_label or tr("FE_YES") end,
            action = function()
                dialog_close()
                if Dialog.yes then Dialog.yes() end
            end,
        }),
        dialog_button(2, {
            label = function() return Dialog.no_label or tr("FE_NO") end,
            action = function()
                dialog_close()
                if Dialog.no then Dialog.no() end
            end,
        }),
    },
    first = 3,
    on_back = function()
        dialog_close()
        local answer = Dialog.unanswered or Dialog.no
        if answer then answer() end
    end,
    -- A question with a time limit counts its seconds down under its text and answers "no" when
    -- they run out.
    on_update = function(menu)
        if not Dialog.deadline then
            return
        end
        local left = Dialog.deadline - (fe_game("get_time_ms") or 0)
        if left <= 0 then
            dialog_close()
            if Dialog.no then Dialog.no() end
            return
        end
        local text = tostring(Dialog.question) .. "\n" .. string.format(tostring(tr("KEEP_SETTINGS_COUNTDOWN")), math.ceil(left / 1000))
        if text ~= Dialog.text then
            Dialog.text = text
            fe_refresh(menu)
        end
    end,
})

-- Every message box is printed on standard error too. `after`, when given, runs once the player
-- has read it (and any message waiting behind it).
function fe_message(text, after)
    fe_game("print_message", text)
    if after then
        Dialog.after_read = after
    end
    local top = ui:get_focus_menu()
    if top and top:get_name() == "fe_dialog" then
        table.insert(Dialog.queue, text)
        return
    end
    Dialog.text, Dialog.queue = text, {}
    fe_open("fe_dialog")
    fe_sound("message")
end

function fe_question(text, yes, no, yesLabel, noLabel, unanswered)
    fe_game("print_message", text)
    Dialog.text, Dialog.yes, Dialog.no, Dialog.yes_label, Dialog.no_label = text, yes, no, yesLabel, noLabel
    Dialog.unanswered = unanswered
    Dialog.deadline = nil
    fe_open("fe_question")
    fe_sound("message")
end

-- Called by the application with a message for the player.
function make_dialog(text)
    fe_message(text)
end

-- Called by the application after a change of display mode: keep it or go back. Unanswered, the
-- question goes back by itself: a mode that cannot be seen can always be left.
local KEEP_DISPLAY_MS = 15000

local function display_mode_back()
    fe_call(config, "RevertToFallback")
    -- The options under the question show the mode the window goes back to.
    local under = ui:get_focus_menu()
    if under and Screens[under:get_name()] then
        fe_refresh(under)
    end
end

-- Kept: the mode reaches the settings file only now, and a file that cannot take it says why.
local function display_mode_keep()
    local failure = fe_call(config, "DiscardTheoldFallbacks")
    if failure ~= nil and failure ~= "" then
        fe_message(tr("FE_DISPLAY_SAVE_FAILED") .. " " .. failure .. ".")
    end
end

function make_dialogue_keepnewsettings(question, yes, no)
    fe_question(question, display_mode_keep, display_mode_back, yes, no)
    local now = fe_game("get_time_ms")
    if now then
        Dialog.question, Dialog.deadline = question, now + KEEP_DISPLAY_MS
    end
end

-- Whether a message or a question is the screen in front (the application waits on it).
function is_message_shown()
    local top = ui:get_focus_menu()
    local name = top and top:get_name()
    return name == "fe_dialog" or name == "fe_question"
end

-- Whether the question whose "no" is `no` is still open (in front, or under a message): a
-- question closed without an answer (a time-out closes every dialog) is not.
function is_question_open(no)
    return Dialog.no == no and is_message_shown()
end

-- Closes every message and question in front (a turn clock that ran out, a game that ended),
-- each by the way its Escape takes: a message is read with the messages queued behind it, and a
-- question answers as Escape does (its unanswered path, else its "no"), so whatever waits on the answer goes on, and the screens under it
-- are left as that answer leaves them (a display mode goes back, a pause menu shows again).
function destroy_all_dialogs()
    -- Dialogs stack two deep at most (a question over a message); a "no" may open one more.
    for _ = 1, 4 do
        local top = ui:get_focus_menu()
        local name = top and top:get_name()
        if name ~= "fe_dialog" and name ~= "fe_question" then
            return
        end
        Dialog.queue = {}
        Screens[name].on_back(top)
    end
end

-- A profile that could not be written says why, in the system's own words when it gave them.
local function profile_not_saved(reason, after)
    fe_message(reason ~= nil and reason ~= "" and tr("FE_PROFILE_SAVE_FAILED") .. " " .. reason .. "." or tr("FE_PROFILE_SAVE_FAILED"), after)
end

-- Called by the game when a profile write failed. A game's exit waits until it is read: the
-- player then goes on without saving.
function profile_save_failed()
    profile_not_saved(fe_game("save_failure_reason"), function() fe_game("continue_without_saving") end)
end

-- Start and main menu -------------------------------------------------------------------

-- The start screen's way on: the active profile signs in and the main menu opens.
function fe_sign_in()
    fe_game("profile_signed_in")
    fe_game("load_sound_volumes")
    fe_game("on_hide_start_screen")
    fe_open("main")
end

fe_screen("press_start", {
    key = "FE_TITLE_GAME",
    can_close = false,
    on_push = function()
        -- The start screen already sounds at the volumes of the profile it shows.
        fe_game("load_sound_volumes")
        fe_game("on_show_start_screen")
        fe_game("show_3d_map")
        fe_game("set_map_index_for_3d_map", 1)
    end,
    rows = {
        {
            key = "FE_PRESS_START",
            action = fe_sign_in,
        },
        {
            key = "FE_PROFILE",
            info = true,
            -- The active profile's name, or the name a new one takes when its player signs in.
            value = function()
                local active = active_profile()
                if fe_call(active, "is_valid") == true then
                    return profile_title(active, "FE_PROFILE_NEW")
                end
                return fe_call(profile, "default_name") or tr("FE_PROFILE_NEW")
            end,
        },
    },
})

-- Load Game, telling the player first when the saved games were found damaged (the damaged file
-- is kept aside by then).
function open_load_game()
    fe_open("load_game")
    if fe_game("save_games_damaged") then
        fe_message(tr("SAVE_GAME_CORRUPT"))
    end
end

-- The main menu turns the front-end map to the first board.
fe_screen("main", {
    key = "FE_TITLE_MAIN",
    -- Back from a game or a screen, the entry that led there keeps the focus.
    keep_focus = true,
    on_push = function()
        fe_game("on_show_main_menu")
        fe_game("show_3d_map")
        fe_game("set_map_index_for_3d_map", 1)
    end,
    on_back = function()
        fe_back_or_open("press_start")
        fe_game("on_show_start_screen")
    end,
    -- The keys and buttons pressed here are matched against the two secret sequences.
    on_update = function() fe_game("process_cheat_codes") end,
    rows = {
        { key = "FE_MAIN_CAMPAIGN", action = function() fe_open("career_new") end },
        { key = "FE_MAIN_QUICK_GAME", action = function() fe_open("quick_game") end },
        { key = "FE_MAIN_LOAD_GAME", action = open_load_game },
        { key = "FE_MAIN_MULTIPLAYER", action = function() fe_open("multiplayer") end },
        { key = "FE_MAIN_OPTIONS", action = function() fe_open("options") end },
        { key = "FE_MAIN_PROFILES", action = function() fe_open("profiles") end },
        { key = "FE_MAIN_RECORD", action = function() fe_open("war_record") end },
        { key = "FE_MAIN_LEADERBOARDS", action = function() fe_open("leaderboards") end },
        {
            key = "FE_MAIN_QUIT",
            action = function()
                fe_question(tr("FE_QUIT_QUESTION"), function() fe_game("quit") end)
            end,
        },
    },
})

-- Options -------------------------------------------------------------------------------

local function profile_volume(getter, setter)
    return {
        values = function() return VOLUMES end,
        get = function() return (fe_call(active_profile(), getter) or 10) + 1 end,
        set = function(index) fe_call(active_profile(), setter, index - 1) end,
    }
end

local function with(row, fields)
    for name, value in pairs(fields) do
        row[name] = value
    end
    return row
end

-- Apply and Back keep the profile's settings the options show and write them. A new display mode
-- takes Apply: it is applied and the question whether to keep it comes over the options, which
-- stay open for the answer; Back leaves the mode that runs.
local function keep_options(applied)
    fe_call(active_profile(), "SaveChanges")
    fe_game("save_profile_with_fail_check")
    if applied and fe_call(config, "AreThereResolutionChangesPending") then
        fe_call(config, "SavePCConfigFile")
        fe_call(config, "PromptRezChange")
        return
    end
    fe_call(config, "DiscardChanges")
    fe_back()
end

local function options_back()
    keep_options(false)
end

fe_screen("options", {
    key = "FE_TITLE_OPTIONS",
    on_back = options_back,
    rows = {
        {
            key = "FE_OPTIONS_DISPLAY",
            values = function()
                return resolution or {}
            end,
            get = function() return fe_call(config, "GetResolution") or 1 end,
            set = function(index) fe_call(config, "SetResolution", index) end,
        },
        {
            key = "FE_OPTIONS_WINDOW",
            values = function() return WINDOW_MODES end,
            get = function() return fe_call(config, "GetFullScreenMode") and 2 or 1 end,
            set = function(index) fe_call(config, "SetFullScreenMode", index == 2) end,
        },
        with(profile_volume("get_volume_sound", "set_volume_sound"), { key = "FE_OPTIONS_SOUND" }),
        with(profile_volume("get_volume_music", "set_volume_music"), { key = "FE_OPTIONS_MUSIC" }),
        {
            key = "FE_OPTIONS_VIBRATION",
            values = function() return ON_OFF end,
            get = function() return fe_call(active_profile(), "get_options", OPTION_RUMBLE) and 2 or 1 end,
            set = function(index)
                fe_call(active_profile(), "set_options", OPTION_RUMBLE, index == 2)
                fe_call(active_profile(), "rumble_controller")
            end,
        },
        {
            key = "FE_OPTIONS_LANGUAGE",
            values = function() return LANGUAGES end,
            -- The language that runs: a switch on the command line chooses it over the profile's.
            get = function()
                local code = fe_game("get_locale")
                for n, value in ipairs(LANGUAGE_CODES) do
                    if value == code then return n end
                end
                return 1
            end,
            set = function(index) fe_call(profile, "set_language", LANGUAGE_IDS[index]) end,
        },
        { key = "FE_OPTIONS_CONTROLS", action = function() fe_open("controls") end },
        { key = "FE_APPLY", action = function() keep_options(true) end },
        { key = "FE_BACK", action = options_back },
    },
})

local function control_line(key, value)
    return { key = key, info = true, value = function() return tr(value) end }
end

fe_screen("controls", {
    key = "FE_TITLE_CONTROLS",
    -- A control's name and its keys side by side: the keys' words are long in French, German
    -- and Spanish.
    row_w = 760,
    rows = {
        control_line("FE_CONTROL_MOVE", "FE_CONTROL_MOVE_KEYS"),
        control_line("FE_CONTROL_SELECT", "FE_CONTROL_SELECT_KEYS"),
        control_line("FE_CONTROL_BACK", "FE_CONTROL_BACK_KEYS"),
        control_line("FE_CONTROL_CAMERA", "FE_CONTROL_CAMERA_KEYS"),
        control_line("FE_CONTROL_PAN", "FE_CONTROL_PAN_KEYS"),
        control_line("FE_CONTROL_NEXT", "FE_CONTROL_NEXT_KEYS"),
        control_line("FE_CONTROL_PAUSE", "FE_CONTROL_PAUSE_KEYS"),
        fe_back_row(),
    },
})

-- Profiles ------------------------------------------------------------------------------

-- Five profiles, each kept in files of its own. A profile's row chooses it (an empty slot's a
-- new profile); "Use Profile for This Controller" makes the chosen one the profile this
-- controller plays with, Rename renames it.
local PROFILE_COUNT = 5
-- Names offered for a profile (there is no text entry); a new profile takes the first no other
-- profile has, the first of all the platform user's name.
local NAMES = { "Aldric", "Brenna", "Corvin", "Dagny", "Elowen", "Fenric", "Greta", "Halvard", "Isolde", "Joren" }

Profiles = { chosen = nil }

local function profile_at(n)
    return fe_call(profile, "get", n)
end

local function profile_in_use(n)
    return fe_call(profile_at(n), "is_valid") == true
end

local function active_slot()
    local active = active_profile()
    for n = 1, PROFILE_COUNT do
        if active ~= nil and profile_at(n) == active then
            return n
        end
    end
    return nil
end

local function chosen_slot()
    return Profiles.chosen or active_slot() or 1
end

-- Whether another profile in use than slot `n`'s is called `name`.
local function name_taken(name, n)
    for other = 1, PROFILE_COUNT do
        if other ~= n and profile_in_use(other) and fe_call(profile_at(other), "get_name") == name then
            return true
        end
    end
    return false
end

-- The name slot `n` takes when it becomes a profile: "" (the platform user's) for the first.
local function new_profile_name(n)
    local any = false
    for other = 1, PROFILE_COUNT do
        any = any or profile_in_use(other)
    end
    if not any then
        return ""
    end
    for _, name in ipairs(NAMES) do
        if not name_taken(name, n) then
            return name
        end
    end
    return ""
end

local function profile_line(n)
    return {
        label = function()
            return profile_title(profile_at(n), "FE_PROFILE_EMPTY")
        end,
        value = function()
            if active_slot() == n then
                return tr("FE_PROFILE_ACTIVE")
            end
            return chosen_slot() == n and tr("FE_PROFILE_SELECTED") or ""
        end,
        action = function()
            Profiles.chosen = n
        end,
    }
end

-- The chosen profile becomes this controller's: signed in, its volumes applied.
local function use_chosen_profile()
    local n = chosen_slot()
    local kept, reason = fe_call(profile, "use", n, new_profile_name(n))
    fe_game("profile_signed_in")
    fe_game("set_main_player_index_as_last_player")
    fe_game("load_sound_volumes")
    Profiles.chosen = nil
    if kept == false then
        profile_not_saved(reason)
    else
        fe_message(string.format(tostring(tr("FE_PROFILE_CHOSEN")), tostring(fe_call(active_profile(), "get_name"))))
    end
end

-- A profile chosen on the screen that is not the one in use may be cleared, after a question:
-- its name, options, records and saved games go, and its slot is empty again.
local function purgeable()
    local n = Profiles.chosen
    return n ~= nil and n ~= active_slot() and profile_in_use(n)
end

local function purge_chosen_profile()
    local n = Profiles.chosen
    local question = string.format(tostring(tr("FE_PROFILE_PURGE_QUESTION")), tostring(fe_call(profile_at(n), "get_name")))
    fe_question(question, function()
        local cleared, reason = fe_game("PurgeProfile", n)
        Profiles.chosen = nil
        if cleared == false then
            profile_not_saved(reason)
        end
    end)
end

local profileRows = {}
for n = 1, PROFILE_COUNT do
    profileRows[n] = profile_line(n)
end
profileRows[#profileRows + 1] = { key = "FE_PROFILE_CHOOSE", action = use_chosen_profile }
profileRows[#profileRows + 1] = { key = "FE_PROFILE_RENAME", action = function() fe_open("profile_name") end }
profileRows[#profileRows + 1] = { key = "FE_PROFILE_PURGE", enabled = purgeable, action = purge_chosen_profile }
profileRows[#profileRows + 1] = fe_back_row()
fe_screen("profiles", {
    key = "FE_TITLE_PROFILES",
    rows = profileRows,
    live = true,
    on_push = function() Profiles.chosen = nil end,
})

-- Renames the chosen profile (an empty slot becomes a profile under the name).
Rename = { index = 1 }

fe_screen("profile_name", {
    key = "FE_TITLE_RENAME",
    on_push = function()
        local name = fe_call(profile_at(chosen_slot()), "get_name")
        Rename.index = 1
        for index, offered in ipairs(NAMES) do
            if offered == name then
                Rename.index = index
            end
        end
    end,
    rows = {
        {
            key = "FE_PROFILE_NAME",
            values = function() return NAMES end,
            get = function() return Rename.index end,
            set = function(index) Rename.index = index end,
        },
        {
            key = "FE_OK",
            action = function()
                local n, name = chosen_slot(), NAMES[Rename.index]
                if name_taken(name, n) then
                    fe_message(tr("FE_PROFILE_NAME_TAKEN"))
                    return
                end
                fe_call(profile_at(n), "set_name", name)
                local kept, reason = fe_call(profile, "save_profile", n)
                fe_back()
                if kept == false then
                    profile_not_saved(reason)
                end
            end,
        },
        fe_back_row(),
    },
})

-- Saved games ---------------------------------------------------------------------------

local SLOT_CAMPAIGN, SLOT_QUICK = 0, 1

local function load_slot(slot)
    if fe_game("save_game_damaged", slot) then
        fe_message(tr("FE_SAVED_GAME_DAMAGED"))
    elseif fe_game("save_game_exists", slot) then
        fe_leave_for_game("loadgame", slot)
    else
        fe_message(tr("FE_NO_SAVED_GAME"))
    end
end

-- A slot's line: "Empty", or the saved game's map, whose turn it is and when it was saved.
local function slot_state(slot)
    return function()
        local map, seat, saved = fe_game("save_game_summary", slot)
        if not map then
            return tr(fe_game("save_game_damaged", slot) and "FE_SLOT_DAMAGED" or "FE_SLOT_EMPTY")
        end
        local line = map .. ", " .. (seat == "" and tr("FE_SLOT_YOUR_TURN") or tr("FE_SLOT_TURN_OF") .. " " .. seat)
        if saved ~= "" then
            line = line .. ", " .. saved
        end
        return line
    end
end

fe_screen("load_game", {
    key = "FE_TITLE_LOAD",
    -- A slot's line takes two lines of text.
    row_h = 66,
    rows = {
        { key = "FE_LOAD_CAMPAIGN", value = slot_state(SLOT_CAMPAIGN), action = function() load_slot(SLOT_CAMPAIGN) end },
        { key = "FE_LOAD_QUICK", value = slot_state(SLOT_QUICK), action = function() load_slot(SLOT_QUICK) end },
        {
            key = "FE_DELETE_SAVES",
            action = function()
                fe_question(tr("FE_DELETE_QUESTION"), function()
                    fe_game("save_game_delete", SLOT_CAMPAIGN)
                    fe_game("save_game_delete", SLOT_QUICK)
                    -- The slots' lines were laid out when the question closed: they read "Empty" now.
                    fe_refresh(ui:get_focus_menu())
                end)
            end,
        },
        fe_back_row(),
    },
})

-- Shown when the player comes back to continue the campaign.
fe_screen("reload_campaign", {
    key = "FE_TITLE_CAMPAIGN",
    rows = {
        { key = "FE_CAMPAIGN_CONTINUE", action = function() load_slot(SLOT_CAMPAIGN) end },
        { key = "FE_CAMPAIGN_RESTART", action = function() fe_back() fe_open("career_new") end },
        fe_back_row(),
    },
})

-- Statistics and achievements -------------------------------------------------------------

local function record_line(key, row)
    return { key = key, info = true, value = function() return tostring(fe_game(row) or 0) end }
end

local MAP_COUNT = 12

-- How many of the maps the active profile has played (`get_map_played`) or won
-- (`get_map_won`), of all of them.
local function maps_text(row)
    return function()
        local counted = 0
        local active = active_profile()
        for map = 1, MAP_COUNT do
            if active and fe_call(active, row, map) then
                counted = counted + 1
            end
        end
        return counted .. " / " .. MAP_COUNT
    end
end

-- The army played longest; none before the first game. Only the armies of the set-up have names
-- (the text table's keys are named here whole).
local FACTION_KEYS = { "FE_FACTION_1", "FE_FACTION_2", "FE_FACTION_3", "FE_FACTION_4", "FE_FACTION_5", "FE_FACTION_6" }

local function favourite_text()
    local favourite = fe_game("wr_fav_faction") or 1
    if (fe_game("wr_plays") or 0) == 0 then
        return tr("FE_RECORD_NONE")
    end
    local key = FACTION_KEYS[favourite]
    return key and tr(key) or tostring(favourite)
end

-- How often each face came up: "1: 40   2: 38 ...".
local function dice_text()
    local counts = { fe_game("wr_dice_results") }
    local faces = {}
    for face = 1, 6 do
        faces[face] = face .. ": " .. tostring(counts[face] or 0)
    end
    return table.concat(faces, "   ")
end

-- The map whose wins and losses the battle record shows.
Record = { map = 1 }

local function record_maps()
    local names = {}
    for map = 1, MAP_COUNT do
        names[map] = { text = fe_game("get_map_name_by_index", map) or tostring(map) }
    end
    return names
end

-- The per-map counters take the map's index from 0.
local function map_result_text()
    local won = fe_game("wr_wins_per_map", Record.map - 1) or 0
    local lost = fe_game("wr_loses_pre_map", Record.map - 1) or 0
    return string.format(tostring(tr("FE_RECORD_WON_LOST")), won, lost)
end

fe_screen("battle_record", {
    key = "FE_RECORD_BATTLES",
    row_w = 760,
    row_h = 42,
    rows = {
        record_line("FE_RECORD_OVERKILLS", "wr_overkills"),
        record_line("FE_RECORD_SUPER_OVERKILLS", "wr_super_overkills"),
        record_line("FE_RECORD_UNITS_LOST", "wr_total_units_lost"),
        { key = "FE_RECORD_FAVOURITE", info = true, value = favourite_text },
        {
            key = "FE_RECORD_FAVOURITE_DESTROYED", info = true,
            value = function() return tostring(fe_game("wr_faction_units_destroyed", fe_game("wr_fav_faction") or 1) or 0) end,
        },
        { key = "FE_RECORD_DICE", info = true, value = dice_text },
        { key = "FE_RECORD_MAPS", info = true, value = maps_text("get_map_played") },
        { key = "FE_RECORD_MAPS_WON", info = true, value = maps_text("get_map_won") },
        {
            key = "FE_RECORD_MAP",
            values = record_maps,
            get = function() return Record.map end,
            set = function(index) Record.map = index end,
        },
        { key = "FE_RECORD_ON_MAP", info = true, value = map_result_text },
        fe_back_row(),
    },
})

fe_screen("war_record", {
    key = "FE_TITLE_RECORD",
    on_push = function() fe_game("on_show_war_record") end,
    on_back = function()
        fe_game("on_hide_war_record")
        fe_back()
    end,
    rows = {
        record_line("FE_RECORD_PLAYED", "wr_plays"),
        record_line("FE_RECORD_WON", "wr_wins"),
        record_line("FE_RECORD_LOST", "wr_losses"),
        {
            key = "FE_RECORD_PERCENT", info = true,
            value = function() return string.format("%d%%", math.floor((fe_game("wr_percent_wins") or 0) + 0.5)) end,
        },
        {
            key = "FE_RECORD_TIME", info = true,
            value = function()
                local hours, minutes = fe_game("wr_time_played")
                return (hours or "0") .. ":" .. (minutes or "00")
            end,
        },
        record_line("FE_RECORD_DESTROYED", "wr_total_units_destroyed"),
        record_line("FE_RECORD_OBJECTIVES", "wr_num_obj"),
        { key = "FE_RECORD_BATTLES", action = function() fe_open("battle_record") end },
        { key = "FE_RECORD_ACHIEVEMENTS", action = function() fe_game("show_achievements") end },
        {
            key = "FE_BACK",
            action = function()
                fe_game("on_hide_war_record")
                fe_back()
            end,
        },
    },
})

-- The online service's achievements page when the service has no overlay of its own: the
-- twelve achievements of the active profile, locked or unlocked.
local ACHIEVEMENT_KEYS = {
    "FE_ACHIEVEMENT_1", "FE_ACHIEVEMENT_2", "FE_ACHIEVEMENT_3", "FE_ACHIEVEMENT_4", "FE_ACHIEVEMENT_5", "FE_ACHIEVEMENT_6",
    "FE_ACHIEVEMENT_7", "FE_ACHIEVEMENT_8", "FE_ACHIEVEMENT_9", "FE_ACHIEVEMENT_10", "FE_ACHIEVEMENT_11", "FE_ACHIEVEMENT_12",
}

local function achievement_line(n)
    return {
        key = ACHIEVEMENT_KEYS[n], info = true,
        value = function()
            return tr(fe_game("doWeHaveThisCheevo", n - 1) and "FE_ACHIEVEMENT_UNLOCKED" or "FE_ACHIEVEMENT_LOCKED")
        end,
    }
end

local achievement_rows = {}
for n = 1, #ACHIEVEMENT_KEYS do
    achievement_rows[n] = achievement_line(n)
end
achievement_rows[#achievement_rows + 1] = fe_back_row()

fe_screen("achievements", {
    key = "FE_TITLE_ACHIEVEMENTS",
    panel = { x = 160, y = 40, w = 960, h = 640 },
    row_h = 34,
    font = "small",
    rows = achievement_rows,
})

function show_achievements_page()
    fe_open("achievements")
end

-- Multiplayer -----------------------------------------------------------------------------

fe_screen("multiplayer", {
    key = "FE_TITLE_MULTIPLAYER",
    rows = {
        {
            key = "FE_MP_HOTSEAT",
            action = function()
                Setup.humans, Setup.computers = 2, 1
                fe_open("quick_game")
            end,
        },
        { key = "FE_MP_LAN", action = function() fe_open("mp_lan") end },
        {
            key = "FE_MP_ONLINE",
            action = function()
                -- Online games need services that hold lobbies; without them the network is restricted.
                if fe_call(network, "get_is_network_restricted") then
                    fe_message(tr("FE_MP_ONLINE_UNAVAILABLE"))
                else
                    fe_open("mp_online")
                end
            end,
        },
        fe_back_row(),
    },
})
