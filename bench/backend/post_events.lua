-- Batches of 50 events, every event with an id of its own (thread, request, index).
local counter = 0
local nextThread = 0

-- Runs in the main state; sets the global threadId of each thread's own state.
function setup(thread)
    nextThread = nextThread + 1
    thread:set("threadId", nextThread)
end

function request()
    counter = counter + 1
    local parts = {}
    for i = 1, 50 do
        parts[i] = string.format(
            '{"id":"b%d-%d-%d","time":%d.5,"type":"progression","status":"Complete","name":"match_complete","level2":"Arcade"}',
            threadId, counter, i, counter)
    end
    local body = '{"events":[' .. table.concat(parts, ",") .. ']}'
    return wrk.format("POST", nil, {["Content-Type"] = "application/json",
        ["Authorization"] = "Bearer " .. os.getenv("BENCH_TICKET")}, body)
end
