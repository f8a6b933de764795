local pace = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "pace.lua")
-- Batches of 50 events, every event with an id of its own (run, thread, request, index),
-- each batch from the next of the bench's players in turn.
local counter = 0
-- Set by run.sh for each load and node, so no two runs send the same ids.
local run = os.getenv("BENCH_RUN") or "b"
local tickets = {}
for t in string.gmatch(os.getenv("BENCH_TICKETS") or "", "%x+") do
    tickets[#tickets + 1] = t
end

-- Sets the global threadId of each thread's own state; pauses as pace.lua says.
pace.numberThreads()

function request()
    counter = counter + 1
    local parts = {}
    for i = 1, 50 do
        parts[i] = string.format(
            '{"id":"%s%d-%d-%d","time":%d.5,"type":"progression","status":"Complete","name":"match_complete","level2":"Arcade"}',
            run, threadId, counter, i, counter)
    end
    local body = '{"events":[' .. table.concat(parts, ",") .. ']}'
    return wrk.format("POST", nil, {["Content-Type"] = "application/json",
        ["Authorization"] = "Bearer " .. tickets[counter % #tickets + 1]}, body)
end
