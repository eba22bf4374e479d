-- The in-game HUD: the turn panel, the dialogs the game opens during a turn, the players'
-- list, the pause menu and the game-over screen. Every screen is a screen of the front end's
-- row system (fe_look.lua), drawn as a panel over the board.
--
-- What the application calls: "load_ingame_data" once the game is being built (the panel is
-- opened), "start_hud" when the game is ready for its first turn (or resumes a saved one),
-- "allow_hints_and_tips", "pause_menu_on", "pause_game_from_code", "unpause",
-- "player_defeated". The game opens "reinforcement_confirmation_dialog",
-- "current_objective_dialog", "trade_confirmation_dialog" and "move_dialog" by name; the HUD
-- opens the attack's, the move-after-attack's and the map features' dialogs itself.
--
-- The game is asked (through "dialog_sys") only in play, paused or at its end: before that
-- it is still being built on another thread.
--
-- Keys on the board: Tab (controller Select) takes the next step, P or Escape (Start, B)
-- opens the pause menu, Q and E (L1, R1) move the panel's focus and C (the D button) presses
-- the focused entry. The dialogs answer the keys, the mouse and the controller like every
-- front-end screen, and hold them while they are open: the board behind a dialog, a question or
-- a list takes no order. P (Start) opens the pause menu over them too.

local APP_IN_GAME, APP_PAUSED, APP_GAME_OVER = 11, 12, 13
local GAME_OPENING, GAME_ENDED = 1, 4
local MAX_PLAYERS = 6

-- Turn states the HUD reacts to.
local TURN_START_FIRST, TURN_START = 4, 5
local TURN_TRADE, TURN_ATTACK_DICE, TURN_MOVE_AFTER_ATTACK, TURN_WAITING_FOR_DEFENDER = 6, 21, 20, 22
local TURN_TRADE_CLASSIC, TURN_CHOOSE_REWARD = 8, 18
local TURN_ATTACK = 12
local TURN_SPECIAL_ZOOM, TURN_NO_ZOOM_DIALOG = 23, 24
-- The steps in which a local human picks countries on the map: the set-up's (capital, pick,
-- populate), the starting and additional moves, the attack, the airfield, the freeze and the
-- capture.
local MAP_STEPS = { [1] = true, [2] = true, [3] = true, [11] = true, [12] = true, [13] = true, [16] = true, [29] = true, [31] = true }
-- The trade steps at the start of a turn (stars, then Classic card sets, each with its finish):
-- the board takes no clicks until they end.
local TRADE_STEPS = { [6] = true, [7] = true, [8] = true, [9] = true }
-- A Classic hand of this many cards must be traded down.
local CLASSIC_FORCED_HAND = 5
-- How long another player's start of turn, or any player's finished trade or reward choice,
-- is shown before the HUD moves it on.
local OTHER_TURN_BANNER_MS = 1200
-- The finishing steps of the trades and of the reward choice (TRADE_FINISH,
-- TRADE_CLASSIC_FINISH, CHOOSE_REWARD_FINISH) and the announcement of an objective met
-- (OBJECTIVE_EARNED_ANIM): nothing in them waits for a decision.
local SHOWN_STEPS = { [7] = true, [9] = true, [15] = true, [19] = true }
-- How long a battle round's dice are shown before the round is finished, and the longest wait
-- for the dice thrown on the board.
local BATTLE_SHOWN_MS = 600
local DICE_THROW_MS = 9000
-- How long an announcement (who plays first, who was defeated) holds the hint line, and how long
-- a decided battle leaves its losses and last dice there.
local BANNER_MS = 4000
local BATTLE_SUMMARY_MS = 9000

-- The phase of a local human's turn (`get_human_current_phase`) and the next-step button's
-- text in each phase.
local PHASES = {
    [0] = "HUD_PHASE_0", "HUD_PHASE_1", "HUD_PHASE_2", "HUD_PHASE_3", "HUD_PHASE_4", "HUD_PHASE_5", "HUD_PHASE_6",
}
local NEXT_STEPS = {
    [0] = "HUD_NEXT_0", "HUD_NEXT_1", "HUD_NEXT_2", "HUD_NEXT_3", "HUD_NEXT_4", "HUD_NEXT_5", "HUD_NEXT_6",
}

-- The hint of each turn state that has one.
local HINTS = {
    [1] = "HUD_HINT_CAPITAL", [2] = "HUD_HINT_PICK", [3] = "HUD_HINT_POPULATE", [4] = "HUD_HINT_START",
    [5] = "HUD_HINT_START", [6] = "HUD_HINT_TRADE", [8] = "HUD_HINT_TRADE_CLASSIC", [10] = "HUD_HINT_REINFORCE",
    [11] = "HUD_HINT_REWARD_MOVE", [12] = "HUD_HINT_ATTACK", [13] = "HUD_HINT_AIRFIELD", [14] = "HUD_HINT_MOVE",
    [16] = "HUD_HINT_REWARD_MOVE", [18] = "HUD_HINT_REWARD",
    [20] = "HUD_HINT_MOVE_AFTER_ATTACK", [21] = "HUD_HINT_DICE", [29] = "HUD_HINT_FREEZE", [31] = "HUD_HINT_CAPTURE",
}
-- The capital's placement, the crypts' freeze and the temples' capture, each picking one country.
local TERRITORY_PHASES = { [1] = "HUD_PHASE_CAPITAL", [29] = "HUD_PHASE_FREEZE", [31] = "HUD_PHASE_CAPTURE" }
-- Classic has no stars: its trade step leads on to the cards, and a turn that conquered ends
-- with a card instead of a reward.
local CLASSIC_HINTS = { [6] = "HUD_HINT_CARDS_CLASSIC", [14] = "HUD_HINT_MOVE_CLASSIC", [18] = "HUD_HINT_CARD_CLASSIC" }
-- Why a country clicked in a move step was refused, by the code of the game's move check: another
-- player's country, a single troop, no way through the player's own countries (in Classic, not a
-- neighbour).
local MOVE_REFUSALS = { [7] = "HUD_MOVE_REFUSED_ONE_TROOP", [10] = "HUD_MOVE_REFUSED_NOT_YOURS", [12] = "HUD_MOVE_REFUSED_NO_ROUTE" }
local CLASSIC_MOVE_REFUSALS = { [12] = "HUD_MOVE_REFUSED_NOT_NEIGHBOUR" }
-- Why a country clicked (or an attack dragged onto one) in the attack step was refused: a source of
-- a single troop, a target of the player's own, a target that is not the source's neighbour, a
-- source without an enemy neighbour; or why the chosen source was let go (a click on the sea).
local ATTACK_REFUSALS = {
    [7] = "HUD_ATTACK_REFUSED_ONE_TROOP", [9] = "HUD_ATTACK_REFUSED_YOURS", [11] = "HUD_ATTACK_REFUSED_NOT_NEIGHBOUR",
    [12] = "HUD_ATTACK_REFUSED_NO_ENEMY", [101] = "HUD_ATTACK_SOURCE_DROPPED_SEA",
}
-- A press on the board while a map-feature zoom shows takes no order, in any step: the hint line
-- answers it as long as the zoom shows.
local ZOOM_REFUSAL = 100
-- The steps of a local human's turn that come only after its reinforcements: once one is seen,
-- troops left unplaced wait for the next turn.
local AFTER_REINFORCING = {
    [11] = true, [12] = true, [13] = true, [14] = true, [16] = true, [18] = true, [19] = true, [20] = true, [21] = true,
    [22] = true, [29] = true, [30] = true,
}

-- A step the HUD moves on by itself (a trade with nothing to trade, a finished trade shown a
-- moment) may end just as the player presses to move it on: that press was meant for the step
-- left, and takes none in the step that follows until that one has been shown a moment (this
-- many frames, and this long).
local SETTLE_FRAMES, SETTLE_MS = 3, 500

-- The HUD's own state between frames.
Hud = {
    opening = false, hints = false, over = false, dialogs = 0, troops = 1, dice = 1, otherTurnSince = nil,
    banner = nil, bannerSince = nil, bannerMs = nil, battleSince = nil, lastRound = nil, battleLosses = nil,
    battleSummary = nil, reinforced = false, chosen = {},
    autoState = nil, autoPlayer = nil, pausedStep = nil, rollAll = false, record = nil, eventAnswer = nil,
    selfStep = nil, zoomedPhase = nil,
}

local function hud(row, ...)
    return fe_call(dialog_sys, row, ...)
end

local function app_state()
    return fe_game("get_game_state")
end

local function in_game()
    local state = app_state()
    return state == APP_IN_GAME or state == APP_PAUSED or state == APP_GAME_OVER
end

-- A row's answer in a running game, or the default (before play, or when the row is missing).
local function ask(row, default, ...)
    if not in_game() then
        return default
    end
    local value = hud(row, ...)
    if value == nil then
        return default
    end
    return value
end

local function colour_of(id)
    if not in_game() then
        return FE.DARK
    end
    local r, g, b = hud("get_player_colour_by_id", id)
    return { r or 0, g or 0, b or 0 }
end

local function local_turn()
    return ask("is_current_player_not_local_human", true) == false
end

-- A choice the player made on the HUD or the board that is not yet a decision: the turn clock
-- counts from it.
local function player_acted()
    hud("set_time_of_last_action")
end

local function turn_state()
    return local_turn() and ask("get_turn_state", 0) or 0
end

-- The HUD moves a step on by itself (`row`: "next_button" or "next_local", with its arguments).
-- Only a step of a local human's turn can have been pressed for: a press as another player's
-- step moves on (a computer's turn handing over to the human's) is the player's first.
local function step_by_itself(row, ...)
    Hud.selfStep = local_turn() and { since = fe_game("get_time_ms") or 0, frames = 0 } or nil
    hud(row, ...)
end

-- Whether the step the HUD last moved on by itself has been followed by a moment of the next.
local function step_settled()
    local step = Hud.selfStep
    return step == nil or (step.frames >= SETTLE_FRAMES and (fe_game("get_time_ms") or 0) - step.since >= SETTLE_MS)
end

local function classic()
    return ask("is_game_classic", false) == true
end

-- Classic has neither stars nor objectives: the HUD leaves their lines out.
local function not_classic()
    return not classic()
end

-- Whether the named screen is the one that has the focus.
local function on_top(name)
    local top = ui:get_focus_menu()
    return top ~= nil and top:get_name() == name
end

local function counting(from, to)
    local list = {}
    for n = from, math.max(from, to) do
        list[#list + 1] = n
    end
    return list
end

-- The dialog count the application reads before it lets a network game's end go on.
local function count_dialogs(step)
    Hud.dialogs = math.max(0, Hud.dialogs + step)
    hud("set_dialog_count", Hud.dialogs)
end

-- Turn panel ------------------------------------------------------------------------------

-- The step of the local human's turn. A map feature's zoom holds the turn in a state of its own,
-- where the game names no step: the panel keeps the step the zoom came in (a zoom at the turn's
-- start, before any step, names the turn).
local function turn_phase()
    local phase = ask("get_human_current_phase", 0)
    local state = turn_state()
    if state == TURN_SPECIAL_ZOOM or state == TURN_NO_ZOOM_DIALOG then
        return Hud.zoomedPhase or phase
    end
    Hud.zoomedPhase = phase ~= 0 and phase or nil
    return phase
end

local function phase_text()
    if not in_game() then
        return ""
    end
    if ask("get_game_state", 0) == GAME_ENDED then
        return tr("HUD_PHASE_ENDED")
    end
    if not local_turn() then
        return tr("HUD_PHASE_WAITING")
    end
    if TRADE_STEPS[turn_state()] then
        -- Classic trades card sets; the other games trade stars.
        return tr(classic() and "HUD_PHASE_TRADE" or "HUD_PHASE_TRADE_STARS")
    end
    if TERRITORY_PHASES[turn_state()] then
        return tr(TERRITORY_PHASES[turn_state()])
    end
    if turn_state() == TURN_CHOOSE_REWARD then
        -- A Classic turn that conquered ends with its card, with no reward to claim.
        return tr(classic() and "HUD_PHASE_CARD" or "HUD_PHASE_REWARD")
    end
    return tr(PHASES[turn_phase()] or PHASES[0])
end

-- Notes whether the local human in play has ended its reinforcing this turn (a feature's zoom
-- or an objective's announcement may come before or after it): a step that follows the
-- reinforcements says so, the start of a turn or another player's turn clears it.
local function note_reinforcing()
    local state = turn_state()
    if state == 0 or state == TURN_START_FIRST or state == TURN_START then
        Hud.reinforced = false
    elseif AFTER_REINFORCING[state] then
        Hud.reinforced = true
    end
end

-- Troops left unplaced once the player has ended its reinforcements wait for its next turn.
local function troops_text()
    local kept = Hud.reinforced and ask("get_current_player_num_reinforcements", 0) > 0
    return tr(kept and "HUD_TROOPS_KEPT" or "HUD_TROOPS_TO_PLACE")
end

local function next_text()
    if TRADE_STEPS[turn_state()] then
        return tr("HUD_NEXT_TRADE")
    end
    return tr(NEXT_STEPS[local_turn() and turn_phase() or 0] or NEXT_STEPS[0])
end

-- Whether a player other than a local human is at the start of its turn.
local function other_turn_starting()
    if local_turn() then
        return false
    end
    local state = ask("get_all_turn_state", 0)
    return state == TURN_START_FIRST or state == TURN_START
end

-- A player's name followed by a text of the text table (the texts these keys hold read on
-- from the name in every language).
local function with_name(key, name)
    return (name or "") .. " " .. tr(key)
end

-- The HUD's own pauses shrink with the computer players' skipped turns.
local function pace()
    return fe_game("speed_multiply") or 1
end

-- Shows an announcement on the hint line for a while (`ms`, or the usual time), from the first
-- frame it is seen in play.
local function announce(text, ms)
    Hud.banner, Hud.bannerSince, Hud.bannerMs = text, nil, ms or BANNER_MS
end

local function banner_text()
    if not Hud.banner or not in_game() then
        return nil
    end
    local now = fe_game("get_time_ms") or 0
    Hud.bannerSince = Hud.bannerSince or now
    if now - Hud.bannerSince >= Hud.bannerMs then
        Hud.banner = nil
    end
    return Hud.banner
end

-- The caption of each map-feature zoom (`zoom_text` ids 1 to 19), read on from the name of the
-- player whose turn it is.
local ZOOM_TEXTS = {
    "HUD_ZOOM_OBJECTIVE_GENERIC", "HUD_ZOOM_BARRACKS_OTHER", "HUD_ZOOM_MISSILE_OTHER", "HUD_ZOOM_FLOOD_OTHER",
    "HUD_ZOOM_MINERALS_OTHER", "HUD_ZOOM_ENERGY_OTHER", "HUD_ZOOM_DAM_CONTROL_PARTIAL", "HUD_ZOOM_DAM_CONTROL_FULL",
    "HUD_ZOOM_DAM_CONTROL_LOST", "HUD_ZOOM_VOLCANO_OTHER", "HUD_ZOOM_VOLCANO_ERUPTED_OTHER", "HUD_ZOOM_CRYPTS_OTHER",
    "HUD_ZOOM_FREEZE", "HUD_ZOOM_TEMPLE_CONTROL_PARTIAL", "HUD_ZOOM_TEMPLE_CONTROL_FULL",
    "HUD_ZOOM_TEMPLE_CONTROL_LOST", "HUD_ZOOM_CONVERT", "HUD_ZOOM_AIRFIELD", "HUD_ZOOM_DRAFTING_TUTORIAL",
}

-- Another player's map-feature zoom says on the hint line what happens there (a local human's
-- own zoom brings its feature dialog instead); nil while none runs.
local function zoom_caption()
    if local_turn() then
        return nil
    end
    local key = ZOOM_TEXTS[ask("get_zoom_text", 0)]
    return key and with_name(key, ask("get_current_player_name", "")) or nil
end

local function hint_text()
    -- A local human's turn held by a map feature's news says so, over any announcement still
    -- standing, and answers a next step or a click on the board made meanwhile.
    if turn_state() == TURN_SPECIAL_ZOOM then
        return tr(Hud.eventAnswer or "HUD_HINT_EVENT")
    end
    local banner = banner_text()
    if banner then
        return banner
    end
    local caption = zoom_caption()
    if caption then
        return caption
    end
    if other_turn_starting() then
        return with_name("HUD_HINT_OTHER_TURN", ask("get_current_player_name", ""))
    end
    -- Another player's turn: the line says whose it is for as long as it lasts.
    local name = not local_turn() and ask("get_current_player_name", "") or ""
    if name ~= "" then
        local line = with_name("HUD_HINT_OTHER_PLAYING", name)
        return fe_game("speed_skip") == true and line .. " " .. tr("HUD_AI_TURNS_FAST_NOTE") or line
    end
    local state = turn_state()
    local key = Hud.hints and (classic() and CLASSIC_HINTS[state] or HINTS[state])
    return key and tr(key) or ""
end

-- The turn states in which a click on the board only selects a country (the airfield's site,
-- the country to freeze, the country to capture): the next-step button acts on the selection.
local ACT_ON_SELECTION = { [13] = true, [29] = true, [31] = true }

local function hud_next()
    if not local_turn() then
        return
    end
    -- The press is the player at work, whatever the step makes of it: the turn clock restarts.
    player_acted()
    -- The tutorial waits for the step the player is taught to make.
    local reminder = tutorial_holds()
    if reminder then
        announce(tr(reminder))
        return
    end
    -- A map feature's news holds the turn (the game takes no next step then): the hint line
    -- answers the press until the news has been shown.
    if turn_state() == TURN_SPECIAL_ZOOM then
        Hud.eventAnswer = "HUD_NEXT_AFTER_EVENT"
        return
    end
    -- A press that came as the HUD moved the step on by itself was meant for that step.
    if not step_settled() then
        return
    end
    if ACT_ON_SELECTION[turn_state()] then
        hud("X360_select_country")
    else
        hud("next_button")
    end
end

local function hud_pause()
    if app_state() == APP_IN_GAME then
        fe_game("pause_game")
    end
    fe_open("pause_menu")
end

-- A line's value: a count the row answers.
local function number(row)
    return function()
        return tostring(ask(row, 0))
    end
end

-- The map-feature dialog the board has raised (0 for none): a local human's, or the one a
-- captured feature country raises for a computer player in the tutorial, which waits in
-- NO_ZOOM_DIALOG until the player at the screen has read it.
local function feature_dialog()
    local shown = local_turn() or ask("get_all_turn_state", 0) == TURN_NO_ZOOM_DIALOG
    return shown and ask("get_feature_dialog", 0) or 0
end

-- The attack dialog's dice: at most the dialog's limit and the attacking troops, which leave
-- one troop behind already.
local function max_dice()
    return math.max(1, math.min(ask("get_max_attackers", 3), ask("get_num_attacking_troops", 1)))
end

-- A side's dice of the round just rolled, highest first ("6 4 1").
local function dice_text(row, most)
    local faces = {}
    for i = 1, most do
        local face = ask(row, 0, i)
        if face > 0 then
            faces[#faces + 1] = tostring(face)
        end
    end
    return table.concat(faces, " ")
end

-- The two sides of the battle being fought, read while its attack stands: whether each is a local
-- human's and each player's name.
local function battle_sides()
    return {
        attackerHere = ask("is_attacker_not_local_human", true) == false,
        defenderHere = ask("is_defender_ai", true) == false,
        attacker = tostring(ask("get_attacker_name", "")),
        defender = tostring(ask("get_defender_name", "")),
    }
end

-- A battle, once decided, says what the whole battle cost each side and its last dice: on the
-- hint line and in the occupy dialog after a conquest. A battle rolled until decided shows none
-- of its rounds otherwise. "You" is said only to a side at this machine (the attacker's when
-- both are); a battle of other players names both.
local function announce_battle(sides, attackDice, defendDice)
    local losses = Hud.battleLosses or { attackers = 0, defenders = 0 }
    local summary
    if sides.attackerHere then
        summary = string.format(tostring(tr("HUD_BATTLE_SUMMARY")), losses.attackers, losses.defenders)
    elseif sides.defenderHere then
        summary = string.format(tostring(tr("HUD_BATTLE_SUMMARY")), losses.defenders, losses.attackers)
    else
        summary = string.format(tostring(tr("HUD_BATTLE_SUMMARY_OTHERS")), sides.attacker, losses.attackers,
            sides.defender, losses.defenders)
    end
    Hud.battleSummary = {
        summary,
        string.format(tostring(tr("HUD_BATTLE_LAST_DICE")), attackDice, defendDice),
    }
    announce(Hud.battleSummary[1] .. " " .. Hud.battleSummary[2], BATTLE_SUMMARY_MS)
end

-- A line of the last battle's summary ("" before any).
local function battle_summary(line)
    return function()
        return Hud.battleSummary and Hud.battleSummary[line] or ""
    end
end

-- Whether a battle is decided: the defending country fell, or the attack has no troop left to
-- throw.
local function decided(attackers, defenders)
    return defenders < 1 or attackers < 1
end

-- Whether the battle being fought is decided. Its attack then ends: on a client it stays in the
-- dice step until the host's copy of its end comes back, and asks for no more dice there.
local function battle_decided()
    return decided(ask("get_num_attacking_troops", 1), ask("get_num_defending_troops", 1))
end

-- A battle round whose dice are rolled is shown, then finished on the attacker's machine: a
-- local human's round that does not roll on by itself throws the dice on the board and waits
-- for them, unless battle animations are off; every other round shows a moment.
-- A finished round's losses count once the game has applied it: at once on the host, on a
-- client once the host's copy of the finish has come back (until then the round still shows
-- its dice, unchanged). The attack's next step waits for them, so a decided battle is read
-- before it ends.
local function settle_round()
    local round = Hud.pendingRound
    if not round then
        return true
    end
    local attackers, defenders = ask("get_num_attacking_troops", 0), ask("get_num_defending_troops", 0)
    if ask("get_all_turn_state", 0) == TURN_WAITING_FOR_DEFENDER and attackers == round.before.attackers
        and defenders == round.before.defenders then
        return false
    end
    Hud.pendingRound = nil
    local losses = Hud.battleLosses or { attackers = 0, defenders = 0 }
    losses.attackers = losses.attackers + math.max(0, round.before.attackers - attackers)
    losses.defenders = losses.defenders + math.max(0, round.before.defenders - defenders)
    Hud.battleLosses = losses
    if decided(attackers, defenders) then
        announce_battle(round.sides, round.attackDice, round.defendDice)
    end
    hud("finish_attack")
    return true
end

local function battle_update()
    if not settle_round() then
        return
    end
    local attackerHere = ask("is_attacker_not_local_human", true) == false or ask("is_attacker_ai", false) == true
    local state = ask("get_all_turn_state", 0)
    if state ~= TURN_WAITING_FOR_DEFENDER and state ~= TURN_ATTACK_DICE then
        Hud.lastRound, Hud.battleLosses = nil, nil
    end
    if state ~= TURN_WAITING_FOR_DEFENDER or not ask("have_we_dice_results", false) or not attackerHere then
        Hud.battleSince = nil
        return
    end
    local now = fe_game("get_time_ms") or 0
    if not Hud.battleSince then
        Hud.battleSince = now
        local human = ask("is_attacker_not_local_human", true) == false
        if human and not Hud.rollAll and not ask("get_rolling_all_the_time", false) and not ask("is_fast_attack", false)
            and not ask("get_skip_attack_anim", false) then
            hud("start_dice_animation")
        end
        return
    end
    local waited = now - Hud.battleSince
    if waited < BATTLE_SHOWN_MS * pace() or (ask("is_dice_animation_playing", false) and waited < DICE_THROW_MS) then
        return
    end
    -- The round's losses, then the attack's next step (another round, the move after a
    -- conquest, or back to choosing an attack). The battle's losses add up over its rounds.
    Hud.battleSince = nil
    local before = { attackers = ask("get_num_attacking_troops", 0), defenders = ask("get_num_defending_troops", 0) }
    local attackDice = dice_text("get_attacking_dice_sorted", 4)
    local defendDice = dice_text("get_defending_dice_sorted", 3)
    -- A computer's finished battle may end its attack at once: its sides are read before.
    local sides = battle_sides()
    Hud.lastRound = before
    Hud.pendingRound = { before = before, attackDice = attackDice, defendDice = defendDice, sides = sides }
    hud("finish_battle")
    settle_round()
end

-- The dialog a local human's turn state needs when the game itself opens none: the attack's
-- dice, the move after a won attack, the star trade (when there are stars to trade), the
-- Classic card sets, and the claim of objectives met this turn.
local function auto_dialog(state)
    if state == TURN_ATTACK_DICE then
        return "attack_dialog"
    elseif state == TURN_MOVE_AFTER_ATTACK then
        return "move_after_attack_dialog"
    elseif state == TURN_TRADE and ask("is_game_classic", false) ~= true and ask("get_star_trade_value", 0) > 0 then
        return "trade_confirmation_dialog"
    elseif state == TURN_TRADE_CLASSIC then
        return "cards_dialog"
    elseif state == TURN_CHOOSE_REWARD and ask("get_num_obj_earned", 0) > 0 then
        return "current_objective_dialog"
    end
    return nil
end

-- A set-up choice (a country picked, populated or made the capital) pauses the map until the
-- game has taken it: the pause ends when a local human's next step on the map begins over the
-- bare HUD, so that step's countries can be pointed at and picked.
local function end_map_pause()
    if not local_turn() then
        Hud.pausedStep = nil
        return
    end
    local state = turn_state()
    local step = ask("get_current_player_id", 0) * 100 + state
    if step ~= Hud.pausedStep and on_top("hud") and MAP_STEPS[state] then
        Hud.pausedStep = step
        hud("stop_map_pause")
    end
end

-- Opens the dialog of a turn state once each time a player enters that state: closing it (a
-- choice that takes a moment to reach the game) does not bring it back.
-- An attack the player chose to roll all goes on to its next round by itself, with the same
-- dice, until the battle is decided: once each time its round asks for the dice. A decided
-- battle asks for none, neither rolled on nor by the dialog (the game would refuse them).
local function open_auto_dialog()
    local state = turn_state()
    local player = ask("get_current_player_id", 0)
    if state ~= Hud.autoState or player ~= Hud.autoPlayer then
        Hud.autoState, Hud.autoPlayer = nil, nil
    end
    if state ~= TURN_ATTACK_DICE and state ~= TURN_WAITING_FOR_DEFENDER then
        Hud.rollAll = false
    end
    if state == TURN_ATTACK_DICE and battle_decided() then
        return
    end
    if state == TURN_ATTACK_DICE and Hud.rollAll then
        if Hud.autoState == nil then
            Hud.autoState, Hud.autoPlayer = state, player
            hud("finish_declaring_attackers", math.min(Hud.dice, max_dice()))
        end
        return
    end
    if feature_dialog() ~= 0 then
        if on_top("hud") then
            fe_open("feature_dialog")
        end
        return
    end
    local dialog = auto_dialog(state)
    if dialog and on_top("hud") and Hud.autoState == nil then
        Hud.autoState, Hud.autoPlayer = state, player
        fe_open(dialog)
    elseif state == TURN_TRADE and not classic() and on_top("hud") and Hud.autoState == nil then
        -- No stars, or too few to trade for a troop: the star trade has nothing to ask and
        -- passes by itself.
        Hud.autoState, Hud.autoPlayer = state, player
        step_by_itself("next_button")
    elseif state == TURN_CHOOSE_REWARD and not classic() and on_top("hud") and Hud.autoState == nil then
        -- No objective met this turn: the claim has nothing to choose and passes by itself (a
        -- conquest's star is drawn all the same).
        Hud.autoState, Hud.autoPlayer = state, player
        step_by_itself("next_button", -1)
    end
end

-- Raised by the network game when another machine's board has finished its opening: this
-- one begins the set-up too if it has not yet.
function finished_opening()
    if Hud.opening then
        Hud.opening = false
        hud("finished_opening")
    end
end

-- Players sharing one computer are told whose turn it is when play passes to one of them: the
-- game flags each change of the army in play until the HUD has read it.
local function army_changed()
    if local_turn() and ask("get_num_local_human_players", 0) > 1 then
        announce(with_name("HUD_HINT_OTHER_TURN", ask("get_current_player_name", "")))
    end
end

-- The player's choices on the board that no decision carries yet: an attack's or a move's
-- source and target. A change is the player at work, which restarts the turn clock.
local CHOICE_ROWS = { "get_attacking_country_name", "get_defending_country_name", "get_move_source_country_name",
    "get_move_target_country_name" }

local function note_choices()
    if not local_turn() then
        Hud.choices = nil
        return
    end
    local names = {}
    for n, row in ipairs(CHOICE_ROWS) do
        names[n] = tostring(ask(row, ""))
    end
    local choices = table.concat(names, "|")
    if Hud.choices and choices ~= Hud.choices then
        player_acted()
    end
    Hud.choices = choices
end

-- The steps nothing decides in move on by themselves, whatever the HUD shows over the board
-- (the players' and the objectives' lists run this too): a computer's turn begins once its start
-- has been shown a moment, every player's finished trade and reward choice are shown a moment
-- before the turn goes on, and each battle round is finished once its dice are shown (a remote
-- player's steps are its own machine's to move).
local function move_play_on()
    local playing = app_state() == APP_IN_GAME and ask("get_game_state", 0) ~= GAME_ENDED
    if Hud.selfStep then
        Hud.selfStep.frames = Hud.selfStep.frames + 1
    end
    if playing and (other_turn_starting() or SHOWN_STEPS[ask("get_all_turn_state", 0)]) then
        local now = fe_game("get_time_ms") or 0
        Hud.otherTurnSince = Hud.otherTurnSince or now
        if now - Hud.otherTurnSince >= OTHER_TURN_BANNER_MS * pace() then
            Hud.otherTurnSince = nil
            step_by_itself("next_local")
        end
    else
        Hud.otherTurnSince = nil
    end
    if playing then
        battle_update()
    end
end

local function hud_update(menu)
    if not in_game() then
        return
    end
    note_choices()
    if hud("human_faction_changed") == true then
        army_changed()
    end
    local gameState = ask("get_game_state", 0)
    if Hud.opening and gameState == GAME_OPENING then
        -- The board has no opening sequence of its own to wait for: the set-up begins now.
        Hud.opening = false
        hud("finished_opening")
    end
    if gameState == GAME_ENDED or app_state() == APP_GAME_OVER then
        if not Hud.over then
            Hud.over = true
            fe_open("game_over")
        end
        return
    end
    -- A win is announced once no HUD dialog is open.
    if Hud.dialogs == 0 then
        hud("set_can_end_game_now")
    end
    move_play_on()
    note_reinforcing()
    -- The answer to a press during a map feature's news lasts as long as the news.
    if turn_state() ~= TURN_SPECIAL_ZOOM then
        Hud.eventAnswer = nil
    end
    local refusal = ask("take_refusal", 0)
    local reason
    if refusal == ZOOM_REFUSAL then
        Hud.eventAnswer = "HUD_BOARD_REFUSED_ZOOM"
    elseif turn_state() == TURN_ATTACK then
        reason = ATTACK_REFUSALS[refusal]
    else
        reason = classic() and CLASSIC_MOVE_REFUSALS[refusal] or MOVE_REFUSALS[refusal]
    end
    if reason then
        announce(tr(reason))
    end
    -- The tutorial's tip comes before the dialog of the same step (tutorial.lua).
    tutorial_update()
    end_map_pause()
    open_auto_dialog()
end

-- P (a controller's Start) opens the pause menu over a dialog of the board too (and over a
-- tutorial tip, tutorial.lua); the dialog's other keys keep their meaning (Escape is its way
-- back), and it is there again when play resumes.
function hud_dialog_input(menu, input)
    if input:control_triggered(CONTROL_GAME_PAUSE) then
        hud_pause()
        return true
    end
    return false
end
local dialog_input = hud_dialog_input

local function hud_input(menu, input)
    if input:control_triggered(CONTROL_GAME_PAUSE) or input:control_triggered(CONTROL_FRONTEND_BBUTTON) then
        -- A chosen attack or move source is dropped first; the next press pauses.
        if app_state() == APP_IN_GAME and (ask("X360_is_attack_select", false) == true or ask("is_manoeuvre_select", false) == true) then
            hud("cancel_button")
        else
            hud_pause()
        end
        return true
    elseif input:control_triggered(CONTROL_FRONTEND_TAB) then
        hud_next()
        return true
    elseif input:control_triggered(CONTROL_FRONTEND_LBUTTON) then
        fe_move_focus(menu, menu.select_up_item)
        return true
    elseif input:control_triggered(CONTROL_FRONTEND_RBUTTON) then
        fe_move_focus(menu, menu.select_down_item)
        return true
    elseif input:control_triggered(CONTROL_FRONTEND_DBUTTON) then
        menu:activate_selected_item()
        return true
    end
    -- Everything else belongs to the board.
    return nil
end

-- The local player's turn clock in a network game (`get_multiplayer_time_remaining`: whole
-- seconds, -1 while no clock runs for the player at this screen). Its last seconds stand out.
local CLOCK_WARNING_SECONDS = 10
local CLOCK_WARNING_INK = { 240, 96, 72 }

local function clock_seconds()
    return local_turn() and ask("get_multiplayer_time_remaining", -1) or -1
end

local function clock_shown()
    return clock_seconds() >= 0
end

local function clock_text()
    local seconds = math.max(0, clock_seconds())
    return string.format("%d:%02d", math.floor(seconds / 60), seconds % 60)
end

local function clock_ink()
    return clock_seconds() <= CLOCK_WARNING_SECONDS and CLOCK_WARNING_INK or FE.DIM
end

local HUD_ROW_H = 34

-- The player and the phase take a line each: a long name and a long phase would run into
-- each other on one. The panel keeps to the window's top right corner and the hint line to its
-- foot, whatever the window's shape: the board's overview is framed beside them.
fe_screen("hud", {
    panel = { x = 948, y = 12, w = 320, h = 9 * (HUD_ROW_H + 6) + 26 },
    anchor = screen_anchor.top + screen_anchor.right,
    row_h = HUD_ROW_H,
    font = "small",
    can_close = false,
    live = true,
    on_update = hud_update,
    on_input = hud_input,
    first = 5,
    rows = {
        {
            info = true,
            label = function() return ask("get_current_player_name", "") end,
            swatch = function() return colour_of(ask("get_current_player_id", 1)) end,
        },
        { info = true, label = phase_text },
        { info = true, label = troops_text, value = number("get_current_player_num_reinforcements") },
        { info = true, key = "HUD_STARS", value = number("get_current_player_num_stars"), shown = not_classic },
        { label = next_text, enabled = local_turn, action = hud_next },
        { key = "HUD_PLAYERS", action = function() fe_open("hud_players") end },
        { key = "HUD_OBJECTIVES", shown = not_classic, action = function() fe_open("hud_objectives") end },
        { key = "HUD_MENU", action = hud_pause },
        { info = true, label = hint_text, at = { x = 140, y = 664, w = 1000 }, anchor = screen_anchor.bottom },
        -- At the panel's foot, under the entries, while the clock runs.
        { info = true, key = "HUD_TURN_TIME", value = clock_text, value_ink = clock_ink, shown = clock_shown },
    },
})

-- Players' list ---------------------------------------------------------------------------

-- What became of a seat no longer played from its machine (get_player_seat_state_by_id).
local SEAT_STATES = { "HUD_SEAT_LEFT", "HUD_SEAT_DISCONNECTED", "HUD_SEAT_TOO_SLOW" }

-- A seat's name, with what became of it when its player left or was removed.
local function seat_label(id)
    local name = ask("get_player_name_by_id", "", id)
    local state = SEAT_STATES[ask("get_player_seat_state_by_id", 0, id)]
    return state and tostring(name) .. " (" .. tostring(tr(state)) .. ")" or name
end

-- A line for each player of the game: the seats the game does not have are left out.
local function player_line(id)
    local present = function() return id <= ask("get_num_players", 0) end
    return {
        info = true,
        shown = present,
        label = function() return present() and seat_label(id) or "" end,
        swatch = function() return present() and colour_of(id) or FE.PANEL end,
        value = function()
            if not present() then
                return ""
            end
            -- The countries are counted by the player's index, which is not its place in the list.
            local index = ask("get_player_faction_by_id", 1, id)
            return ask("get_num_territories_owned_by_player", 0, index) .. " " .. tr("HUD_COUNTRIES") .. "   " ..
                ask("get_num_player_troops_by_id", 0, id) .. " " .. tr("HUD_TROOPS_COUNTED")
        end,
    }
end

-- Back from a list the turn panel opened: the panel's next-step entry takes the focus again, as
-- the panel opens, so the list's entry does not stay lit into the steps that follow.
local function back_to_turn()
    fe_back()
    local top = ui:get_focus_menu()
    if top and top:get_name() == "hud" then
        top:select_item_by_id(Screens.hud.first)
    end
end

local playerRows = {}
for id = 1, MAX_PLAYERS do
    playerRows[id] = player_line(id)
end
playerRows[#playerRows + 1] = { key = "FE_BACK", sound = "back", action = back_to_turn }

fe_screen("hud_players", {
    key = "HUD_PLAYERS",
    on_input = dialog_input,
    holds_input = true,
    on_update = move_play_on,
    -- Wide enough for a seat marked as left or lost beside its countries and troops.
    panel = { x = 290, y = 120, w = 700, h = 56 + (MAX_PLAYERS + 1) * 40 + 10 },
    row_h = HUD_ROW_H,
    font = "small",
    live = true,
    on_back = back_to_turn,
    rows = playerRows,
})

-- Dialogs the game opens ------------------------------------------------------------------

-- A dialog of the turn: counted while open, closed by its buttons or when the turn leaves the
-- states it serves.
local function close_dialog()
    count_dialogs(-1)
    fe_back()
end

local function game_dialog(name, spec, states)
    local push = spec.on_push
    spec.panel = spec.panel or { x = 400, y = 200, w = 480, h = 56 + #spec.rows * 40 + 10 }
    spec.row_h = HUD_ROW_H
    spec.font = "small"
    spec.live = true
    spec.on_push = function(menu)
        count_dialogs(1)
        if push then
            push(menu)
        end
    end
    spec.on_back = spec.on_back or close_dialog
    spec.on_input = dialog_input
    spec.holds_input = true
    -- `states` is the set of turn states the dialog serves, or a test of whether it still
    -- has something to show.
    local serves = type(states) == "function" and states or function() return states[turn_state()] end
    spec.on_update = function(menu)
        if states and on_top(name) and not serves() then
            close_dialog()
        end
    end
    fe_screen(name, spec)
end

-- A step button of a dialog: the press restarts the turn clock, acts, then closes the dialog.
local function then_close(action)
    return function()
        player_acted()
        action()
        close_dialog()
    end
end

game_dialog("reinforcement_confirmation_dialog", {
    key = "HUD_REINFORCE_CONFIRM",
    rows = {
        { info = true, key = "HUD_TROOPS_TO_PLACE", value = number("get_human_num_reinforcements") },
        { key = "HUD_END_REINFORCING", action = then_close(function() hud("yes_button", 0) end) },
        { key = "HUD_KEEP_PLACING", action = close_dialog },
    },
    first = 3,
}, { [10] = true })

-- A troop count chosen from 1 to the dialog's limit (`get_max`), then confirmed.
local function troop_rows(confirm)
    return {
        {
            key = "HUD_TROOPS",
            values = function() return counting(1, ask("get_max", 1)) end,
            get = function() return math.min(Hud.troops, math.max(1, ask("get_max", 1))) end,
            set = function(index)
                Hud.troops = index
                player_acted()
            end,
        },
        { key = "HUD_MOVE_ALL", action = then_close(function() hud(confirm, math.max(1, ask("get_max", 1))) end) },
        { key = "HUD_MOVE", action = then_close(function() hud(confirm, Hud.troops) end) },
    }
end

-- The move's two countries, named below its buttons: the dialog stands over them.
local moveRows = troop_rows("yes_button")
moveRows[#moveRows + 1] = { key = "FE_BACK", action = then_close(function() hud("cancel") end) }
moveRows[#moveRows + 1] = { info = true, key = "HUD_BATTLE_FROM", value = function() return tostring(ask("get_move_source_country_name", "")) end }
moveRows[#moveRows + 1] = { info = true, key = "HUD_MOVE_TO", value = function() return tostring(ask("get_move_target_country_name", "")) end }
game_dialog("move_dialog", {
    key = "HUD_MOVE_TITLE",
    rows = moveRows,
    on_push = function() Hud.troops = math.max(1, ask("get_max", 1)) end,
    on_back = then_close(function() hud("cancel") end),
}, { [11] = true, [14] = true, [16] = true })

-- After a won attack the troops must move: the dialog cannot be closed without a choice. Its
-- count is the troops that occupy the conquered country: at least those that took it (already
-- there), at most every troop of the attacking country but one; the board shows the count chosen.
-- The battle's survivors stand in the country already, so the move carries the rest.
local function occupying()
    -- The attack's troops after a conquest are both countries' but one; the dialog's limit is
    -- the attacking country's but one: the difference is the conquered country's.
    return math.max(1, ask("get_num_attacking_troops", 1) - ask("get_max", 0))
end

local function occupy(count)
    Hud.troops = count
    hud("set_move_troops", count - occupying())
end

game_dialog("move_after_attack_dialog", {
    key = "HUD_MOVE_AFTER_ATTACK",
    rows = {
        {
            key = "HUD_TROOPS",
            values = function() return counting(occupying(), occupying() + ask("get_max", 0)) end,
            get = function()
                return math.max(1, math.min(Hud.troops - occupying(), ask("get_max", 0)) + 1)
            end,
            set = function(index)
                occupy(occupying() + index - 1)
                player_acted()
            end,
        },
        { key = "HUD_MOVE_ALL", action = then_close(function() hud("yes_button", ask("get_max", 0)) end) },
        { key = "HUD_MOVE", action = then_close(function() hud("yes_button", Hud.troops - occupying()) end) },
        { info = true, label = battle_summary(1) },
        { info = true, label = battle_summary(2) },
    },
    on_push = function() occupy(occupying()) end,
    on_back = function() end,
    can_close = false,
}, { [TURN_MOVE_AFTER_ATTACK] = true })

-- The attack: the dice to roll, one roll or rolling until the battle is decided (the attack
-- keeps its attack-all flag through its rounds, which go on without the dialog), or retreat.
local function roll(all)
    return then_close(function()
        local dice = math.min(Hud.dice, max_dice())
        if all then
            Hud.rollAll = true
            hud("set_attack_all")
            hud("finish_declaring_attackers", dice)
        else
            hud("continue_button", 0, dice)
        end
    end)
end

-- A side's troops in the attack dialog and, after a round of the same attack, what that round
-- cost it (one troop lost takes the singular).
local function battle_troops(row, side)
    return function()
        local troops = ask(row, 0)
        local before = Hud.lastRound and Hud.lastRound[side]
        if not before or before <= troops then
            return tostring(troops)
        end
        local lost = before - troops
        return string.format(tostring(tr(lost == 1 and "HUD_TROOP_LOST" or "HUD_TROOPS_LOST")), troops, lost)
    end
end

-- A side's commander (the "commander_type" views: 1 the attack, 2 the defence): the face of the
-- animation the game gives (a "commander_anim" id: 60 at rest, 61 to 74 an expression's in and
-- out), in the colour of the side's country. An "out" id shows its expression's face; none (0)
-- keeps the face shown last.
local COMMANDER_AT_REST, COMMANDER_FIRST_FACE = 60, 61
local COMMANDER_ATTACK, COMMANDER_DEFENCE = 1, 2

local function commander(view, colourRow)
    local face = COMMANDER_AT_REST
    return function()
        local anim = ask("get_commander_anim", 0, view)
        if anim >= COMMANDER_FIRST_FACE then
            face = anim - (anim - COMMANDER_FIRST_FACE) % 2
        elseif anim ~= 0 then
            face = COMMANDER_AT_REST
        end
        local r, g, b
        if in_game() then
            r, g, b = hud(colourRow)
        end
        return "COMMANDER_" .. face, { r or 255, g or 255, b or 255 }
    end
end

-- A side's country and the player who holds it: "ALASKA (Brenna)".
local function battle_side(countryRow, playerRow)
    return function()
        local country, player = tostring(ask(countryRow, "")), tostring(ask(playerRow, ""))
        return player == "" and country or country .. " (" .. player .. ")"
    end
end

game_dialog("attack_dialog", {
    key = "HUD_ATTACK_TITLE",
    rows = {
        { info = true, key = "HUD_ATTACKERS", value = battle_troops("get_num_attacking_troops", "attackers"),
          portrait = commander(COMMANDER_ATTACK, "get_attacking_country_colour") },
        { info = true, key = "HUD_DEFENDERS", value = battle_troops("get_num_defending_troops", "defenders"),
          portrait = commander(COMMANDER_DEFENCE, "get_defending_country_colour") },
        { info = true, key = "HUD_BATTLE_FROM", value = battle_side("get_attacking_country_name", "get_attacker_name") },
        { info = true, key = "HUD_BATTLE_AGAINST", value = battle_side("get_defending_country_name", "get_defender_name") },
        {
            key = "HUD_DICE",
            values = function() return counting(1, max_dice()) end,
            get = function() return math.min(Hud.dice, max_dice()) end,
            set = function(index)
                Hud.dice = index
                player_acted()
            end,
        },
        { key = "HUD_ROLL", action = roll(false) },
        { key = "HUD_ROLL_ALL", action = roll(true) },
        { key = "HUD_RETREAT", action = then_close(function() hud("cancel") end) },
    },
    first = 6,
    -- A new battle offers every die it may throw; its next rounds keep the player's choice (fewer
    -- once the attacking troops run short).
    on_push = function()
        if not Hud.lastRound then
            Hud.dice = max_dice()
        end
    end,
    on_back = then_close(function() hud("cancel") end),
}, { [TURN_ATTACK_DICE] = true })

-- Stars traded for troops at the start of a turn: the stars held, the troops the trade adds (one
-- trade takes as many stars as the star table goes to), and Trade while a trade can happen.
game_dialog("trade_confirmation_dialog", {
    key = "HUD_TRADE_TITLE",
    rows = {
        { info = true, key = "HUD_STARS", value = number("get_current_player_num_stars") },
        { info = true, key = "HUD_TRADE_TROOPS", value = number("get_star_trade_value") },
        { key = "HUD_TRADE", enabled = function() return ask("get_star_trade_value", 0) > 0 end,
          action = then_close(function() hud("trade_stars", ask("get_tradeable_stars", 0)) end) },
        { key = "HUD_NOT_NOW", enabled = function() return tutorial_holds("cards") == nil end,
          action = then_close(function() hud("no_button") end) },
    },
    first = 3,
    on_back = function(menu)
        if tutorial_holds("cards") == nil then
            then_close(function() hud("no_button") end)(menu)
        end
    end,
}, { [TURN_TRADE] = true })

-- The rewards an objective gives (a reward id + 1 from the rows; the text table's keys are
-- named here whole).
local REWARD_TEXTS = {
    "HUD_REWARD_0", "HUD_REWARD_1", "HUD_REWARD_2", "HUD_REWARD_3",
    "HUD_REWARD_4", "HUD_REWARD_5", "HUD_REWARD_6", "HUD_REWARD_7",
}

local function reward_text(rewardPlusOne)
    local key = REWARD_TEXTS[rewardPlusOne or 0]
    return key and tr(key) or ""
end

-- The script id the objective rows take for a position of the active list (0 to 7): the
-- major objectives (positions 0 to 2) are ids 5 to 7, the minor ones (3 to 7) ids 0 to 4.
local function objective_script_id(position)
    return position < 3 and position + 5 or position - 3
end

local MAX_CLAIMS = 3

-- The n-th objective the current player met this turn: its position + 1 (0 for none) and its
-- reward id + 1.
local function earned(n)
    if n > ask("get_num_obj_earned", 0) then
        return 0, 0
    end
    local _, reward, _, position = hud("get_obj_earned", n)
    return math.max(0, position or 0), reward or 0
end

local function claim_row(n)
    return {
        label = function()
            local position = earned(n)
            return position > 0 and ask("get_obj_name", "", objective_script_id(position - 1)) or ""
        end,
        value = function()
            local position, reward = earned(n)
            return position > 0 and reward_text(reward) or ""
        end,
        enabled = function() return earned(n) > 0 end,
        action = then_close(function() hud("select_objective_by_index", (earned(n))) end),
    }
end

-- The end of a turn in which the player met objectives: claim one for its reward, or take
-- none (a card still comes for a conquest).
local claimRows = { { info = true, key = "HUD_OBJECTIVE_READY" } }
for n = 1, MAX_CLAIMS do
    claimRows[#claimRows + 1] = claim_row(n)
end
claimRows[#claimRows + 1] = {
    key = "HUD_NOT_NOW",
    enabled = function() return tutorial_holds("objective") == nil end,
    action = then_close(function() hud("select_objective_by_index", 0) end),
}
-- A claim takes the place of the star the turn's conquest earned (the rules draw the turn's card
-- only for a turn that claims nothing).
claimRows[#claimRows + 1] = {
    info = true, key = "HUD_CLAIM_COSTS_STAR", shown = function() return ask("get_star_earned", false) == true end,
}
game_dialog("current_objective_dialog", {
    key = "HUD_OBJECTIVE_TITLE",
    panel = { x = 340, y = 200, w = 600, h = 56 + #claimRows * 40 + 10 },
    rows = claimRows,
    first = 2,
    on_back = function(menu)
        if tutorial_holds("objective") == nil then
            then_close(function() hud("select_objective_by_index", 0) end)(menu)
        end
    end,
}, { [TURN_CHOOSE_REWARD] = true })

-- Classic card sets: the hand, three cards chosen (a valid set is proposed when the dialog
-- opens), traded for troops. A hand of five or more must trade.
local MAX_CARD_ROWS = 9
local CARD_KINDS = { "HUD_CARD_KIND_1", "HUD_CARD_KIND_2", "HUD_CARD_KIND_3", "HUD_CARD_KIND_4" }

local function hand()
    if not in_game() then
        return {}
    end
    return { hud("list_cards") }
end

local function chosen_cards()
    local cards = {}
    for _, card in ipairs(hand()) do
        if Hud.chosen[card] then
            cards[#cards + 1] = card
        end
    end
    return cards
end

local function chosen_set_valid()
    local cards = chosen_cards()
    return #cards == 3 and ask("is_set_valid", false, cards[1], cards[2], cards[3]) == true
end

-- The first valid set of the hand, in hand order, as a set of card ids (nil for none).
local function first_set()
    local cards = hand()
    for a = 1, #cards - 2 do
        for b = a + 1, #cards - 1 do
            for c = b + 1, #cards do
                if ask("is_set_valid", false, cards[a], cards[b], cards[c]) == true then
                    return { [cards[a]] = true, [cards[b]] = true, [cards[c]] = true }
                end
            end
        end
    end
    return nil
end

local function card_row(n)
    local card = function() return hand()[n] end
    return {
        label = function()
            return card() and ask("get_card_name", "", card()) or ""
        end,
        value = function()
            local key = card() and CARD_KINDS[ask("get_card_type", 0, card())]
            return key and tr(key) or ""
        end,
        swatch = function()
            return card() and Hud.chosen[card()] and FE.LIT or FE.PANEL
        end,
        enabled = function() return card() ~= nil end,
        action = function()
            local id = card()
            if id and Hud.chosen[id] then
                Hud.chosen[id] = nil
            elseif id and #chosen_cards() < 3 then
                Hud.chosen[id] = true
            end
        end,
    }
end

local function trade_set()
    local cards = chosen_cards()
    hud("select_set", cards[1], cards[2], cards[3])
end

local function keep_cards()
    hud("select_set")
end

local cardRows = {}
for n = 1, MAX_CARD_ROWS do
    cardRows[n] = card_row(n)
end
cardRows[#cardRows + 1] = { info = true, key = "HUD_TRADE_BONUS", value = number("get_set_bonus") }
cardRows[#cardRows + 1] = { key = "HUD_TRADE_SET", enabled = chosen_set_valid, action = then_close(trade_set) }
cardRows[#cardRows + 1] = {
    key = "HUD_NOT_NOW",
    -- Five cards must be traded; a hand without a set (never dealt so) may always be kept.
    enabled = function() return #hand() < CLASSIC_FORCED_HAND or first_set() == nil end,
    action = then_close(keep_cards),
}
game_dialog("cards_dialog", {
    key = "HUD_CARDS_TITLE",
    panel = { x = 340, y = 40, w = 600, h = 56 + #cardRows * 40 + 10 },
    rows = cardRows,
    first = MAX_CARD_ROWS + 2,
    on_push = function() Hud.chosen = first_set() or {} end,
    on_back = function(menu)
        if #hand() < CLASSIC_FORCED_HAND then
            then_close(keep_cards)()
        end
    end,
}, { [TURN_TRADE_CLASSIC] = true })

-- Objectives list: every active objective with its reward, in the colour of the player who
-- claimed it.
local MAX_OBJECTIVES = 8

local function objective_row(position)
    local present = function() return position < ask("get_num_objectives", 0) end
    return {
        info = true,
        -- The list is as long as the game's objectives: no empty rows below them.
        shown = present,
        label = function()
            return present() and ask("get_obj_name", "", objective_script_id(position)) or ""
        end,
        value = function()
            return present() and reward_text(ask("get_reward_by_objective_index", 0, position + 1)) or ""
        end,
        swatch = function()
            local winner = present() and ask("get_colour_id_of_objective_by_index", -1, position + 1) or -1
            if winner < 0 then
                return FE.PANEL
            end
            -- The winner is a player index, not a place in the players' list: the objective's
            -- own colour row gives its winner's colour.
            local r, g, b = hud("get_colour_of_obj", objective_script_id(position))
            return { r or 0, g or 0, b or 0 }
        end,
    }
end

-- While the list is up, the board lights and names the continent of each objective that names
-- one, in turn, a few seconds each: the player finds where "Capture Sulmara" lies.
local CONTINENT_SHOWN_MS = 3000
local CAPTURE_CONTINENT_KIND = 1
local shownContinent = 0

local function show_objective_continents()
    local continents = {}
    for position = 1, ask("get_num_objectives", 0) do
        local continent = ask("get_cont_to_flash", 0, position)
        if ask("get_current_objective", 0, position) == CAPTURE_CONTINENT_KIND + 1 and continent > 0 then
            continents[#continents + 1] = continent
        end
    end
    local now = fe_game("get_time_ms") or 0
    local continent = #continents > 0 and continents[math.floor(now / CONTINENT_SHOWN_MS) % #continents + 1] or 0
    if continent ~= shownContinent then
        if shownContinent > 0 then
            hud("flash_continent_objective", shownContinent, false)
        end
        if continent > 0 then
            hud("flash_continent_objective", continent, true)
        end
        shownContinent = continent
    end
end

local function close_objectives()
    if shownContinent > 0 then
        hud("flash_continent_objective", shownContinent, false)
        shownContinent = 0
    end
    back_to_turn()
end

local objectiveRows = {}
for position = 0, MAX_OBJECTIVES - 1 do
    objectiveRows[#objectiveRows + 1] = objective_row(position)
end
objectiveRows[#objectiveRows + 1] = { key = "FE_BACK", action = close_objectives }

-- The list stands along the top of the screen, as high as the turn panel, so the board below
-- it (where the overview puts the land) shows the lit continent.
fe_screen("hud_objectives", {
    key = "HUD_OBJECTIVES",
    panel = { x = 236, y = 12, w = 700, h = 56 + #objectiveRows * 34 + 10 },
    row_h = 28,
    font = "small",
    live = true,
    on_update = function()
        show_objective_continents()
        move_play_on()
    end,
    on_back = close_objectives,
    on_input = dialog_input,
    holds_input = true,
    rows = objectiveRows,
})
-- The board's feature dialog number → its text (the text table's keys are named here whole).
local FEATURE_TEXTS = {
    "HUD_FEATURE_1",
    "HUD_FEATURE_2",
    "HUD_FEATURE_3",
    "HUD_FEATURE_4",
    "HUD_FEATURE_5",
    "HUD_FEATURE_6",
    "HUD_FEATURE_7",
    "HUD_FEATURE_8",
    "HUD_FEATURE_9",
    "HUD_FEATURE_10",
    "HUD_FEATURE_11",
    "HUD_FEATURE_12",
    "HUD_FEATURE_13",
    "HUD_FEATURE_14",
    "HUD_FEATURE_15",
    "HUD_FEATURE_16",
    "HUD_FEATURE_17",
}

-- The volcano's news (dialog 9) follows both of its outcomes: the zoom's caption id says which.
local VOLCANO_DIALOG, ZOOM_VOLCANO_QUIET = 9, 10

local function feature_text()
    local dialog = feature_dialog()
    if dialog == VOLCANO_DIALOG and ask("get_zoom_text", 0) == ZOOM_VOLCANO_QUIET then
        return tr("HUD_FEATURE_9_QUIET")
    end
    local key = FEATURE_TEXTS[dialog]
    return key and tr(key) or ""
end

-- A map feature's news: the board waits until it is read ("no_button" clears it and lets the
-- turn go on).
game_dialog("feature_dialog", {
    key = "HUD_FEATURE_TITLE",
    panel = { x = 340, y = 200, w = 600, h = 56 + 2 * 40 + 10 },
    rows = {
        { info = true, label = feature_text },
        { key = "HUD_CONTINUE", action = then_close(function() hud("no_button") end) },
    },
    first = 2,
    on_back = then_close(function() hud("no_button") end),
}, function() return feature_dialog() ~= 0 end)

-- Pause menu ------------------------------------------------------------------------------

-- The question before a local game is left: a leave the record counts as a game lost says so
-- (the tutorial's does not), and a game loaded from a saved game says that its saved game goes
-- too (leaving it ends it for good).
local QUIT_QUESTIONS = {
    [false] = { [false] = "HUD_QUIT_QUESTION", [true] = "HUD_QUIT_RESUMED_QUESTION" },
    [true] = { [false] = "HUD_QUIT_LOST_QUESTION", [true] = "HUD_QUIT_RESUMED_LOST_QUESTION" },
}

local function quit_question()
    return QUIT_QUESTIONS[fe_game("leave_counts_as_lost") == true][fe_game("is_resumed_game") == true]
end

local function resume()
    fe_back()
    fe_game("unpause_game")
    -- A pace changed from the pause menu is said once play goes on.
    if fe_game("toggled_AI_skip_this_turn") == true then
        announce(tr(fe_game("get_ai_skip") == true and "HUD_AI_TURNS_NOW_FAST" or "HUD_AI_TURNS_NOW_NORMAL"))
    end
end

local AI_PACES = { { key = "HUD_AI_TURNS_NORMAL" }, { key = "HUD_AI_TURNS_FAST" } }

fe_screen("pause_menu", {
    key = "HUD_PAUSED",
    panel = { x = 390, y = 130, w = 500, h = 56 + 6 * 52 + 10 },
    on_back = resume,
    rows = {
        { key = "HUD_RESUME", action = resume },
        {
            -- Always offered: a moment the game cannot be saved at, or a write that fails, is
            -- explained rather than shown as a dim row.
            key = "HUD_SAVE_AND_QUIT",
            action = function()
                -- Waiting for a moment between moves would not help a network or hot-seat game:
                -- say only why.
                if fe_game("is_network_game") == true then
                    fe_message(tr("HUD_SAVE_NETWORK"))
                elseif ask("get_num_local_human_players", 0) > 1 then
                    fe_message(tr("HUD_SAVE_HOT_SEAT"))
                elseif fe_game("can_save_game") ~= true then
                    fe_message(tr("HUD_SAVE_NOT_NOW"))
                elseif fe_game("save_and_quit") ~= true then
                    -- The system's own words say why: no space left, a read-only folder.
                    local reason = fe_game("save_failure_reason")
                    fe_message(reason ~= "" and tr("SAVE_GAME_FAILED") .. " " .. reason .. "." or tr("SAVE_GAME_FAILED"))
                end
            end,
        },
        { key = "FE_MAIN_OPTIONS", action = function() fe_open("options") end },
        { key = "FE_OPTIONS_CONTROLS", action = function() fe_open("controls") end },
        {
            -- Computer players' turns at a fifth of their pauses, without their explosions; a
            -- network game keeps every machine's pace. A game with no computer seat (every
            -- player a human at this machine) has no such turns to offer.
            key = "HUD_AI_TURNS",
            values = function() return AI_PACES end,
            shown = function() return ask("get_num_players", 0) > ask("get_num_local_human_players", 0) end,
            enabled = function() return fe_game("is_network_game") ~= true end,
            get = function() return fe_game("get_ai_skip") == true and 2 or 1 end,
            set = function(index) fe_game("set_ai_skip", index == 2) end,
        },
        {
            key = "HUD_QUIT_GAME",
            action = function()
                -- While the game is undecided for its one local player, the game asks its own
                -- question (quit_game_early, or quit_game_early_host on a network game's host).
                QuitEarly.asked = false
                fe_game("send_quit_early_message")
                if not QuitEarly.asked then
                    fe_question(tr(quit_question()), function() fe_game("abandon_game") end)
                end
            end,
        },
    },
})

QuitEarly = { asked = false }

local function ask_to_quit(key)
    QuitEarly.asked = true
    fe_question(tr(key), function() fe_game("abandon_game") end)
end

-- Called by the game when its one local player leaves a game still undecided, with whether the
-- game goes on without the player: in a network game the computer then plays the player's
-- countries on for the others; with no one else to play on, the leave ends the game.
function quit_game_early(plays_on)
    if fe_game("is_network_game") ~= true then
        ask_to_quit(quit_question())
    else
        ask_to_quit(plays_on and "HUD_QUIT_EARLY_QUESTION" or "HUD_QUIT_EARLY_ENDS_QUESTION")
    end
end

-- The same on the network game's host: a new host carries the game on where one can.
function quit_game_early_host(plays_on)
    ask_to_quit(plays_on and "HUD_QUIT_EARLY_HOST_QUESTION" or "HUD_QUIT_EARLY_ENDS_QUESTION")
end

-- Called by the application, once a pass, when an invitation is accepted during a game: the
-- player is offered to save the game before it is left. "open" while the question is open; then
-- "saved" (written as "save_and_quit" writes, so the game goes on later from it), "not_saved", or
-- "unanswered" when it closed without an answer (Escape, a time-out) or the save failed: the
-- invitation is then given up and the game goes on.
local save_prompt = nil -- nil: not asked yet; "open"; or the answer

local function save_prompt_not_saved() save_prompt = "not_saved" end

function dialog_save_game_prompt()
    if save_prompt == "open" and not is_question_open(save_prompt_not_saved) then
        save_prompt = "unanswered"
    end
    if save_prompt ~= nil and save_prompt ~= "open" then
        local answer = save_prompt
        save_prompt = nil
        return answer
    end
    if save_prompt == nil then
        save_prompt = "open"
        fe_question(tr("HUD_SAVE_BEFORE_INVITE"), function()
            if fe_game("save_and_quit") == true then
                save_prompt = "saved"
            else
                fe_message(tr("SAVE_GAME_FAILED"))
                save_prompt = "unanswered"
            end
        end, save_prompt_not_saved, nil, nil, function() save_prompt = "unanswered" end)
    end
    return "open"
end

-- Game over -------------------------------------------------------------------------------

local function winner_name()
    local id = ask("get_winner_by_id", 0)
    if id < 1 then
        return ""
    end
    return ask("get_player_name_by_id", "", id)
end

-- Whether the one local human of the game lost it to another player. Players sharing one
-- computer read the winner's name instead.
local function human_lost()
    local winner = ask("get_winner_by_id", 0)
    return winner >= 1 and ask("get_num_local_human_players", 0) == 1 and winner ~= ask("get_local_human_player_id", 0)
end

-- The war record's figures of the active profile that a game adds to, as they stand now.
local RECORD_ROWS = { destroyed = "wr_total_units_destroyed", lost = "wr_total_units_lost", objectives = "wr_num_obj" }

local function record_now()
    local now = {}
    for name, row in pairs(RECORD_ROWS) do
        now[name] = fe_game(row) or 0
    end
    return now
end

-- What this game has added to a figure of the war record so far (since it was started or
-- loaded).
local function game_figure(name)
    return function()
        local before = Hud.record and Hud.record[name] or 0
        return tostring(math.max(0, (fe_game(RECORD_ROWS[name]) or 0) - before))
    end
end

fe_screen("game_over", {
    key = "HUD_GAME_OVER",
    panel = { x = 390, y = 200, w = 500, h = 56 + 6 * 52 + 10 },
    can_close = false,
    live = true,
    rows = {
        {
            info = true,
            label = function() return tr(human_lost() and "HUD_LOST_TO" or "HUD_WINNER") end,
            value = winner_name,
        },
        {
            key = "HUD_CONTINUE",
            enabled = function() return ask("waited_end_game_delay", true) ~= false end,
            action = function() hud("game_over_dialog_button_pressed") end,
        },
        {
            key = "HUD_NEXT_MISSION",
            -- Only a career mission has a next mission.
            shown = function() return ask("is_game_career", false) == true end,
            action = function() hud("next_campaign_dialog_button_pressed") end,
        },
        -- The game's own figures, as the war record counts them.
        { info = true, key = "FE_RECORD_DESTROYED", value = game_figure("destroyed") },
        { info = true, key = "FE_RECORD_UNITS_LOST", value = game_figure("lost") },
        { info = true, key = "FE_RECORD_OBJECTIVES", value = game_figure("objectives"), shown = not_classic },
    },
    first = 2,
})

-- What the application calls --------------------------------------------------------------

function load_ingame_data()
    Hud.opening, Hud.over, Hud.dialogs, Hud.hints = false, false, 0, true
    Hud.record = record_now()
    ui:pop_all()
    fe_open("hud")
end

-- The first turn is about to begin: the HUD object holds the name of the player who begins.
function start_hud()
    Hud.opening = true
    local first = hud("get_body")
    if first and first ~= "" then
        announce(with_name("HUD_FIRST_PLAYER", first))
    end
end

function allow_hints_and_tips()
    Hud.hints = true
end

function pause_game_from_code()
end

function pause_menu_on()
    if not on_top("pause_menu") then
        fe_open("pause_menu")
    end
end

function unpause()
    if on_top("pause_menu") then
        fe_back()
    end
end

-- Called by the game when the local player's network turn clock ran out a second turn in a row:
-- the seat is out of the game, and the player is told why and whether the others play on (1) or
-- the game ends with the seat (0).
function player_too_slow_kick(plays_on)
    fe_message(tr(plays_on == 1 and "HUD_TOO_SLOW_KICKED" or "HUD_TOO_SLOW_KICKED_GAME_ENDS"))
end

function player_defeated(id)
    local name = ask("get_player_name_by_id", "", id)
    if name ~= "" then
        announce(with_name("HUD_PLAYER_DEFEATED", name))
    end
end
