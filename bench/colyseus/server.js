// The service a team would pick instead of lexiclaw-relay, set up the way it
// would be for a match: a Colyseus server whose one room type, "relay", seats
// two clients and hands each message one of them sends to the other, unchanged.
//   node server.js --port 0 --bind 127.0.0.1
// Prints the port it serves on the first line (the same contract as
// `lexiclaw-relay --port 0`), then serves until SIGINT/SIGTERM.
//
// Messages travel as bytes and are forwarded without being decoded, the
// cheapest path the room API has, so the comparison never charges Colyseus for
// work our relay does not do. A message of type "p" is a ping and goes back to
// its sender, as the relay answers a game's ping with a pong.
'use strict';

const http = require('http');
const { Server, Room } = require('@colyseus/core');
const { WebSocketTransport } = require('@colyseus/ws-transport');

function parseArgs(argv) {
  const o = { port: 0, bind: '127.0.0.1' };
  for (let i = 0; i < argv.length; i += 2) {
    const [key, value] = [argv[i], argv[i + 1]];
    if (value === undefined) throw new Error(`${key} needs a value`);
    if (key === '--port') o.port = Number(value);
    else if (key === '--bind') o.bind = value;
    else throw new Error(`unknown option ${key}`);
  }
  if (!Number.isInteger(o.port) || o.port < 0 || o.port > 65535) throw new Error('--port needs 0 to 65535');
  return o;
}

class RelayRoom extends Room {
  onCreate() {
    this.maxClients = 2;
    this.onMessage('*', (client, type, message) => {
      const bytes = message instanceof Uint8Array;
      if (type === 'p') {
        if (bytes) client.sendBytes(type, message);
        else client.send(type, message);
        return;
      }
      for (const other of this.clients) {
        if (other === client) continue;
        if (bytes) other.sendBytes(type, message);
        else other.send(type, message);
      }
    });
  }
}

async function main() {
  let o;
  try {
    o = parseArgs(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`colyseus server: ${e.message}\nusage: node server.js [--port N] [--bind ADDRESS]\n`);
    process.exit(2);
  }
  const httpServer = http.createServer();
  const gameServer = new Server({ transport: new WebSocketTransport({ server: httpServer }), greet: false });
  gameServer.define('relay', RelayRoom);
  await gameServer.listen(o.port, o.bind);
  process.stdout.write(`${httpServer.address().port}\n`);
  const stop = () => {
    gameServer.gracefullyShutdown(false).finally(() => process.exit(0));
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

main().catch((e) => {
  process.stderr.write(`colyseus server: ${e.stack || e}\n`);
  process.exit(1);
});
