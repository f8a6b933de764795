-- The pause between an answer and a connection's next request, shared by the
-- bench's scripts. Unset BENCH_DELAY_MS: no pause (flat out).
--
-- BENCH_PACING=steady (the default) draws each pause from an exponential
-- distribution with BENCH_DELAY_MS as its mean, so the 64 connections send as
-- independent players do and the requests reach the node spread out over time.
-- BENCH_PACING=lockstep pauses every connection exactly as long: the connections,
-- all started at once, then keep sending together, and the node meets a burst of
-- 64 requests every pause instead of a steady stream at the same mean rate.
local pace = {}

local pause = tonumber(os.getenv("BENCH_DELAY_MS") or "")
local lockstep = os.getenv("BENCH_PACING") == "lockstep"

-- wrk waits whole milliseconds; rounding up now and then by the fraction keeps
-- the mean at the pause asked for.
local function whole(ms)
    local w = math.floor(ms)
    if math.random() < ms - w then
        return w + 1
    end
    return w
end

-- wrk looks for delay() when the script loads, so it is set here and not in init().
if pause then
    function delay()
        if lockstep then
            return whole(pause)
        end
        return whole(-pause * math.log(1 - math.random()))
    end
end

-- Each thread's Lua state starts with the same random sequence; seeding by
-- thread keeps the two threads' connections from pausing in step.
function pace.seed(threadNumber)
    math.randomseed(7919 * (threadNumber or 1) + os.time())
end

-- Numbers wrk's threads (setup runs in the main state, once per thread) and
-- seeds each thread's pauses.
local nextThread = 0
function pace.numberThreads()
    function setup(thread)
        nextThread = nextThread + 1
        thread:set("threadId", nextThread)
    end
    function init()
        pace.seed(threadId)
    end
end

return pace
