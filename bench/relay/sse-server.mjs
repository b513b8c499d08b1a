// A loopback HTTPS server that answers every POST with the same prebuilt
// stream of OpenAI-style chunks, as fast as the socket drains.
//   node sse-server.mjs CERT KEY CHUNKS [bulk|each]
// Prints {"port":N} once listening; exits when its stdin closes.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';

const [cert, key, count, mode = 'bulk'] = process.argv.slice(2);
const chunks = Number(count);

const lines = [];
for (let i = 0; i < chunks; i++) {
  const delta = JSON.stringify({
    id: 'chatcmpl-relaybench',
    object: 'chat.completion.chunk',
    created: 1700000000,
    model: 'relay-bench',
    choices: [{ index: 0, delta: { content: `token ${i} ` }, finish_reason: null }],
  });
  lines.push(`data: ${delta}\n\n`);
}
lines.push('data: [DONE]\n\n');
const pieces = lines.map((l) => Buffer.from(l));
const whole = Buffer.concat(pieces);

const server = createServer({ cert: readFileSync(cert), key: readFileSync(key) }, (req, res) => {
  req.resume();
  req.on('end', () => {
    res.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
    if (mode === 'each') {
      // One write (one TLS record) per event, as a token-by-token server does.
      for (const p of pieces) res.write(p);
      res.end();
    } else {
      res.end(whole);
    }
  });
});
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`${JSON.stringify({ port: server.address().port, bytes: whole.length })}\n`);
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
