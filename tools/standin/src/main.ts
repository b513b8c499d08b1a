// Starts the stand-in and prints one JSON line when it is ready:
//   {"port":N,"ca":"<path>","control":"<url>"}
// Usage: tsx src/main.ts --state DIR [--port N] [--control-port N]
import { resolve } from "node:path";
import { parseArgs } from "node:util";

import { startStandIn } from "./server.ts";

const { values } = parseArgs({
  options: {
    state: { type: "string" },
    port: { type: "string", default: "0" },
    "control-port": { type: "string", default: "0" },
  },
});
if (!values.state) {
  process.stderr.write("usage: standin --state DIR [--port N] [--control-port N]\n");
  process.exit(2);
}

const standIn = await startStandIn({
  stateDir: resolve(values.state),
  port: Number(values.port),
  controlPort: Number(values["control-port"]),
});
process.stdout.write(`${JSON.stringify({ port: standIn.port, ca: standIn.ca, control: standIn.control })}\n`);

const stop = () => {
  void standIn.close().then(() => process.exit(0));
};
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
