-- The leaderboard screen: one of the seven online boards, overall, around the player or among
-- friends, a page of ten entries at a time with the player's own entry marked. The board's
-- entries come from the game's leaderboard model, which follows the online service while the
-- screen is up; the screen redraws the model's page every frame.

-- The boards in the model's order.
local BOARDS = {
    { key = "FE_BOARD_COMMAND" }, { key = "FE_BOARD_CONQUEST" }, { key = "FE_BOARD_CLASSIC" },
    { key = "FE_BOARD_TROOPS" }, { key = "FE_BOARD_COUNTRIES" }, { key = "FE_BOARD_OVERKILLS" }, { key = "FE_BOARD_WINS" },
}
-- In the order of the "lb_filter" values plus one.
local FILTERS = { { key = "FE_FILTER_ME" }, { key = "FE_FILTER_TOP" }, { key = "FE_FILTER_FRIENDS" } }
local PAGE_ROWS = 10
local ENTRY_TOP = FE.ROW_TOP + 2 * FE.ROW_STEP
local ENTRY_H = 36
-- As wide as the set-up screens: the three buttons under the entries hold "Page précédente".
local LB_W = 760

Board = { board = 7, filter = 2 }

-- The game types' rating boards (the first three) count ranked online games only: an empty one
-- says so in place of the plain "empty", since a game played here changes the other boards but
-- never these.
local RATING_BOARDS = 3
local EMPTY_TEXTS = { "EMPTY_LB", "LB_NOT_RANKED", "LB_FRIENDS_NOT_RANKED" }

local function board_message()
    local message = fe_game("lb_get_error_msg") or tr("FE_LB_OFFLINE")
    if Board.board <= RATING_BOARDS then
        for _, key in ipairs(EMPTY_TEXTS) do
            if tostring(message) == tostring(tr(key)) then
                return tr("LB_RANKED_ONLY")
            end
        end
    end
    return message
end

local function entry_line(n)
    return {
        info = true,
        at = { x = FE.ROW_X, y = ENTRY_TOP + (n - 1) * ENTRY_H, w = LB_W, h = ENTRY_H },
        label = function()
            local rank = fe_game("lb_get_rank", n)
            if rank == nil or rank < 0 then
                return n == 1 and board_message() or ""
            end
            local mark = fe_game("lb_get_my_index_onscreen") == n and "> " or ""
            return mark .. tostring(rank) .. "   " .. tostring(fe_game("lb_get_name", n) or "")
        end,
        value = function()
            local rank = fe_game("lb_get_rank", n)
            return rank ~= nil and rank >= 0 and tostring(fe_game("lb_get_score", n)) or ""
        end,
    }
end

local function leave()
    fe_game("lb_set_as_active", false)
    fe_back()
end

local rows = {
    {
        key = "FE_LB_BOARD",
        values = function() return BOARDS end,
        get = function() return Board.board end,
        set = function(index)
            Board.board = index
            fe_game("lb_set_game_type", index)
        end,
    },
    {
        key = "FE_LB_FILTER",
        values = function() return FILTERS end,
        get = function() return Board.filter end,
        set = function(index)
            Board.filter = index
            fe_game("lb_set_filter", index)
        end,
    },
}
for n = 1, PAGE_ROWS do
    rows[#rows + 1] = entry_line(n)
end
-- The page buttons and back side by side under the entries.
local BELOW = ENTRY_TOP + PAGE_ROWS * ENTRY_H + 8
local THIRD = (LB_W - 20) / 3
local function button(n)
    return { x = FE.ROW_X + (n - 1) * (THIRD + 10), y = BELOW, w = THIRD }
end
rows[#rows + 1] = { key = "FE_LB_PREV_PAGE", at = button(1), action = function() fe_game("lb_page_up") end }
rows[#rows + 1] = { key = "FE_LB_NEXT_PAGE", at = button(2), action = function() fe_game("lb_page_down") end }
rows[#rows + 1] = { key = "FE_BACK", at = button(3), action = leave }

fe_screen("leaderboards", {
    key = "FE_TITLE_LEADERBOARDS",
    row_w = LB_W,
    on_push = function()
        -- Every opening reads the boards afresh: a game played since may have changed them.
        fe_game("lb_clear_leaderboards")
        fe_game("lb_set_as_active", true)
        fe_game("lb_set_filter", Board.filter)
        fe_game("lb_set_game_type", Board.board)
        fe_game("update_leaderboards")
    end,
    on_update = function()
        fe_game("lb_update_draw")
    end,
    live = true,
    on_back = leave,
    rows = rows,
})

-- Asked by update_leaderboards once it has updated the board.
function refresh()
    fe_game("lb_update_draw")
end
