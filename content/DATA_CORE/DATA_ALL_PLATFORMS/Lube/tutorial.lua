-- The tutorial's tips: in a tutorial game a panel explains each step of the player's turn the
-- first time it comes (placing, attacking, the dice, moving, cards and stars, objectives). The
-- active profile remembers which tips were shown (the campaign screen clears them when it starts
-- the tutorial). The second tip goes with the opening zoom onto one of the player's countries,
-- which waits until the tip is read.
--
-- Each step a tip teaches (placing, attacking, moving, trading stars, claiming an objective)
-- waits for the player to make it once: until then the HUD's next step, and the "Not now" of the
-- trade and the objective dialogs, do not pass it by, as long as the step can be made.
--
-- While a tip stands the board takes no pointer and lets go of the country the pointer rested
-- on; a tip that points at the learner's countries has the camera frame them below the tip's box
-- and beside the HUD's panel (`tutorial_tip_shown`) until it is read.
--
-- The HUD asks `tutorial_update` every frame before it opens a dialog of its own.

local APP_IN_GAME = 11
-- Turn states of the local human's turn that have a tip.
local TURN_START_FIRST, TURN_START = 4, 5
local TURN_REINFORCE, TURN_ATTACK, TURN_MOVE, TURN_ATTACK_DICE = 10, 12, 14, 21
local TURN_TRADE, TURN_CHOOSE_REWARD = 6, 18

local TIP_WELCOME, TIP_DRAFTING, TIP_PLACE, TIP_ATTACK, TIP_DICE, TIP_MOVE, TIP_CARDS, TIP_OBJECTIVES = 1, 2, 3, 4, 5, 6, 7, 8
local TIPS = { "HUD_TIP_1", "HUD_TIP_2", "HUD_TIP_3", "HUD_TIP_4", "HUD_TIP_5", "HUD_TIP_6", "HUD_TIP_7", "HUD_TIP_8" }
-- The tip each turn state brings up. The cards tip waits until the player holds cards with
-- stars to trade.
local TIP_OF_STATE = {
    [TURN_REINFORCE] = TIP_PLACE, [TURN_ATTACK] = TIP_ATTACK, [TURN_ATTACK_DICE] = TIP_DICE, [TURN_MOVE] = TIP_MOVE,
}

-- The countries each tip points at, for the camera to frame (the board's tip framings): the
-- player's own, those and the enemy neighbours they may attack, or the country the drafting zoom
-- chose (framed below the tip while the zoom waits on it). Once the tip is read the camera flies
-- back to the overview.
local FRAME_OWN, FRAME_FRONT, FRAME_CHOSEN = 1, 2, 3
local TIP_FRAMING = {
    [TIP_WELCOME] = FRAME_OWN, [TIP_DRAFTING] = FRAME_CHOSEN, [TIP_PLACE] = FRAME_OWN, [TIP_ATTACK] = FRAME_FRONT, [TIP_MOVE] = FRAME_OWN,
}

Tutorial = { active = false, tip = nil, shown = {}, drafting = false, done = {}, state = nil, openStep = nil }

-- The steps the player makes, by the turn state they are made in, and what the reminder says
-- when the player would pass one by.
local STEP_OF_STATE = {
    [TURN_REINFORCE] = "place", [TURN_ATTACK] = "attack", [TURN_MOVE] = "move",
    [TURN_TRADE] = "cards", [TURN_CHOOSE_REWARD] = "objective",
}
local STEP_REMINDERS = {
    place = "HUD_TUTORIAL_DO_PLACE", attack = "HUD_TUTORIAL_DO_ATTACK", move = "HUD_TUTORIAL_DO_MOVE",
    cards = "HUD_TUTORIAL_DO_CARDS", objective = "HUD_TUTORIAL_DO_OBJECTIVE",
}

-- Top left, clear of the middle of the screen, where the drafting zoom frames its country.
local PANEL = { x = 24, y = 24, w = 600, h = 320 }
local TIP_FOOT = PANEL.y + PANEL.h

local function tutorial_profile()
    return fe_call(profile, "get_active")
end

local function tip_shown(n)
    local active = tutorial_profile()
    if active then
        return fe_call(active, "get_tutorial_tip_shown", n) == true
    end
    return Tutorial.shown[n] == true
end

local function mark_shown(n)
    Tutorial.shown[n] = true
    fe_call(tutorial_profile(), "set_tutorial_tip_shown", n, true)
end

local function top_name()
    local top = ui:get_focus_menu()
    return top and top:get_name()
end

local function close_tip()
    local tip = Tutorial.tip
    Tutorial.tip = nil
    fe_call(dialog_sys, "tutorial_tip_closed")
    fe_back()
    if tip == TIP_DRAFTING then
        fe_call(dialog_sys, "set_tutorial_drafting_ended")
    end
end

local function show_tip(n)
    mark_shown(n)
    Tutorial.tip = n
    fe_call(dialog_sys, "tutorial_tip_shown", TIP_FRAMING[n] or 0, TIP_FOOT)
    fe_open("tutorial_tip")
end

local function human_turn()
    return fe_call(dialog_sys, "is_current_player_not_local_human") == false
end

-- Whether the step can be made now: an attack with the odds, troops behind the front that could
-- move up to it.
local function step_open(step)
    if step == "place" then
        return (fe_call(dialog_sys, "get_human_num_reinforcements") or 0) > 0
    elseif step == "attack" then
        return fe_call(dialog_sys, "has_attack_to_make") == true
    elseif step == "move" then
        return fe_call(dialog_sys, "has_move_to_make") == true
    elseif step == "cards" then
        -- Only a trade that can happen is asked for: a single star trades for nothing.
        return (fe_call(dialog_sys, "get_star_trade_value") or 0) > 0
    elseif step == "objective" then
        return (fe_call(dialog_sys, "get_num_obj_earned") or 0) > 0
    end
    return false
end

-- Notes the steps the player has made: the turn state left a step's state while that step could
-- be made, which only making it does (the next step and "Not now" are held until then). An attack
-- counts once its dice are asked for. Placing is held every turn, so it is never noted.
local function note_steps()
    local state = human_turn() and fe_call(dialog_sys, "get_turn_state") or nil
    if state ~= Tutorial.state and Tutorial.openStep then
        Tutorial.done[Tutorial.openStep] = true
    end
    local step = state and STEP_OF_STATE[state]
    Tutorial.openStep = step and step ~= "place" and not Tutorial.done[step] and step_open(step) and step or nil
    Tutorial.state = state
end

-- The reminder (a text key) when the player would pass by the step of its turn state, or nil:
-- the tutorial's step waits until the player has made it once. `step` names the step to ask
-- about; by default the one of the current turn state.
function tutorial_holds(step)
    if not Tutorial.active or not human_turn() then
        return nil
    end
    step = step or STEP_OF_STATE[fe_call(dialog_sys, "get_turn_state")]
    if step == nil or (step ~= "place" and Tutorial.done[step]) or not step_open(step) then
        return nil
    end
    return STEP_REMINDERS[step]
end

-- The tip the game's state asks for now, if any.
local function due_tip()
    if not tip_shown(TIP_WELCOME) then
        return TIP_WELCOME
    end
    if fe_call(dialog_sys, "get_tutorial_drafting_started") == true and not Tutorial.drafting then
        Tutorial.drafting = true
        if not tip_shown(TIP_DRAFTING) then
            return TIP_DRAFTING
        end
        -- Read in an earlier tutorial: the zoom does not wait for it again.
        fe_call(dialog_sys, "set_tutorial_drafting_ended")
    end
    if fe_call(dialog_sys, "is_current_player_not_local_human") ~= false then
        return nil
    end
    local state = fe_call(dialog_sys, "get_turn_state")
    local tip = TIP_OF_STATE[state]
    -- The first placement waits for the drafting zoom and its tip, which introduce it.
    if tip == TIP_PLACE and not tip_shown(TIP_DRAFTING) then
        tip = nil
    end
    -- Once read, the cards tip gives way to the objectives tip at the next turn's start.
    if tip == nil and not tip_shown(TIP_CARDS) and (fe_call(dialog_sys, "get_human_num_stars") or 0) > 0 then
        tip = TIP_CARDS
    end
    if tip == nil and (state == TURN_START_FIRST or state == TURN_START) and tip_shown(TIP_ATTACK) then
        tip = TIP_OBJECTIVES
    end
    if tip and not tip_shown(tip) then
        return tip
    end
    return nil
end

function tutorial_update()
    if Tutorial.active then
        note_steps()
    end
    if not Tutorial.active or Tutorial.tip or fe_game("get_game_state") ~= APP_IN_GAME or top_name() ~= "hud" then
        return
    end
    local tip = due_tip()
    if tip then
        show_tip(tip)
    end
end

-- Called by the application as a game is being built: whether it is the tutorial.
function tutorial_sounds()
    Tutorial.active = fe_call(game_session, "get_is_tutorial") == true
    Tutorial.tip, Tutorial.shown, Tutorial.drafting = nil, {}, false
    Tutorial.done, Tutorial.state, Tutorial.openStep = {}, nil, nil
end


fe_screen("tutorial_tip", {
    key = "HUD_TUTORIAL_TITLE",
    panel = PANEL,
    row_h = 34,
    font = "small",
    live = true,
    on_back = close_tip,
    -- P pauses over a tip as over the turn's dialogs (hud.lua, loaded after this file).
    on_input = function(menu, input) return hud_dialog_input(menu, input) end,
    rows = {
        {
            info = true,
            label = function() return Tutorial.tip and tr(TIPS[Tutorial.tip]) or "" end,
            at = { x = PANEL.x + 16, y = PANEL.y + 56, w = PANEL.w - 32, h = 190 },
        },
        { key = "HUD_TUTORIAL_OK", action = close_tip, at = { y = PANEL.y + 260 } },
    },
})
