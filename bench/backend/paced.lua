-- A plain GET; with BENCH_DELAY_MS set each connection waits that long between
-- requests, so a run offers a set rate instead of all a node can take.
local pause = tonumber(os.getenv("BENCH_DELAY_MS") or "")
if pause then
    -- wrk waits whole milliseconds; one more now and then keeps the mean at the pause asked for.
    local whole = math.floor(pause)
    local part = pause - whole
    function delay()
        if math.random() < part then
            return whole + 1
        end
        return whole
    end
end
