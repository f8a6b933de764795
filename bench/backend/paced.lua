-- A plain GET; with BENCH_DELAY_MS set each connection waits that long between
-- requests, so a run offers a set rate instead of all a node can take.
local pause = tonumber(os.getenv("BENCH_DELAY_MS") or "")
if pause then
    function delay()
        return pause
    end
end
