// Serves the launcher's files on loopback the way the program does: the HTML page with the
// program's content security policy, its script-src extended by the hashes of the built-in scripts.

import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const launcherDir = join(dirname(fileURLToPath(import.meta.url)), "../../native/launcher");

const POLICY = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self'",
  "img-src 'self' data:",
  "connect-src ipc: http://ipc.localhost",
  "object-src 'none'",
  "base-uri 'none'",
  "frame-ancestors 'none'",
].join("; ");

const CONTENT_TYPES = {
  "/index.html": "text/html; charset=utf-8",
  "/launcher.js": "text/javascript; charset=utf-8",
  "/style.css": "text/css; charset=utf-8",
};

function scriptHash(bytes) {
  const text = bytes.toString("latin1").replaceAll("\r\n", "\n");
  return `'sha256-${createHash("sha256").update(text, "latin1").digest("base64")}'`;
}

function policyWithScriptHashes() {
  const hashes = ["launcher.js", "mobile-files.js"]
    .map((name) => join(launcherDir, name))
    .filter((file) => existsSync(file))
    .map((file) => scriptHash(readFileSync(file)));
  return POLICY.replace("script-src 'self'", ["script-src 'self'", ...hashes].join(" "));
}

export async function startLauncherServer() {
  const policy = policyWithScriptHashes();
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    const file = path === "/" ? "/index.html" : path;
    const type = CONTENT_TYPES[file];
    if (!type) {
      response.writeHead(404).end();
      return;
    }
    const headers = { "Content-Type": type, "Cache-Control": "no-store" };
    if (file.endsWith(".html")) headers["Content-Security-Policy"] = policy;
    response.writeHead(200, headers).end(readFileSync(join(launcherDir, file)));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
