-- The front end's look and its screen machinery, shared by every front-end menu.
--
-- A screen is a list of rows under a title: buttons, choices (a value stepped with left and
-- right) and read-only lines. `fe_screen` turns such a list into a menu of the main menu
-- system, so every screen answers the keyboard, the mouse and the controller the same way:
-- up and down move the focus, left and right step a choice, select activates, back (Escape,
-- Backspace, the B button or a right click) closes the screen.
--
-- Every text the player reads comes from the text table through `tr`; rows name their text
-- by key (`key = "FE_MAIN_QUIT"`), so the content check can find every key the scripts use.

FE = {
    PANEL = { 26, 36, 64 },
    IDLE = { 44, 58, 98 },
    LIT = { 226, 190, 104 },
    OFF = { 34, 40, 58 },
    TITLE = { 236, 208, 128 },
    LABEL = { 236, 236, 240 },
    DARK = { 22, 24, 36 },
    DIM = { 150, 156, 176 },
    -- The rows of a front-end screen stand in a column at the canvas's left; the front-end map
    -- turns in the space right of its panel, which the widest screen (ROW_X + row_w + 40) leaves.
    ROW_X = 60,
    ROW_W = 600,
    ROW_H = 46,
    ROW_TOP = 150,
    ROW_STEP = 54,
    BACKDROP_ID = 100,
    TITLE_ID = 101,
    HINT_ID = 102,
}

-- The localised text of a key.
function tr(key)
    return ui:get_localised_string(key)
end

-- Calls a row of one of the application's script objects; nothing (nil) when the object or
-- the row is not there, so a screen still opens in a tool that publishes no objects.
function fe_call(object, row, ...)
    local method = object and object[row]
    if method then
        return method(object, ...)
    end
    return nil
end

function fe_game(row, ...)
    return fe_call(game, row, ...)
end

-- The whole numbers from `from` to `to`, as the values of a choice.
function fe_counting(from, to)
    local list = {}
    for n = from, to do
        list[#list + 1] = n
    end
    return list
end

-- The 1-based map indices that take `players` seats; `choice.map` (a position in that list)
-- goes back to the first map when the list is shorter.
function fe_maps_for(players, choice)
    local list = { fe_game("get_map_indices_by_num_players", players) }
    if #list == 0 then
        list = { 1 }
    end
    if choice.map > #list then
        choice.map = 1
    end
    return list
end

-- Whether the application's "game" object answers a row.
function fe_has_game_row(row)
    return game ~= nil and game[row] ~= nil
end

-- Leaves the front end for a game: every front-end menu leaves the stack first, so the
-- application's start state never waits on a menu that still holds the input. Nothing leaves
-- when the application cannot start games (a tool that publishes no "game" object).
function fe_leave_for_game(row, ...)
    if not fe_has_game_row(row) then
        return false
    end
    ui:pop_all()
    fe_game(row, ...)
    return true
end

-- The menus' sounds, played through the menu sound store (`sound`) at the player's sound volume:
-- moving the focus, choosing a row, going back, stepping a choice and a message box. A tool
-- without the store, or content without the sounds, stays silent.
local SOUND_FILES = {
    focus = "Frontend\\Menu_Focus1_1",
    choose = "Frontend\\Menu_Choose1_1",
    back = "Frontend\\Menu_Back1_1",
    step = "Frontend\\Menu_Step1_1",
    message = "Frontend\\Menu_Message1_1",
}
local sounds = {}
if sound then
    for name, file in pairs(SOUND_FILES) do
        sounds[name] = sound:load_sound(file, "fe_" .. name)
    end
end

-- Plays one of the menus' sounds by its name above.
function fe_sound(name)
    local id = sounds[name]
    if id and id >= 0 then
        sound:play_centre(id)
    end
end

local function colour(part, c)
    part:set_colour(c[1], c[2], c[3])
end

-- How far below its box's middle the text layer draws the middle of a middle-aligned text, by
-- font: the baked fonts set their glyphs an ascender below the anchor, so the text's middle lies
-- an ascender and half a descent lower (DejaVu Sans at the fonts' pixel sizes).
local TEXT_DROP = { title = 34, body = 26, small = 15 }

-- A text part in the screen's fonts, its lines centred in the box (x, y, w, h) for the middle
-- alignments (4, 5, 6), however tall the box: the part stands higher than the box by the font's
-- drop, so the text's middle comes to the box's middle.
function fe_text(item, font, text, x, y, w, h, alignment, c)
    local part = item:create_text()
    part:set_font(font)
    if text then
        part:set_text(text)
    end
    part:set_position(x, y - (TEXT_DROP[font] or h / 2))
    part:set_size(w, h)
    part:set_text_alignment(alignment)
    colour(part, c)
    return part
end

-- A flat rectangle, drawn with the named image when the content has it.
function fe_panel(item, image, x, y, w, h, c)
    local part = item:create_graphic()
    -- An image gives the part its own size, so the size comes after it.
    if image then
        part:set_image(image)
    end
    part:set_position(x, y)
    part:set_size(w, h)
    colour(part, c)
    return part
end

FeBackdrop = {}

-- A front-end screen stands over the 3D background scene: its panel frames its rows at the left,
-- reaching just below the lowest, and leaves the rest of the canvas to the scene and the turning
-- map. The hint stands at the panel's foot, on the panel: in a game the board lies behind it.
local HINT_H = 28
-- The panel's top and its tallest body (with the hint line under it, it ends inside the canvas);
-- the room the body leaves under the lowest row, and the least a long column of rows leaves.
local PANEL_Y, PANEL_MAX_H = 40, 640
local FOOT, LEAST_FOOT = 34, 16
-- The lowest a screen's column of rows may reach: a longer column closes its gaps to end there.
local ROWS_BOTTOM = PANEL_Y + PANEL_MAX_H - LEAST_FOOT

function FeBackdrop.initialise(item, menu, description)
    local x, w = description.row_x - 40, description.row_w + 80
    local h = math.min(PANEL_MAX_H, description.rows_bottom + FOOT - PANEL_Y)
    fe_panel(item, "MENU_GRAIN", x, PANEL_Y, w, h + HINT_H, FE.PANEL)
    fe_text(item, "title", tr(description.key), x, 60, w, 60, 4, FE.TITLE)
    fe_text(item, "small", tr("FE_HINT"), x, PANEL_Y + h, w, HINT_H, 4, FE.DIM)
end

-- The step between the rows of a backdrop screen's column (the rows not placed by `at`): the
-- usual `step`, closed up as far as a long column needs to end above the panel's hint line.
local function column_step(rows, top, rowH, step)
    local last = 0
    for n, row in ipairs(rows) do
        if not (row.at and row.at.y) then
            last = n
        end
    end
    if last < 2 then
        return step
    end
    return math.min(step, math.floor((ROWS_BOTTOM - top - rowH) / (last - 1)))
end

-- Sets the text of an item's part when the item has made it.
local function set_part_text(item, index, text)
    local part = item:get_part_by_index(index)
    if part then
        part:set_text(text)
    end
end

-- How far a screen that stands centred over a game (`spec.centred`) moves its column right: its
-- panel's middle to the canvas's, where the game's own panels (the pause menu) stand.
local CENTRED_SHIFT = 640 - (FE.ROW_X - 40 + (FE.ROW_W + 80) / 2)

function FeBackdrop.on_push(item, menu)
    local spec = Screens[menu:get_name()]
    -- Over a game the screen stands in the middle with the game's panels, and the front end's
    -- keys line, which the game's keys do not follow, is left out.
    local centred = spec.centred ~= nil and spec.centred()
    menu:set_position(centred and CENTRED_SHIFT or 0, 0)
    -- The title and the hint in the language of the moment.
    set_part_text(item, 2, tr(spec.key))
    set_part_text(item, 3, centred and "" or tr("FE_HINT"))
end

Screens = {}

local function row_of(menu, item)
    local screen = Screens[menu:get_name()]
    return screen and screen.rows[item:get_item_id()]
end

-- The text of one of a choice's values: a text key, or a plain string or number.
local function value_text(value)
    if value == nil then
        return "-"
    end
    if type(value) == "table" then
        return value.text or tr(value.key)
    end
    return tostring(value)
end

-- The text a choice shows for its current value.
function fe_choice_text(row)
    return value_text(row.values()[row.get()])
end

-- A choice's parts: the face (1), the label (2), the value (3) between its two arrows "<" (4)
-- and ">" (5), each arrow a box of its own that a click steps the choice through. A swatch comes
-- after the texts.
local ARROW_W = 40
local ARROW_BACK, ARROW_ON = 4, 5

local function swatch_part(row)
    return row.values and 6 or 4
end

-- Where a row `w` wide may start its value: the value may be long (a mission's name), so it takes
-- the row's right two thirds, or all of the row right of a short label in a `wide` row.
local function value_left(row, w)
    return row.wide and 100 or w / 3 - 24
end

local function paint(item, row, lit, enabled)
    local face = item:get_part_by_index(1)
    colour(face, not enabled and FE.OFF or lit and FE.LIT or FE.IDLE)
    local ink = lit and FE.DARK or enabled and FE.LABEL or FE.DIM
    for index = 2, row and row.values and ARROW_ON or 3 do
        local part = item:get_part_by_index(index)
        if part then
            colour(part, ink)
        end
    end
end

-- Whether a row is on its screen now (a `shown` function may say no).
local function row_shown(row)
    return row.shown == nil or row.shown() ~= false
end

-- Whether a row takes the focus and its action now (an `enabled` function may say no).
local function row_enabled(row)
    return not row.info and row_shown(row) and (row.enabled == nil or row.enabled() ~= false)
end

-- A screen with rows that may be left out closes their gaps: every row of its column takes the
-- next place down, a row left out is hidden (it takes no focus), and a panel is as much shorter
-- as the places left over.
local function lay_out(menu, screen)
    if not screen.layout then
        return
    end
    local layout = screen.layout
    local places, missing = 0, 0
    for n, row in ipairs(screen.rows) do
        local shown = row_shown(row)
        local item = menu:get_item_by_id(n)
        if item then
            item:set_visible(shown)
            if not row.at then
                item:set_position_y(layout.top + places * layout.step)
            end
        end
        if not row.at then
            if shown then
                places = places + 1
            else
                missing = missing + layout.step
            end
        end
    end
    local panel = screen.panel
    local backdrop = panel and menu:get_item_by_id(FE.BACKDROP_ID)
    if backdrop then
        backdrop:get_part_by_index(1):set_size(panel.w, panel.h - missing)
        backdrop:get_part_by_index(2):set_size(panel.w - 6, panel.h - 6 - missing)
    end
end

-- The width of a choice's widest value, measured with its value part (which the caller places
-- and sizes again); measured again only when the values' texts change (the list, the language).
local function widest_value(part, row)
    local texts = {}
    for n, value in ipairs(row.values()) do
        texts[n] = tostring(value_text(value))
    end
    local key = table.concat(texts, "\n")
    if row.measured ~= key then
        local widest = 0
        for _, text in ipairs(texts) do
            part:set_text(text)
            widest = math.max(widest, part:set_width_as_string_width())
        end
        row.measured, row.widest = key, widest
    end
    return row.widest
end

-- A choice's "<" and ">" stand where its widest value leaves them, so a value of any width shows
-- between the same two arrows: the value centred between them, the label left of the "<". A text
-- too long for its place (a long locked map's name, a long label) is narrowed to fit.
local function place_choice(item, row, text)
    local label, value = item:get_part_by_index(2), item:get_part_by_index(3)
    local back, on = item:get_part_by_index(ARROW_BACK), item:get_part_by_index(ARROW_ON)
    local right = on:get_position()
    local backX = math.max(value_left(row, item:get_width()), right - widest_value(value, row) - ARROW_W)
    local _, y = value:get_position()
    local _, h = value:get_size()
    value:set_position(backX + ARROW_W, y)
    value:set_size(right - backX - ARROW_W, h)
    value:set_text(text)
    local _, backY = back:get_position()
    back:set_position(backX, backY)
    local labelX = label:get_position()
    local _, labelH = label:get_size()
    label:set_size(math.max(0, backX - labelX), labelH)
end

-- A value stands right of its label: a label longer than the row's first third (a game's name
-- in the search list) moves the value's place right, and the value is narrowed to fit what is
-- left rather than written over the label. Placed again only when the label changes.
local function place_value(item, row, labelText, text)
    local value = item:get_part_by_index(3)
    if row.valuePlacedFor ~= labelText then
        row.valuePlacedFor = labelText
        local label = item:get_part_by_index(2)
        local labelX = label:get_position()
        local w = item:get_width()
        local valueX = math.max(value_left(row, w), labelX + label:set_width_as_string_width() + 16)
        local _, y = value:get_position()
        local _, h = value:get_size()
        value:set_position(valueX, y)
        value:set_size(math.max(0, w - 24 - valueX), h)
    end
    value:set_text(text)
end

-- The last two words of each paragraph of a text keep together (a no-break space between them),
-- so a paragraph never wraps onto a line of one word, whatever name or number it carries; and a
-- mark that French sets after a space (" ?", " :") keeps with the word before it, so no line
-- begins with one.
local NO_BREAK_SPACE = "\160"
local MARKS = { ":", ";", "?", "!" }

-- A text object (the text table's, which may hold characters a plain string cannot) is changed
-- by its own replace, one place at a time; the menus widen a plain string byte by byte, so its
-- narrow copy finds the same characters. An ending the narrow copy cannot carry is not found,
-- and the text keeps it.
local function replace(text, object, search, replacement)
    if object then
        return text:sub(search, replacement)
    end
    local at = text:find(search, 1, true)
    return at and text:sub(1, at - 1) .. replacement .. text:sub(at + #search) or text
end

local function keep_last_words(text)
    local object = type(text) == "userdata"
    if not object then
        text = tostring(text)
    end
    for _, mark in ipairs(MARKS) do
        local before
        while before ~= tostring(text) and tostring(text):find(" " .. mark, 1, true) do
            before = tostring(text)
            text = replace(text, object, " " .. mark, NO_BREAK_SPACE .. mark)
        end
    end
    -- Each paragraph's ending, from the space before its last word, is found where it first
    -- stands (a paragraph but the last with the line feed after it): for the words that end a
    -- sentence, their own place.
    local paragraphs = {}
    for paragraph in (tostring(text) .. "\n"):gmatch("(.-)\n") do
        paragraphs[#paragraphs + 1] = paragraph
    end
    for n, paragraph in ipairs(paragraphs) do
        local ending = paragraph:match(" [^ ]+$")
        if ending then
            local after = n < #paragraphs and "\n" or ""
            text = replace(text, object, ending .. after, NO_BREAK_SPACE .. ending:sub(2) .. after)
        end
    end
    return text
end

local function refresh_row(menu, item)
    local row = row_of(menu, item)
    if not row then
        return
    end
    if row.enabled then
        paint(item, row, item:is_selected() and row_enabled(row), row_enabled(row))
    end
    if row.swatch then
        colour(item:get_part_by_index(swatch_part(row)), row.swatch())
    end
    if row.portrait then
        local image, c = row.portrait()
        local part = item:get_part_by_index(4)
        -- An image gives the part its own size: the row's height is set again after it.
        if image ~= row.shownImage then
            row.shownImage = image
            part:set_image(image)
            local screen = Screens[menu:get_name()]
            local h = screen.row_h or FE.ROW_H
            part:set_size(h, h)
        end
        colour(part, c)
    end
    -- Texts are looked up again each time, so a change of language shows at once.
    local labelText = row.label and row.label() or row.key and tr(row.key)
    if labelText then
        set_part_text(item, 2, row.message and keep_last_words(labelText) or labelText)
    end
    if row.values then
        place_choice(item, row, fe_choice_text(row))
    elseif row.value then
        place_value(item, row, labelText or "", row.value() or "")
    end
    if row.value_ink then
        colour(item:get_part_by_index(3), row.value_ink())
    end
end

FeRow = {}

function FeRow.initialise(item, menu, description)
    local screen = Screens[description.screen]
    local row = screen.rows[description.id]
    local w, h = description.w, description.h
    local font = screen.font or "body"
    -- A swatch or portrait row keeps the left end for its patch or picture.
    local left = (row.swatch or row.portrait) and h or 0
    fe_panel(item, "MENU_GRAIN", 0, 0, w, h, FE.IDLE)
    row.valuePlacedFor = nil
    if row.values or row.value then
        fe_text(item, font, row.key and tr(row.key), 24 + left, 0, w - 48 - left, h, 5, FE.LABEL)
        local valueX = value_left(row, w)
        if row.values then
            -- The value between its "<" and ">"; place_choice places them for the row's values.
            local right = w - 24 - ARROW_W
            item:get_part_by_index(2):set_scale_to_fit_x(true)
            fe_text(item, font, nil, valueX, 0, right - valueX, h, 4, FE.LABEL):set_scale_to_fit_x(true)
            fe_text(item, font, "<", valueX, 0, ARROW_W, h, 4, FE.LABEL)
            fe_text(item, font, ">", right, 0, ARROW_W, h, 4, FE.LABEL)
        else
            -- A value is one line: one too long for its place (a long opponent's name) is
            -- narrowed to fit rather than wrapped onto the row's edge.
            fe_text(item, font, nil, valueX, 0, w - 24 - valueX, h, 6, FE.LABEL):set_scale_to_fit_x(true)
        end
    else
        -- A paragraph (a row taller than the screen's rows) wraps about its row's middle; a row of
        -- the screen's height is one line: a text too long for it is narrowed to fit within the
        -- row's margins rather than wrapped onto its edges.
        local text = row.key and tr(row.key)
        if h > (screen.row_h or FE.ROW_H) then
            local margin = row.message and 24 or 0
            fe_text(item, font, text, left + margin, 0, w - left - 2 * margin, h, 4, FE.LABEL)
        else
            fe_text(item, font, text, left + 24, 0, w - left - 48, h, 4, FE.LABEL):set_scale_to_fit_x(true)
        end
    end
    if row.swatch or row.portrait then
        -- Part 4 whatever the row's texts: a single-text row takes an empty second one.
        if not (row.values or row.value) then
            fe_text(item, font, nil, 0, 0, 0, 0, 4, FE.LABEL)
        end
        if row.swatch then
            fe_panel(item, nil, 8, 8, h - 16, h - 16, FE.DARK)
        else
            fe_panel(item, nil, 0, 0, h, h, FE.DARK)
        end
    end
    paint(item, row, false, row_enabled(row))
end

function FeRow.on_push(item, menu)
    refresh_row(menu, item)
end

function FeRow.on_select(item, menu)
    local row = row_of(menu, item)
    paint(item, row, row == nil or row_enabled(row), row == nil or row_enabled(row))
end

function FeRow.on_deselect(item, menu)
    local row = row_of(menu, item)
    paint(item, row, false, row == nil or row_enabled(row))
end

-- Steps a choice by `step` and shows the new value. A row of numbers (a volume, a count) stops
-- at its ends; a list of names wraps round.
local function step_choice(menu, item, step)
    local row = row_of(menu, item)
    if not row or not row.values then
        return false
    end
    local values = row.values()
    local count = #values
    if count == 0 then
        return true
    end
    local index = row.get() - 1 + step
    if type(values[1]) == "number" then
        index = math.max(0, math.min(count - 1, index))
    else
        index = index % count
    end
    if index + 1 == row.get() then
        return true
    end
    row.set(index + 1, step)
    fe_sound("step")
    -- A choice may change what other rows show (the map list follows the player count).
    fe_refresh(menu)
    return true
end

function FeRow.on_activate(item, menu)
    local row = row_of(menu, item)
    if not row or not row_enabled(row) then
        return
    end
    if row.action then
        fe_sound(row.sound or "choose")
        row.action(menu, item)
    elseif row.values then
        step_choice(menu, item, 1)
    end
end

-- Opens a screen on top of the current one; `fe_back` closes it.
function fe_open(name)
    local screen = Screens[name]
    if screen and screen.menu then
        ui:push(screen.menu)
    end
end

function fe_back()
    ui:pop()
    -- The screen under it shows what changed meanwhile (a value, the language).
    local under = ui:get_focus_menu()
    if under and Screens[under:get_name()] then
        fe_refresh(under)
    end
end

-- Closes the focused screen; when no screen is left under it (the application opens the menu a
-- game returns to on its own), `under` opens in its place.
function fe_back_or_open(under)
    fe_back()
    if ui:get_focus_menu() == nil then
        fe_open(under)
    end
end

-- The back control (key, controller or right click): a screen's own back (a resume, a "no")
-- runs; otherwise a screen that may close goes back.
local function go_back(menu)
    local screen = Screens[menu:get_name()]
    if screen and screen.on_back then
        fe_sound("back")
        screen.on_back(menu)
    elseif screen and screen.can_close ~= false then
        fe_sound("back")
        fe_back()
    end
end

-- Moves the focus by `move` (the menu's select_up_item or select_down_item, or a selection of
-- the row under the pointer); the focus sound plays when another row took it.
function fe_move_focus(menu, move, ...)
    local before = menu:get_selected_item()
    local taken = move(menu, ...)
    if menu:get_selected_item() ~= before then
        fe_sound("focus")
    end
    return taken
end

local function navigate(menu, input)
    if input:control_triggered(CONTROL_FRONTEND_DOWN) then
        return fe_move_focus(menu, menu.select_down_item)
    elseif input:control_triggered(CONTROL_FRONTEND_UP) then
        return fe_move_focus(menu, menu.select_up_item)
    elseif input:control_triggered(CONTROL_FRONTEND_LEFT) then
        local item = menu:get_selected_item()
        return item ~= nil and step_choice(menu, item, -1)
    elseif input:control_triggered(CONTROL_FRONTEND_RIGHT) then
        local item = menu:get_selected_item()
        return item ~= nil and step_choice(menu, item, 1)
    elseif input:control_triggered(CONTROL_FRONTEND_SELECT) then
        return menu:activate_selected_item()
    elseif input:control_triggered(CONTROL_FRONTEND_BACK) then
        go_back(menu)
        return true
    end
    return false
end

local function mouse_over(menu, item)
    if item then
        fe_move_focus(menu, menu.select_item, item)
    end
end

-- Whether the menu's point (x, y) lies across an item's part (by index), left to right.
local function on_part(item, index, x, y)
    local part = item:get_part_by_index(index)
    if not part then
        return false
    end
    local itemX = item:get_position()
    local partX, _, partW = item:get_part_bounds(part)
    return partX ~= nil and x >= itemX + partX and x < itemX + partX + partW
end

local function mouse(menu, input, x, y)
    if input:is_mouse_r_click() then
        -- A right click is the back control.
        go_back(menu)
        return true
    end
    if input:is_mouse_click() then
        -- A click on a choice's "<" steps it back; anywhere else on the row it activates the
        -- row (a choice steps on).
        local item = menu:get_selected_item()
        local row = item and row_of(menu, item)
        if row and row.values and row_enabled(row) and on_part(item, ARROW_BACK, x, y) then
            step_choice(menu, item, -1)
        else
            menu:activate_selected_item()
        end
        return true
    end
    return false
end

-- Refreshes every row of a screen: what they show may follow the game or another row.
function fe_refresh(menu)
    local spec = Screens[menu:get_name()]
    local backdrop = menu:get_item_by_id(FE.BACKDROP_ID)
    if backdrop then
        (spec.panel and FePanel or FeBackdrop).on_push(backdrop, menu)
    end
    lay_out(menu, spec)
    for n = 1, #Screens[menu:get_name()].rows do
        local item = menu:get_item_by_id(n)
        if item then
            refresh_row(menu, item)
        end
    end
end

-- The backdrop of a panel screen: a framed panel with its title, over whatever lies behind.
FePanel = {}

function FePanel.initialise(item, menu, description)
    fe_panel(item, nil, 0, 0, description.w, description.h, FE.DARK)
    fe_panel(item, "MENU_GRAIN", 3, 3, description.w - 6, description.h - 6, FE.PANEL)
    if description.key then
        fe_text(item, "body", tr(description.key), 0, 16, description.w, 40, 4, FE.TITLE)
    end
end

function FePanel.on_push(item, menu)
    local spec = Screens[menu:get_name()]
    if spec.key then
        set_part_text(item, 3, tr(spec.key))
    end
end

-- Defines a screen and creates its menu. `spec.key` is the title's text key; `spec.rows`
-- lists the rows top to bottom, each a table of:
--   key        the row's text key (or `label`, a function giving the text)
--   action     function(menu, item) run on select or click
--   sound      the menu sound choosing it plays ("choose" unless given, "back" for a way back)
--   values     function giving the choice's values ({ key = ... }, { text = ... } or strings)
--   get, set   the choice's current index and its setter set(index, step)
--   value      function giving a read-only line's value text
--   value_ink  function giving the colour { r, g, b } of a line's value (a value that must
--              stand out); the lines' dim ink otherwise
--   info       true for a line that takes no focus
--   enabled    function: false while the row takes no action (drawn dim)
--   shown      function: false while the row is left out (the rows below close the gap)
--   swatch     function giving a colour { r, g, b } shown at the row's left end
--   portrait   function giving an image name and the colour { r, g, b } it is tinted with,
--              shown square at the row's left end
--   wide       true for a choice whose values are long: the value takes the row right of its
--              short label
--   at         { x, y, w [, h] } placing the row elsewhere on the canvas than the screen's column
--              (a taller row's text wraps within it: a paragraph)
--   message    true for the paragraph of a message or a question: it keeps clear of its row's
--              ends as a one-line row does, and never ends on a word alone
--   anchor     the window edges the row keeps to instead of the screen's `anchor`
-- `spec.first` names the row that takes the focus (the first that can, unless given); each opening
-- starts there unless `spec.keep_focus` is true.
-- `spec.on_push` runs each time the screen opens, before its rows show their values.
-- `spec.on_back` replaces the default back (closing the screen); `spec.can_close = false`
-- keeps the screen open on back.
-- `spec.row_w` widens the screen's column of rows for long values; a column too long for the
-- panel at the usual gaps closes them up, so its lowest row ends above the panel's hint line.
-- `spec.anchor` (values of `screen_anchor` added together, such as top + right) keeps the panel
-- and its rows at those edges of a window of another shape than the canvas; the canvas itself
-- stands whole and centred in the window.
-- `spec.panel = { x, y, w, h }` draws the screen as a panel of that canvas rectangle over
-- what lies behind (the board), its rows inside it (`spec.row_h`, `spec.font` give their
-- height and font); the pointer reaches what lies behind outside the panel's rows.
-- `spec.holds_input = true` makes the screen hold all input while it has the focus: a dialog or a
-- question over the board, which then takes no order from the mouse, the keys or a controller.
-- `spec.on_update(menu)` runs every frame while the screen is up, `spec.live` refreshes its
-- rows every frame, and `spec.on_input(menu, input)` is asked before the shared navigation:
-- true when it took the input, false to let the navigation have it, nil to pass it on.
function fe_screen(name, spec)
    Screens[name] = spec
    local script = "FeScreen_" .. name
    local panel = spec.panel
    local rowX = panel and panel.x + 16 or FE.ROW_X
    local rowW = panel and panel.w - 32 or spec.row_w or FE.ROW_W
    local rowH = spec.row_h or FE.ROW_H
    local top = panel and panel.y + (spec.key and 56 or 16) or FE.ROW_TOP
    local step = panel and rowH + 6 or column_step(spec.rows, top, rowH, rowH + FE.ROW_STEP - FE.ROW_H)
    for _, row in ipairs(spec.rows) do
        if row.shown then
            spec.layout = { top = top, step = step }
        end
    end
    local function input(menu, controls)
        if spec.on_input then
            local taken = spec.on_input(menu, controls)
            if taken ~= false then
                return taken == true
            end
        end
        return navigate(menu, controls)
    end
    local first = spec.first
    for n, row in ipairs(spec.rows) do
        first = first or (not row.info and n) or nil
    end
    _G[script] = {
        initialise = function(menu, description)
            local items = {
                panel and { script = "FePanel", id = FE.BACKDROP_ID, x = panel.x, y = panel.y, w = panel.w, h = panel.h, key = spec.key }
                    or { script = "FeBackdrop", id = FE.BACKDROP_ID, x = 0, y = 0, w = 1280, h = 720, key = spec.key,
                         row_x = rowX, row_w = rowW, rows_bottom = 0 },
            }
            for n, row in ipairs(spec.rows) do
                local at = row.at or {}
                local item = {
                    script = "FeRow", id = n, screen = name,
                    x = at.x or rowX, y = at.y or top + (n - 1) * step, w = at.w or rowW, h = at.h or rowH,
                    is_selectable = not row.info, is_default = n == first,
                }
                items[#items + 1] = item
                if not panel then
                    items[1].rows_bottom = math.max(items[1].rows_bottom, item.y + item.h)
                end
            end
            menu:add_items(items)
            for _, item in ipairs(items) do
                local row = spec.rows[item.id]
                local anchor = row and row.anchor or spec.anchor
                if anchor then
                    menu:get_item_by_id(item.id):set_screen_anchor(anchor)
                end
            end
        end,
        -- Each opening starts on the screen's own default row, not on the row used last time
        -- (`spec.keep_focus`: a menu one comes back to keeps the entry that was chosen).
        on_push = function(menu)
            if first and not spec.keep_focus then
                menu:select_item_by_id(first)
            end
            if spec.on_push then
                -- The rows showed their values as they were pushed: they show what it set.
                spec.on_push(menu)
                fe_refresh(menu)
            else
                lay_out(menu, spec)
            end
        end,
        on_update = (spec.on_update or spec.live) and function(menu)
            if spec.on_update then
                spec.on_update(menu)
            end
            if spec.live then
                fe_refresh(menu)
            end
        end,
        on_input = input,
        on_mouse_over_item = mouse_over,
        on_mouse = mouse,
    }
    spec.menu = ui:create_menu(script, { name = name, is_stack_capture = spec.holds_input == true })
    return spec.menu
end

-- The rows every sub-screen ends with.
function fe_back_row()
    return { key = "FE_BACK", sound = "back", action = function() fe_back() end }
end
