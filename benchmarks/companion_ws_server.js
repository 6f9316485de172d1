// The same job as companion_bench_server, done by a Node.js `ws` server: the ride state
// (read from a template, stamped with the steady clock) broadcast to every client every
// 250 ms. Usage: node companion_ws_server.js PORT SECONDS TEMPLATE_FILE
'use strict';
const fs = require('fs');
const { WebSocketServer } = require('ws');

const [port, seconds, templateFile] = process.argv.slice(2);
const template = fs.readFileSync(templateFile, 'utf8').trim();
const wss = new WebSocketServer({ host: '127.0.0.1', port: Number(port) });

let latest = template;
const update = setInterval(() => {
  latest = template.replace('"elapsed_secs":0', `"elapsed_secs":${process.hrtime.bigint()}`);
}, 250);
const broadcast = setInterval(() => {
  for (const client of wss.clients) {
    if (client.readyState === 1) client.send(latest);
  }
}, 250);
setTimeout(() => {
  clearInterval(update);
  clearInterval(broadcast);
  wss.close();
  process.exit(0);
}, Number(seconds) * 1000);
