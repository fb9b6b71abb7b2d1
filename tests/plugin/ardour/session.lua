-- SPDX-License-Identifier: GPL-3.0-or-later
-- Builds, changes and reads Ardour sessions for the plug-in's test in Ardour, run by
-- ardour7-lua on the "None (Dummy)" backend. It carries out a plan file, one command
-- a line, words separated by blanks:
--
--   engine RATE BLOCK            (re)start the backend at that sample rate and block size
--   describe FILE                adds an LV2 track named "ranges" and writes each of
--                                its parameters' range, "name lower upper" lines
--   ranges FILE                  reads such ranges, for the VST3 controls' values
--   create DIR                   a new session at the engine's rate, named as its folder
--   load DIR                     an existing session, named as its folder
--   tempo BPM                    the session's tempo from its start (4/4)
--   track NAME FORMAT VALUES     a MIDI track with the plug-in (FORMAT LV2 or VST3); the
--                                file VALUES holds "parameter value" lines, plain values
--                                as a preset stores them, set through the host's controls
--   automate TRACK PARAMETER SAMPLE VALUE [SAMPLE VALUE ...]
--                                automation points for one parameter, played back
--   show TRACK FILE              every parameter's value as the host shows it, "name value"
--                                lines; VST3 values are the host's normalised ones
--   save                         the session's state
--   close                        the session
--
-- Parameters are found by their names: an LV2 parameter is a property (its control is
-- named after the property's URI) or a control port, a VST3 parameter a control from 0
-- to 1. Anything unexpected ends the run with an error and a non-zero exit status.

local uri = "http://kav-radudireri.example/plugins/KAV_Radudireri"
local vst3_uid = "ABCDEF019182FAEB4B6176734B765264"   -- the VST3 class id, from the plug-in's codes
local property_pattern = "^property%-" .. uri:gsub ("%p", "%%%0") .. ":(.+)$"

local function fail (message)
	io.stderr:write ("session.lua: " .. message .. "\n")
	os.exit (1)
end

local function words (line)
	local list = {}
	for w in line:gmatch ("%S+") do list[#list + 1] = w end
	return list
end

local function read_values (path)
	local values = {}
	local f = io.open (path, "r") or fail ("cannot read " .. path)
	for line in f:lines () do
		local w = words (line)
		if #w == 2 then values[w[1]] = tonumber (w[2]) end
	end
	f:close ()
	return values
end

-- The plug-in's controls by parameter name, with whether they take normalised values.
-- An LV2 parameter is a property (its control named after the property's URI) or a
-- control port (named as the port); a VST3 parameter is a control from 0 to 1.
local function controls_of (route)
	local insert = route:nth_plugin (0)
	if insert:isnil () then fail ("no plug-in on " .. route:name ()) end
	local automatable = insert:to_insert ():to_automatable ()
	local is_vst3 = insert:to_insert ():plugin (0):get_info ().type == ARDOUR.PluginType.VST3
	local found = {}
	for p in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (p, false)
		if not control:isnil () then
			local name = control:name ()
			-- (The bindings name no automation type for properties: their controls'
			-- names tell them.)
			local property = name:match (property_pattern)
			if property then
				found[property] = { control = control, normalised = false }
			elseif p:type () == ARDOUR.AutomationType.PluginAutomation then
				found[name] = { control = control, normalised = is_vst3 }
			end
		end
	end
	return found
end

local ranges = {}   -- parameter name -> { lower, upper } in plain values, as the LV2 plug-in's controls have them

-- The value a control takes for a plain value: VST3 controls run from 0 to 1 over the range.
local function control_value (entry, name, plain)
	if not entry.normalised then return plain end
	local range = ranges[name] or fail ("no range known for " .. name)
	return (plain - range[1]) / (range[2] - range[1])
end

local function route_named (name)
	local route = Session:route_by_name (name)
	if route:isnil () then fail ("no track " .. name) end
	return route
end

-- Lets the engine run a few cycles, so the plug-in has taken what the host set.
local function let_engine_run ()
	if not ARDOUR.LuaAPI.wait_for_process_callback (4, 2000) then fail ("the engine does not run") end
end

local commands = {}
local engine_rate = 48000

local engine_block = 0

function commands.engine (rate, block)
	if AudioEngine:running () and engine_rate == tonumber (rate) and engine_block == tonumber (block) then return end
	if AudioEngine:running () then AudioEngine:stop (false) end
	engine_rate = tonumber (rate)
	engine_block = tonumber (block)
	AudioEngine:set_backend ("None (Dummy)", "", "")
	AudioEngine:set_sample_rate (tonumber (rate))
	AudioEngine:set_buffer_size (tonumber (block))
	if AudioEngine:start (false) ~= 0 then fail ("the dummy backend does not start") end
end

-- Ardour names a session's media folder after the session's folder.
local function name_of (dir)
	return dir:match ("([^/]+)/*$")
end

function commands.create (dir)
	if not create_session (dir, name_of (dir), engine_rate) then fail ("cannot create " .. dir) end
end

function commands.load (dir)
	if not load_session (dir, name_of (dir)) then fail ("cannot load " .. dir) end
end

function commands.ranges (path)
	local f = io.open (path, "r") or fail ("cannot read " .. path)
	for line in f:lines () do
		local w = words (line)
		if #w == 3 then ranges[w[1]] = { tonumber (w[2]), tonumber (w[3]) } end
	end
	f:close ()
end

function commands.tempo (bpm)
	local map = Temporal.TempoMap.fetch_writable ()
	map:set_tempo (Temporal.Tempo (tonumber (bpm), tonumber (bpm), 4), Temporal.timepos_t (0))
	Temporal.TempoMap.update (map)
end

local function add_track (name, format)
	local info
	if format == "LV2" then
		info = ARDOUR.LuaAPI.new_plugin_info (uri, ARDOUR.PluginType.LV2)
	elseif format == "VST3" then
		info = ARDOUR.LuaAPI.new_plugin_info (vst3_uid, ARDOUR.PluginType.VST3)
	else
		fail ("unknown format " .. format)
	end
	if info:isnil () then fail ("Ardour does not find the " .. format .. " plug-in") end

	local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
	                                       ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	                                       true, info, nil, nil, 1, name,
	                                       ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("cannot add track " .. name) end
	return route_named (name)
end

function commands.track (name, format, values_file)
	local controls = controls_of (add_track (name, format))
	for parameter, plain in pairs (read_values (values_file)) do
		local entry = controls[parameter] or fail ("the host shows no parameter " .. parameter)
		entry.control:set_value (control_value (entry, parameter, plain), PBD.GroupControlDisposition.NoGroup)
	end
	let_engine_run ()
end

-- Writes each LV2 control's range, "name lower upper" lines, from a track added for it.
function commands.describe (path)
	local controls = controls_of (add_track ("ranges", "LV2"))
	local f = io.open (path, "w") or fail ("cannot write " .. path)
	for name, entry in pairs (controls) do
		f:write (string.format ("%s %.9g %.9g\n", name, entry.control:lower (), entry.control:upper ()))
	end
	f:close ()
end

function commands.automate (track, parameter, ...)
	local points = { ... }
	local entry = controls_of (route_named (track))[parameter] or fail ("no parameter " .. parameter)
	local list = entry.control:alist ()
	list:clear_list ()
	for i = 1, #points, 2 do
		list:add (Temporal.timepos_t (tonumber (points[i])),
		          control_value (entry, parameter, tonumber (points[i + 1])), false, false)
	end
	entry.control:set_automation_state (ARDOUR.AutoState.Play)
end

function commands.show (track, path)
	let_engine_run ()
	local f = io.open (path, "w") or fail ("cannot write " .. path)
	local names = {}
	local controls = controls_of (route_named (track))
	for name in pairs (controls) do names[#names + 1] = name end
	table.sort (names)
	for _, name in ipairs (names) do
		f:write (string.format ("%s %.9g\n", name, controls[name].control:get_value ()))
	end
	f:close ()
end

function commands.save ()
	let_engine_run ()
	if Session:save_state ("", false, false, false, false, false) ~= 0 then fail ("cannot save the session") end
end

function commands.close ()
	close_session ()
end

local plan = io.open (arg[1] or "", "r") or fail ("usage: ardour7-lua session.lua PLAN")
for line in plan:lines () do
	local w = words (line)
	if #w > 0 then
		local command = commands[w[1]] or fail ("unknown command " .. w[1])
		print ("session.lua: " .. line)
		command (table.unpack (w, 2))
	end
end
plan:close ()
