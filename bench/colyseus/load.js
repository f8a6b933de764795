// Match-like traffic from many clients against the Colyseus relay room, the
// counterpart of lexiclaw-relay-load so both servers get the same load:
//   node load.js --endpoint ws://127.0.0.1:PORT --clients 2000 --seconds 20
// N clients in N/2 rooms of two; each sends 10 RPCs a second to the other player
// (numbered, stamped with the send time), 30 serialisations a second and one
// ping a second, each padded to the byte size the game's own message has on our
// relay (--rpc-bytes, --serialize-bytes, --ping-bytes). Reports the delay from
// send to receipt of the RPCs and any RPC lost or out of order.
//
// Node runs one thread, so the clients are spread over --processes child
// processes (both clients of a room in the same one, so a send time and its
// receipt are read from the same clock); their CPU is reported so a run can
// show the generator was not what it measured. --server-pid names the server
// process whose CPU time and resident memory are read during the traffic.
// A fresh Node process runs its first seconds of a hot loop unoptimised, so the
// traffic runs --warmup seconds (default 3) before anything is counted.
'use strict';

const { fork } = require('child_process');
const fs = require('fs');
const os = require('os');
const { performance } = require('perf_hooks');

const defaults = {
  endpoint: '',
  clients: 1000,
  seconds: 20,
  processes: 4,
  rpcRate: 10,
  serializeRate: 30,
  rpcBytes: 40,
  serializeBytes: 20,
  pingBytes: 20,
  // Connections opened per second while ramping up, over all processes.
  connectRate: 2000,
  // Traffic starts once everyone is paired or this long after the start.
  settleSeconds: 30,
  serverPid: 0,
  warmup: 3,
};

const flags = {
  '--endpoint': ['endpoint', String],
  '--clients': ['clients', Number],
  '--seconds': ['seconds', Number],
  '--processes': ['processes', Number],
  '--rpc-bytes': ['rpcBytes', Number],
  '--serialize-bytes': ['serializeBytes', Number],
  '--ping-bytes': ['pingBytes', Number],
  '--server-pid': ['serverPid', Number],
  '--settle-seconds': ['settleSeconds', Number],
  '--warmup': ['warmup', Number],
};

const usage =
  'usage: node load.js --endpoint ws://HOST:PORT [--clients N] [--seconds S] [--processes P]\n' +
  '                    [--rpc-bytes B] [--serialize-bytes B] [--ping-bytes B] [--server-pid PID]\n' +
  '                    [--warmup S]\n';

function parseArgs(argv) {
  const o = { ...defaults };
  for (let i = 0; i < argv.length; i += 2) {
    const flag = flags[argv[i]];
    if (!flag || argv[i + 1] === undefined) throw new Error(`bad option ${argv[i]}`);
    o[flag[0]] = flag[1](argv[i + 1]);
  }
  if (!/^wss?:\/\//.test(o.endpoint)) throw new Error('--endpoint needs ws://HOST:PORT');
  if (!(o.clients >= 2 && o.seconds > 0 && o.processes >= 1 && o.warmup >= 0)) throw new Error('bad --clients, --seconds or --processes');
  // The stamp (8 bytes) and the sequence number (4) must fit in an RPC.
  if (!(o.rpcBytes >= 12 && o.serializeBytes >= 1 && o.pingBytes >= 1)) throw new Error('message sizes too small');
  return o;
}

// CPU seconds (user + system) and resident memory of a process, from /proc.
function sampleProcess(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const ticks = Number(fields[11]) + Number(fields[12]);
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    const kb = (key) => Number((status.match(new RegExp(`${key}:\\s+(\\d+)`)) || [0, 0])[1]);
    // USER_HZ is 100 on every Linux the bench runs on; getconf CLK_TCK says so.
    return { cpu: ticks / 100, rss: kb('VmRSS') / 1024, hwm: kb('VmHWM') / 1024, at: performance.now() / 1000 };
  } catch {
    return null;
  }
}

// ---- the parent: spreads the clients, starts the traffic at once everywhere, adds up

async function parent(o) {
  const processes = Math.min(o.processes, Math.floor(o.clients / 2));
  const pairs = Math.floor(o.clients / 2);
  const children = [];
  let firstPair = 0;
  for (let p = 0; p < processes; ++p) {
    const count = Math.floor(pairs / processes) + (p < pairs % processes ? 1 : 0);
    const child = fork(__filename, ['--child'], { serialization: 'advanced' });
    child.state = { paired: 0, result: null };
    child.on('message', (m) => {
      if (m.paired !== undefined) child.state.paired = m.paired;
      if (m.result) child.state.result = m.result;
    });
    child.send({ start: { ...o, firstPair, pairs: count, connectRate: o.connectRate / processes } });
    children.push(child);
    firstPair += count;
  }
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const start = performance.now() / 1000;
  const paired = () => children.reduce((n, c) => n + c.state.paired, 0);
  while (paired() < pairs * 2 && performance.now() / 1000 < start + o.settleSeconds) await sleep(20);
  const settled = performance.now() / 1000 - start;

  for (const c of children) c.send({ go: { warmup: o.warmup, seconds: o.seconds } });
  await sleep(o.warmup * 1000);
  const before = o.serverPid ? sampleProcess(o.serverPid) : null;
  await sleep(o.seconds * 1000);
  const after = o.serverPid ? sampleProcess(o.serverPid) : null;
  const deadline = performance.now() + 30000;
  while (children.some((c) => !c.state.result) && performance.now() < deadline) await sleep(20);

  const t = { connected: 0, paired: 0, held: 0, failed: 0, sent: 0, received: 0, lost: 0, outOfOrder: 0,
    serialized: 0, pongs: 0, cpu: 0 };
  const delays = [];
  for (const c of children) {
    const r = c.state.result;
    if (!r) {
      process.stderr.write('a load process gave no result in time\n');
      continue;
    }
    for (const key of Object.keys(t)) t[key] += r[key];
    for (const d of r.delays) delays.push(d);
  }
  for (const c of children) c.kill();
  delays.sort((a, b) => a - b);
  const pct = (p) => (delays.length ? delays[Math.min(delays.length - 1, Math.floor(delays.length * p))] : 0);

  console.log(`clients ${o.clients} asked, ${t.connected} connected, ${t.paired} in full rooms (${t.paired / 2} rooms) ` +
    `after ${settled.toFixed(1)} s, ${t.failed} lost connections, ${t.held} held at the end; ` +
    `${children.length} generator processes`);
  console.log(`traffic ${o.seconds} s: rpcs sent ${t.sent}, received ${t.received}, lost ${t.lost}, ` +
    `out of order ${t.outOfOrder}; serialisations received ${t.serialized}; pongs ${t.pongs}`);
  console.log(`rpc delay ms: median ${pct(0.5).toFixed(3)}, p99 ${pct(0.99).toFixed(3)}, ` +
    `max ${(delays.length ? delays[delays.length - 1] : 0).toFixed(3)}`);
  console.log(`generator cpu ${t.cpu.toFixed(1)} s over ${o.seconds} s ` +
    `(${(t.cpu / o.seconds).toFixed(2)} cores of ${os.cpus().length})`);
  if (before && after) {
    const wall = after.at - before.at;
    console.log(`server cpu ${(after.cpu - before.cpu).toFixed(2)} s over ${wall.toFixed(1)} s ` +
      `(${((after.cpu - before.cpu) / wall).toFixed(3)} cores), rss ${after.rss.toFixed(1)} MB, ` +
      `peak ${after.hwm.toFixed(1)} MB`);
  } else if (o.serverPid) {
    console.log(`server cpu unknown: no process ${o.serverPid}`);
  }
}

// ---- a child: its share of the rooms

function child() {
  const { Client } = require('colyseus.js');
  let o;
  const clients = [];
  let stopping = false;
  const delays = [];
  const t = { connected: 0, paired: 0, held: 0, failed: 0, sent: 0, received: 0, lost: 0, outOfOrder: 0,
    serialized: 0, pongs: 0, cpu: 0 };
  const nowMs = () => performance.now();
  let reportedPaired = -1;
  let counting = false;
  let errors = 0;

  function report() {
    if (t.paired !== reportedPaired) {
      reportedPaired = t.paired;
      process.send({ paired: t.paired });
    }
  }

  function watch(c) {
    c.room.onMessage('r', (bytes) => {
      const at = nowMs();
      const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const seq = view.getInt32(8, true);
      if (!counting) {
        c.expected = seq + 1;
        return;
      }
      if (seq !== c.expected) {
        if (seq > c.expected) t.lost += seq - c.expected;
        else ++t.outOfOrder;
      }
      c.expected = seq + 1;
      ++t.received;
      delays.push(at - view.getFloat64(0, true));
    });
    c.room.onMessage('s', () => counting && ++t.serialized);
    c.room.onMessage('p', () => counting && ++t.pongs);
    c.room.onLeave(() => {
      if (!stopping && !c.gone) ++t.failed;
      c.gone = true;
    });
  }

  async function openPair(client, index) {
    const host = { index, expected: 0, sent: 0, gone: false, paired: false };
    const guest = { index: index + 1, expected: 0, sent: 0, gone: false, paired: false };
    try {
      host.room = await client.create('relay', {});
      ++t.connected;
      watch(host);
      clients.push(host);
      guest.room = await client.joinById(host.room.roomId, {});
      ++t.connected;
      watch(guest);
      clients.push(guest);
      host.paired = guest.paired = true;
      t.paired += 2;
    } catch (e) {
      // A server that refuses one room usually refuses them all: say it a few times, count the rest.
      // Both clients of the pair are unserved when its room could not be made.
      t.failed += host.room ? 1 : 2;
      if (++errors <= 5) process.stderr.write(`room ${index / 2}: ${e.message || e}\n`);
    }
    report();
  }

  async function ramp() {
    const client = new Client(o.endpoint);
    const started = nowMs();
    const inFlight = new Set();
    for (let p = 0; p < o.pairs; ++p) {
      // Two connections per pair, at connectRate connections per second.
      const due = started + ((p * 2) / o.connectRate) * 1000;
      if (due > nowMs()) await new Promise((r) => setTimeout(r, due - nowMs()));
      while (inFlight.size >= 64) await Promise.race(inFlight);
      const job = openPair(client, (o.firstPair + p) * 2).finally(() => inFlight.delete(job));
      inFlight.add(job);
    }
    await Promise.all(inFlight);
  }

  function traffic(warmup, seconds) {
    const rpc = new Uint8Array(o.rpcBytes);
    const rpcView = new DataView(rpc.buffer);
    const ser = new Uint8Array(o.serializeBytes);
    const ping = new Uint8Array(o.pingBytes);
    const start = nowMs();
    const countFrom = start + warmup * 1000;
    const stopAt = countFrom + seconds * 1000;
    let cpuBefore = process.cpuUsage();
    const rpcGap = 1000 / o.rpcRate;
    const serGap = 1000 / o.serializeRate;
    for (const c of clients) {
      // Spread the clients over the period, as the game's devices are not in step.
      c.nextSer = start + ((c.index % 89) / 89) * serGap;
      c.nextRpc = c.nextSer;
      c.nextPing = start + ((c.index % 83) / 83) * 1000;
    }
    const tick = () => {
      const now = nowMs();
      if (now >= stopAt) return finish(cpuBefore);
      if (!counting && now >= countFrom) {
        counting = true;
        cpuBefore = process.cpuUsage();
      }
      let next = now + 10;
      for (const c of clients) {
        if (c.gone) continue;
        // A client sends once a frame (each serialisation is one), as lexiclaw-relay-load
        // does: the ping and the RPC that fell due since its last frame go with it.
        if (now < c.nextSer) {
          next = Math.min(next, c.nextSer);
          continue;
        }
        c.nextSer += serGap;
        if (c.nextSer < now) c.nextSer = now + serGap; // fell behind: no burst
        if (now >= c.nextPing) {
          c.nextPing = Math.max(c.nextPing + 1000, now);
          c.room.sendBytes('p', ping);
        }
        if (now + serGap / 4 >= c.nextRpc) {
          c.nextRpc += rpcGap;
          if (c.nextRpc < now) c.nextRpc = now + rpcGap;
          rpcView.setFloat64(0, nowMs(), true);
          rpcView.setInt32(8, c.sent++, true);
          c.room.sendBytes('r', rpc);
          if (counting) ++t.sent;
        }
        c.room.sendBytes('s', ser);
        next = Math.min(next, c.nextSer);
      }
      // setTimeout waits at least a millisecond; a due send goes out on the next turn.
      const wait = next - nowMs();
      if (wait <= 0) setImmediate(tick);
      else setTimeout(tick, Math.min(wait, 2));
    };
    tick();
  }

  function finish(cpuBefore) {
    stopping = true;
    for (const c of clients) if (c.paired && !c.gone) ++t.held;
    const used = process.cpuUsage(cpuBefore);
    t.cpu = (used.user + used.system) / 1e6;
    // The game's goodbye, so the server does not keep these seats.
    for (const c of clients) if (!c.gone) c.room.leave(true).catch(() => {});
    process.send({ result: { ...t, delays: Float64Array.from(delays) } });
  }

  process.on('message', (m) => {
    if (m.start) {
      o = m.start;
      ramp().then(report);
    } else if (m.go) {
      traffic(m.go.warmup, m.go.seconds);
    }
  });
  process.on('disconnect', () => process.exit(0));
}

if (process.argv[2] === '--child') {
  child();
} else {
  let o;
  try {
    o = parseArgs(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`colyseus load: ${e.message}\n${usage}`);
    process.exit(2);
  }
  parent(o).then(
    () => process.exit(0),
    (e) => {
      process.stderr.write(`colyseus load: ${e.stack || e}\n`);
      process.exit(1);
    },
  );
}
