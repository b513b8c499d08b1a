// A private test CA and one server certificate for every host name the
// stand-in answers for, made with the openssl command line and kept in the
// state folder. The CA is kept across runs so a trust store set up once stays
// valid; the server certificate is remade when the name list changes.
import { execFile } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync } from "node:fs";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

export interface CertificateFiles {
  caCert: string;
  caKey: string;
  cert: string;
  key: string;
}

const LOOPBACK_NAMES = ["localhost"];
const LOOPBACK_ADDRESSES = ["127.0.0.1", "::1"];

async function openssl(args: string[]): Promise<void> {
  await run("openssl", args, { timeout: 60_000 });
}

export async function ensureCertificates(stateDir: string, hostNames: string[]): Promise<CertificateFiles> {
  await mkdir(stateDir, { recursive: true, mode: 0o700 });
  const files: CertificateFiles = {
    caCert: join(stateDir, "ca.pem"),
    caKey: join(stateDir, "ca.key"),
    cert: join(stateDir, "server.pem"),
    key: join(stateDir, "server.key"),
  };
  const names = [...hostNames, ...LOOPBACK_NAMES];
  const namesFile = join(stateDir, "server-names.json");
  const wanted = JSON.stringify({ names, addresses: LOOPBACK_ADDRESSES });

  if (!existsSync(files.caCert) || !existsSync(files.caKey)) {
    await openssl([
      "req", "-x509", "-new", "-nodes",
      "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
      "-keyout", files.caKey, "-out", files.caCert,
      "-days", "3650", "-subj", "/CN=TVK stand-in test CA",
      "-addext", "basicConstraints=critical,CA:TRUE",
      "-addext", "keyUsage=critical,keyCertSign,cRLSign",
    ]);
  } else if (
    existsSync(files.cert) && existsSync(files.key) && existsSync(namesFile) &&
    (await readFile(namesFile, "utf8")) === wanted
  ) {
    return files;
  }

  const csr = join(stateDir, "server.csr");
  const extensions = join(stateDir, "server.ext");
  const altNames = [...names.map((n) => `DNS:${n}`), ...LOOPBACK_ADDRESSES.map((a) => `IP:${a}`)].join(",");
  await writeFile(
    extensions,
    [
      "basicConstraints=critical,CA:FALSE",
      "keyUsage=critical,digitalSignature",
      "extendedKeyUsage=serverAuth",
      `subjectAltName=${altNames}`,
      "",
    ].join("\n"),
  );
  await openssl([
    "req", "-new", "-nodes",
    "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
    "-keyout", files.key, "-out", csr, "-subj", "/CN=TVK stand-in",
  ]);
  await openssl([
    "x509", "-req", "-in", csr, "-CA", files.caCert, "-CAkey", files.caKey,
    "-set_serial", `0x${randomBytes(12).toString("hex")}`,
    "-days", "825", "-extfile", extensions, "-out", files.cert,
  ]);
  await writeFile(namesFile, wanted);
  return files;
}
