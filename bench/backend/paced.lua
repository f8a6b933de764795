-- A plain GET; with BENCH_DELAY_MS set each connection pauses between requests
-- (pace.lua), so a run offers a set rate instead of all a node can take.
local pace = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "pace.lua")
pace.numberThreads()
