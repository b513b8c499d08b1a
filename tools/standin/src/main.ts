// Starts the stand-in and prints one JSON line when it is ready:
//   {"port":N,"ca":"<path>","control":"<url>","issuer":"<url>"}
// Usage: tsx src/main.ts --state DIR [--port N] [--control-port N] [--issuer URL]
// The sign-in issuer is "https://<web host>:<port>" unless given; an app
// whose account-site setting names no port needs --issuer https://<web host>.
import { resolve } from "node:path";
import { parseArgs } from "node:util";

import { startStandIn } from "./server.ts";

const { values } = parseArgs({
  options: {
    state: { type: "string" },
    port: { type: "string", default: "0" },
    "control-port": { type: "string", default: "0" },
    issuer: { type: "string" },
  },
});
if (!values.state) {
  process.stderr.write("usage: standin --state DIR [--port N] [--control-port N] [--issuer URL]\n");
  process.exit(2);
}

const standIn = await startStandIn({
  stateDir: resolve(values.state),
  port: Number(values.port),
  controlPort: Number(values["control-port"]),
  issuer: values.issuer,
}).catch((err: unknown) => {
  process.stderr.write(`standin: ${err instanceof Error ? err.message : String(err)}\n`);
  process.exit(1);
});
const { issuer } = standIn.account.view();
process.stdout.write(`${JSON.stringify({ port: standIn.port, ca: standIn.ca, control: standIn.control, issuer })}\n`);

const stop = () => {
  void standIn.close().then(() => process.exit(0));
};
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
