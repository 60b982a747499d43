// The launcher page in a real engine. The page bridge is a scripted stand-in whose calls stay
// pending until a test settles them, so every state of the page can be looked at.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { launcherDir, startLauncherServer } from "./server.mjs";

const CONNECTING = "Connecting to your workspace\u2026";
const FALLBACK = "Quenlix could not connect. Check your connection and try again.";
const NO_BRIDGE = "Open Quenlix from the installed application.";

let profileDir;
let context;
let server;

before(async () => {
  profileDir = await mkdtemp(join(tmpdir(), "launcher-chromium-"));
  context = await chromium.launchPersistentContext(profileDir, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  server = await startLauncherServer();
});

after(async () => {
  await context?.close();
  await server?.close();
  if (profileDir) await rm(profileDir, { recursive: true, force: true });
});

// Runs in the page before its own scripts: a bridge whose every call waits for the test, and a
// record of content-security-policy violations.
function standInBridge() {
  window.__violations = [];
  document.addEventListener("securitypolicyviolation", (event) => {
    window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
  window.__calls = [];
  window.__SHELL__ = {
    core: {
      invoke(command, ...args) {
        return new Promise((resolve, reject) => {
          window.__calls.push({ command, args, resolve, reject });
        });
      },
    },
  };
}

async function openLauncher() {
  const page = await context.newPage();
  await page.addInitScript(standInBridge);
  await page.goto(server.url);
  return page;
}

const calls = (page) => page.evaluate(() => window.__calls.map(({ command, args }) => ({ command, args })));

async function waitForCalls(page, count) {
  await page.waitForFunction((n) => window.__calls.length === n, count);
}

// Settles the latest call; `makeReason` runs in the page, so a rejection can be any page value.
async function rejectLatest(page, makeReason) {
  await page.evaluate(`window.__calls.at(-1).reject((${makeReason})())`);
  await page.waitForFunction(() => !document.getElementById("open").disabled);
}

async function pageState(page) {
  return page.evaluate(() => {
    const button = document.getElementById("open");
    const status = document.getElementById("status");
    const error = document.getElementById("error");
    return {
      buttonText: button.textContent,
      buttonDisabled: button.disabled,
      buttonCursor: getComputedStyle(button).cursor,
      status: status.textContent,
      statusDisplay: getComputedStyle(status).display,
      errorHidden: error.hidden,
      error: error.textContent,
      errorFocused: document.activeElement === error,
      errorOutline: getComputedStyle(error).outlineStyle,
    };
  });
}

async function clickButton(page) {
  const box = await page.locator("#open").boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

test("the page asks once to open the workspace at load and waits with a disabled button", async () => {
  const page = await openLauncher();
  await page.waitForLoadState("load");
  await waitForCalls(page, 1);
  assert.deepEqual(await calls(page), [{ command: "open_workspace", args: [] }]);

  const state = await pageState(page);
  assert.equal(state.buttonText, "Open workspace");
  assert.equal(state.buttonDisabled, true);
  assert.equal(state.buttonCursor, "wait");
  assert.equal(state.status, CONNECTING);
  assert.notEqual(state.statusDisplay, "none");
  assert.equal(state.errorHidden, true);

  // The stylesheet applied and the built-in policy refused nothing the page needs.
  const background = await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
  assert.equal(background, "rgb(239, 236, 227)");
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test("clicks while a call is pending start no second call", async () => {
  const page = await openLauncher();
  await waitForCalls(page, 1);
  await clickButton(page);
  await clickButton(page);
  await page.evaluate(() => document.getElementById("open").click());
  // A click that got through would have called synchronously within its event task.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
  assert.equal((await calls(page)).length, 1);
  await page.close();
});

test("a failure shows its message and focuses it; a retry replaces it and keeps Try again", async () => {
  const page = await openLauncher();
  await waitForCalls(page, 1);
  await rejectLatest(page, () => "The workspace could not be reached.");

  let state = await pageState(page);
  assert.equal(state.error, "The workspace could not be reached.");
  assert.equal(state.errorHidden, false);
  assert.equal(state.errorFocused, true);
  assert.equal(state.errorOutline, "solid");
  assert.equal(state.status, "");
  assert.equal(state.statusDisplay, "none");
  assert.equal(await page.locator("#status").boundingBox(), null);
  assert.equal(state.buttonText, "Try again");
  assert.equal(state.buttonDisabled, false);
  assert.equal(state.buttonCursor, "pointer");

  await clickButton(page);
  await waitForCalls(page, 2);
  state = await pageState(page);
  assert.equal(state.buttonText, "Try again");
  assert.equal(state.buttonDisabled, true);
  assert.equal(state.status, CONNECTING);
  assert.equal(state.errorHidden, true);

  await rejectLatest(page, () => "The workspace answered with an error.");
  state = await pageState(page);
  assert.equal(state.error, "The workspace answered with an error.");
  assert.equal(state.errorHidden, false);
  assert.equal(state.buttonText, "Try again");
  assert.equal(state.buttonDisabled, false);
  await page.close();
});

test("a rejection without a usable message shows the fallback text", async () => {
  const page = await openLauncher();
  const reasons = [
    [() => new Error(""), FALLBACK],
    [() => new Error("Server error."), "Server error."],
    [() => undefined, FALLBACK],
    [() => null, FALLBACK],
    [() => ({}), FALLBACK],
  ];
  for (const [index, [makeReason, expected]] of reasons.entries()) {
    if (index > 0) await clickButton(page);
    await waitForCalls(page, index + 1);
    await rejectLatest(page, makeReason);
    const state = await pageState(page);
    assert.equal(state.error, expected, String(makeReason));
    assert.equal(state.errorHidden, false);
  }
  await page.close();
});

test("success changes nothing but the button's disabled flag", async () => {
  const page = await openLauncher();
  await waitForCalls(page, 1);
  await page.evaluate(() => window.__calls[0].resolve(null));
  await page.waitForFunction(() => !document.getElementById("open").disabled);
  const state = await pageState(page);
  assert.equal(state.status, CONNECTING);
  assert.equal(state.buttonText, "Open workspace");
  assert.equal(state.errorHidden, true);
  await page.close();
});

test("opened as a plain file without the bridge, the page says where to open it", async () => {
  const page = await context.newPage();
  await page.goto(pathToFileURL(join(launcherDir, "index.html")).href);
  await page.waitForFunction(() => !document.getElementById("error").hidden);
  const state = await pageState(page);
  assert.equal(state.error, NO_BRIDGE);
  assert.equal(state.status, "");
  assert.equal(state.statusDisplay, "none");
  assert.equal(state.buttonText, "Try again");
  assert.equal(state.buttonDisabled, false);
  await page.close();
});
