// The page script for files, links and printing in a real engine. The workspace origin is served
// by route interception; the page bridge is a recording stand-in whose answers each test picks.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { launcherDir } from "./server.mjs";

const HOST = "workspace.quenlix.app";
const ORIGIN = `https://${HOST}`;
const UNAVAILABLE = "This file is unavailable or you no longer have access. Return to the workspace and try again.";
const SIGNED_OUT = "The file service returned a page. Check your sign-in and try again.";
const UNREADABLE = "This device could not read the file. Try again.";
const SAVED = "File saved.";
const INTRO = "Save a copy to open this file in another app.";
const CHOOSING = "Choose where to save your file.";

let profileDir;
let context;
let script;
// What the workspace service answers, per path: { status, headers, body } or a function of the
// route; tests add the files of their own cases.
const files = {
  "/api/uploads/u1": { body: "upload" },
  "/api/garments/g1/export": { body: "garment" },
  "/api/documents/d1/rates": { body: "rates" },
  "/api/packs/p1/files/f1": { body: "pack" },
};

before(async () => {
  // The build puts its workspace host into the script; the tests use the default one.
  script = (await readFile(join(launcherDir, "mobile-files.js"), "utf8")).replace("@QUENLIX_WORKSPACE_HOST@", HOST);
  profileDir = await mkdtemp(join(tmpdir(), "mobile-files-chromium-"));
  context = await chromium.launchPersistentContext(profileDir, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-sync"],
  });
  await context.route("**/*", (route) => serve(route));
  await context.addInitScript(standInBridge);
});

after(async () => {
  await context?.close();
  if (profileDir) await rm(profileDir, { recursive: true, force: true });
});

const PAGE = (body = "") => `<!doctype html><html><head><script src="/mobile-files.js"></script></head>
<body>${body}</body></html>`;

async function serve(route) {
  const url = new URL(route.request().url());
  const html = (body) => route.fulfill({ status: 200, contentType: "text/html", body });
  if (url.pathname === "/mobile-files.js") {
    return route.fulfill({ status: 200, contentType: "text/javascript", body: script });
  }
  if (url.origin === ORIGIN || url.origin === `http://${HOST}` || url.origin === "https://other.example.test") {
    const file = files[url.pathname];
    if (typeof file === "function") return file(route);
    if (file) return route.fulfill({ status: file.status ?? 200, headers: file.headers ?? {}, body: file.body ?? "" });
    if (url.pathname === "/frame") return html(PAGE());
    return html(PAGE(url.searchParams.get("body") ?? ""));
  }
  return route.abort();
}

// Runs in every frame before its own scripts. It keeps the functions that the script may
// replace, records every bridge call, alert, fetch and status line, and lets a test hold a
// command's answer or give one of its own.
function standInBridge() {
  window.__originals = {
    open: window.open,
    print: window.print,
    create: URL.createObjectURL,
    revoke: URL.revokeObjectURL,
    click: HTMLAnchorElement.prototype.click,
  };
  window.__calls = [];
  window.__bytes = [];
  window.__alerts = [];
  window.__fetches = [];
  window.__statuses = [];
  window.__answers = {};
  window.__held = [];
  window.alert = (text) => window.__alerts.push(String(text));
  const realFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    window.__fetches.push(String(input));
    return (window.__fetchOverride ?? realFetch)(input, init);
  };
  const defaults = { export_begin: "7", export_finish: true };
  window.__SHELL__ = {
    core: {
      invoke(command, ...rest) {
        const args = rest[0];
        if (command === "export_chunk") {
          for (const byte of args.bytes) window.__bytes.push(byte);
          window.__calls.push({ command, rest: [{ id: args.id, offset: args.offset, length: args.bytes.length }] });
        } else {
          window.__calls.push({ command, rest });
        }
        const answer = window.__answers[command];
        if (answer === "hold") return new Promise((resolve, reject) => window.__held.push({ command, resolve, reject }));
        if (answer) return new Promise((resolve) => resolve(answer(args)));
        return Promise.resolve(command in defaults ? defaults[command] : null);
      },
    },
  };
  new MutationObserver(() => {
    const text = document.querySelector("dialog [role=status]")?.textContent;
    if (text !== undefined && text !== window.__statuses.at(-1)) window.__statuses.push(text);
  }).observe(document, { subtree: true, childList: true, characterData: true });
  // What a click left to the page would do: the test only notes it.
  window.__reached = [];
  window.addEventListener("click", (event) => {
    const anchor = event.target.closest?.("a");
    if (!anchor) return;
    window.__reached.push(anchor.id);
    event.preventDefault();
  });
}

async function openWorkspace(body = "", path = "/app") {
  const page = await context.newPage();
  await page.goto(`${ORIGIN}${path}?body=${encodeURIComponent(body)}`);
  return page;
}

const calls = (page) => page.evaluate(() => window.__calls);
const commands = async (page) => (await calls(page)).map((call) => call.command);

async function sheet(page) {
  return page.evaluate(() => {
    const dialogs = document.querySelectorAll("dialog");
    const dialog = dialogs[0];
    if (!dialog) return null;
    const [close] = [...dialog.querySelectorAll("button")].slice(1);
    return {
      count: dialogs.length,
      open: dialog.open,
      title: dialog.querySelector("h2").textContent,
      status: dialog.querySelector("[role=status]").textContent,
      error: dialog.querySelector("[role=alert]").hidden ? null : dialog.querySelector("[role=alert]").textContent,
      closeText: close.textContent,
      closeDisabled: close.disabled,
      preview: dialog.querySelector("iframe")?.getAttribute("src") ?? null,
    };
  });
}

async function clearRecords(page) {
  await page.evaluate(() => {
    for (const list of [window.__calls, window.__bytes, window.__alerts, window.__fetches, window.__statuses]) {
      list.length = 0;
    }
    window.__reached.length = 0;
  });
}

async function closeSheet(page) {
  await page.evaluate(() => document.querySelector("dialog")?.close());
  await page.waitForFunction(() => !document.querySelector("dialog"));
}

async function waitForStatus(page, text) {
  await page.waitForFunction((t) => document.querySelector("dialog [role=status]")?.textContent === t, text);
}

const link = (id, href, attributes = "") => `<a id="${id}" href="${href}" ${attributes}>${id}</a>`;

test("each kind of link goes to the sheet, to the system browser or stays with the page", async () => {
  const cases = [
    // [href, attributes, expected: "view" | "save" | "browser" | "page"]
    ["/api/uploads/u1", 'target="_blank"', "view"],
    ["/api/uploads/u1", "", "page"],
    ["/api/uploads/u1", 'download="plan.pdf"', "save"],
    ["/api/uploads/u1/more", 'target="_blank"', "page"],
    ["/api/imports/i1/files/f1", 'target="_blank"', "view"],
    ["/api/packs/p1/files/f1?download", "", "save"],
    ["/api/documents/d1/rates?format=xlsx", "", "save"],
    ["/api/documents/d1/rates?format=zip", 'target="_blank"', "save"],
    ["/api/documents/d1/rates?format=pdf", 'target="_blank"', "page"],
    ["/api/documents/d1/rates", 'target="_blank"', "page"],
    ["/api/documents/d1?format=xlsx", 'target="_blank"', "page"],
    ["/api/garments/g1/export", "", "save"],
    [`https://user:pw@${HOST}/api/uploads/u1`, 'target="_blank"', "page"],
    [`http://${HOST}/api/uploads/u1`, 'target="_blank"', "browser"],
    ["https://docs.example.test/guide?x=1", 'target="_blank"', "browser"],
    ["https://docs.example.test/guide?x=1", "", "page"],
    ["/f/share1", 'target="_blank"', "browser"],
    ["/f/", 'target="_blank"', "page"],
    ["/app/board", 'target="_blank"', "page"],
    ["mailto:team@example.test", 'target="_blank"', "browser"],
    ["tel:+15550100", 'target="_blank"', "page"],
    ["ftp://files.example.test/a", 'target="_blank"', "page"],
    ["https://someone:secret@docs.example.test/", 'target="_blank"', "page"],
  ];
  const page = await openWorkspace(cases.map(([href, attributes], i) => link(`l${i}`, href, attributes)).join(" "));
  for (const [i, [href, attributes, expected]] of cases.entries()) {
    const label = `${href} ${attributes}`;
    await clearRecords(page);
    await page.click(`#l${i}`);
    if (expected === "save") await waitForStatus(page, SAVED);
    const state = await sheet(page);
    const reached = await page.evaluate(() => window.__reached);
    const sent = await calls(page);
    assert.deepEqual(reached, expected === "page" ? [`l${i}`] : [], label);
    assert.equal(state?.title ?? null, { view: "Original file", save: "Save file" }[expected] ?? null, label);
    if (expected === "view") {
      assert.equal(state.preview, new URL(href, ORIGIN).href, label);
      assert.equal(state.status, INTRO, label);
      assert.deepEqual(sent, [], label);
    }
    if (expected === "save") {
      assert.deepEqual(sent.map((call) => call.command), ["export_begin", "export_chunk", "export_finish", "export_cancel"], label);
    }
    if (expected === "browser") {
      assert.deepEqual(sent, [{ command: "open_external", rest: [{ url: new URL(href, ORIGIN).href }] }], label);
    }
    if (expected === "page") assert.deepEqual(sent, [], label);
    await closeSheet(page);
  }
  await page.close();
});

test("a click made with a modifier key, the middle button or already cancelled is not taken", async () => {
  const page = await openWorkspace(`${link("file", "/api/uploads/u1", 'target="_blank"')}
    ${link("out", "https://docs.example.test/", 'target="_blank"')}`);
  await page.evaluate(() => {
    window.addEventListener("click", (event) => event.target.id === "out" && window.__cancelFirst && event.preventDefault(), true);
  });
  for (const modifier of ["Control", "Shift", "Alt", "Meta"]) {
    for (const id of ["file", "out"]) await page.click(`#${id}`, { modifiers: [modifier] });
  }
  await page.click("#file", { button: "middle" });
  await page.evaluate(() => (window.__cancelFirst = true));
  await page.click("#out");
  assert.equal(await sheet(page), null);
  assert.deepEqual(await calls(page), []);
  await page.close();
});

test("a page whose origin is not the workspace, or a frame, is left exactly as it was", async () => {
  const unchanged = () =>
    window.open === window.__originals.open &&
    window.print === window.__originals.print &&
    URL.createObjectURL === window.__originals.create &&
    URL.revokeObjectURL === window.__originals.revoke &&
    HTMLAnchorElement.prototype.click === window.__originals.click;
  for (const origin of [`http://${HOST}`, "https://other.example.test"]) {
    const page = await context.newPage();
    await page.goto(`${origin}/app?body=${encodeURIComponent(link("file", "/api/uploads/u1", 'target="_blank"'))}`);
    assert.equal(await page.evaluate(unchanged), true, origin);
    await page.click("#file");
    assert.deepEqual(await page.evaluate(() => window.__reached), ["file"], origin);
    assert.equal(await sheet(page), null, origin);
    await page.close();
  }
  const page = await openWorkspace('<iframe src="/frame"></iframe>');
  const frame = page.frames().find((f) => f.url().endsWith("/frame"));
  assert.ok(frame);
  await frame.waitForFunction(() => document.readyState === "complete");
  assert.equal(await frame.evaluate(unchanged), true);
  assert.equal(await page.evaluate(unchanged), false);
  await page.close();
});

test("a file is streamed in slices of 64 KiB with one command in flight and one progress report per piece", async () => {
  const page = await openWorkspace(link("big", "/api/uploads/big.bin", "download"));
  // One body piece of 150,000 bytes, whatever the network stack would have made of it.
  await page.evaluate(() => {
    window.__fetchOverride = async () => {
      const bytes = Uint8Array.from({ length: 150000 }, (_, i) => (i * 7) % 256);
      return new Response(new ReadableStream({ start: (c) => (c.enqueue(bytes), c.close()) }), { status: 200 });
    };
  });
  await page.click("#big");
  await waitForStatus(page, SAVED);
  assert.deepEqual(await calls(page), [
    { command: "export_begin", rest: [{ name: "big.bin" }] },
    { command: "export_chunk", rest: [{ id: "7", offset: 0, length: 65536 }] },
    { command: "export_chunk", rest: [{ id: "7", offset: 65536, length: 65536 }] },
    { command: "export_chunk", rest: [{ id: "7", offset: 131072, length: 18928 }] },
    { command: "export_finish", rest: [{ id: "7", size: 150000 }] },
    { command: "export_cancel", rest: [{ id: "7" }] },
  ]);
  const bytes = await page.evaluate(() => window.__bytes);
  assert.equal(bytes.length, 150000);
  assert.ok(bytes.every((b, i) => b === (i * 7) % 256));
  assert.deepEqual(await page.evaluate(() => window.__statuses), [
    INTRO,
    "Preparing file \u00b7 0.1 MB",
    CHOOSING,
    SAVED,
  ]);
  await page.close();
});

test("the outcome of a save shows in the sheet, and every transfer with an id is cancelled last", async () => {
  files["/api/uploads/empty"] = { body: "" };
  files["/api/uploads/data"] = { body: "abc" };
  files["/api/uploads/gone"] = { status: 404, body: "missing" };
  files["/api/uploads/down"] = (route) => route.abort("connectionrefused");
  // Where a redirect ended: interception does not follow redirects of a fetch, so the response
  // carries the final URL that the engine would have given it.
  const landedOn = (path) =>
    `async () => Object.defineProperty(new Response("<html>"), "url", { value: "${ORIGIN}${path}" })`;
  const flow = ["export_begin", "export_chunk", "export_finish", "export_cancel"];
  const cases = [
    // [path, answers, status shown, error shown, commands sent]
    ["empty", {}, SAVED, null, ["export_begin", "export_finish", "export_cancel"]],
    ["data", { export_finish: () => false }, "Save cancelled. Your workspace is unchanged.", null, flow],
    ["data", { fetch: landedOn("/api/uploads/login-notes") }, SAVED, null, flow],
    ["gone", {}, INTRO, UNAVAILABLE, []],
    ["data", { fetch: "async () => new Response(null)" }, INTRO, UNREADABLE, ["export_begin", "export_cancel"]],
    ["down", {}, INTRO, "Failed to fetch", []],
    ["data", { fetch: landedOn("/auth/login?next=1") }, INTRO, SIGNED_OUT, []],
    ["data", { fetch: landedOn("/sign-in") }, INTRO, SIGNED_OUT, []],
    ["data", { export_begin: () => Promise.reject("Choose a valid file name.") }, INTRO, "Choose a valid file name.", ["export_begin"]],
    ["data", { export_chunk: () => Promise.reject("The file could not be written.") }, INTRO, "The file could not be written.", ["export_begin", "export_chunk", "export_cancel"]],
    ["data", { export_finish: () => Promise.reject("The file could not be saved."), export_cancel: () => Promise.reject("gone") }, CHOOSING, "The file could not be saved.", flow],
  ];
  const page = await openWorkspace(cases.map(([path], i) => link(`c${i}`, `/api/uploads/${path}`, "download")).join(" "));
  for (const [i, [path, answers, status, error, sent]] of cases.entries()) {
    await clearRecords(page);
    await page.evaluate((bodies) => {
      const made = Object.fromEntries(Object.entries(bodies).map(([name, body]) => [name, eval(`(${body})`)]));
      window.__fetchOverride = made.fetch;
      delete made.fetch;
      window.__answers = made;
    }, Object.fromEntries(Object.entries(answers).map(([name, f]) => [name, f.toString()])));
    await page.click(`#c${i}`);
    await page.waitForFunction(() => !document.querySelector("dialog button").disabled);
    const state = await sheet(page);
    assert.equal(state.status, status, path);
    assert.equal(state.error, error, path);
    assert.equal(state.closeText, "Close", path);
    assert.equal(state.closeDisabled, false, path);
    assert.deepEqual(await commands(page), sent, path);
    if (error) assert.equal(await page.evaluate(() => document.activeElement.getAttribute("role")), "alert", path);
    await closeSheet(page);
  }
  await page.close();
});

test("the file name comes from Content-Disposition, the link or a default, made safe for the device", async () => {
  const named = (name) => ({ headers: { "content-disposition": name }, body: "x" });
  files["/api/uploads/both"] = named(`attachment; filename="plain.csv"; filename*=UTF-8''%E2%82%AC%20rates.csv`);
  files["/api/uploads/malformed"] = named(`attachment; filename*=UTF-8''%E2%82; filename="fallback.csv"`);
  files["/api/uploads/colon"] = named('attachment; filename="a:b.csv"');
  files["/api/uploads/dots"] = named('attachment; filename="..."');
  files["/api/uploads/bare"] = named("attachment; filename=bare.txt; size=3");
  files["/api/uploads/long"] = named(`attachment; filename="${"n".repeat(300)}"`);
  files["/api/uploads/unsafe"] = named('attachment; filename="a/b\\c*?<>|\t.txt. ."');
  files["/api/uploads/r%C3%A9sum%C3%A9.pdf"] = { body: "x" };
  // A cut at 200 code units that would leave a final space, or half of a character, behind.
  files["/api/uploads/space"] = named(`attachment; filename="${"s".repeat(199)} tail"`);
  files["/api/uploads/emoji"] = named(`attachment; filename*=UTF-8''${"e".repeat(199)}%F0%9F%98%80.txt`);
  const cases = [
    ["/api/uploads/both", "", "\u20ac rates.csv"],
    ["/api/uploads/malformed", "", "fallback.csv"],
    ["/api/uploads/colon", "", "a_b.csv"],
    ["/api/uploads/dots", "", "Quenlix file"],
    ["/api/uploads/bare", "", "bare.txt"],
    ["/api/uploads/long", "", "n".repeat(200)],
    ["/api/uploads/unsafe", "", "a_b_c______.txt"],
    ["/api/uploads/space", "", "s".repeat(199)],
    ["/api/uploads/emoji", "", "e".repeat(199)],
    ["/api/uploads/r%C3%A9sum%C3%A9.pdf", "", "r%C3%A9sum%C3%A9.pdf"],
    ["/api/uploads/r%C3%A9sum%C3%A9.pdf", 'download="CV: 2026.pdf"', "CV_ 2026.pdf"],
  ];
  const page = await openWorkspace(
    cases.map(([href, attributes], i) => link(`n${i}`, href, attributes || "download")).join(" "),
  );
  for (const [i, [href, , name]] of cases.entries()) {
    await clearRecords(page);
    await page.click(`#n${i}`);
    await waitForStatus(page, SAVED);
    assert.deepEqual((await calls(page))[0], { command: "export_begin", rest: [{ name }] }, href);
    await closeSheet(page);
  }
  await page.close();
});

test("blobs made by the page are saved without a fetch; unknown or revoked ones are fetched", async () => {
  const page = await openWorkspace();
  const outcome = await page.evaluate(async () => {
    const save = async (href, name) => {
      const anchor = document.createElement("a");
      anchor.href = href;
      anchor.download = name;
      window.__calls.length = 0;
      window.__fetches.length = 0;
      window.__bytes.length = 0;
      anchor.click();
      const dialog = document.querySelector("dialog");
      await new Promise((resolve) => {
        const done = () => !dialog.querySelector("button").disabled;
        const poll = () => (done() ? resolve() : setTimeout(poll, 5));
        poll();
      });
      const result = {
        title: dialog.querySelector("h2").textContent,
        error: dialog.querySelector("[role=alert]").hidden ? null : dialog.querySelector("[role=alert]").textContent,
        fetches: window.__fetches.length,
        begin: window.__calls[0],
        bytes: String.fromCharCode(...window.__bytes),
      };
      dialog.close();
      await new Promise((resolve) => dialog.addEventListener("close", () => setTimeout(resolve, 0)));
      return result;
    };
    const recorded = URL.createObjectURL(new Blob(["a,b\n1,2\n"], { type: "text/csv" }));
    const earlier = window.__originals.create.call(URL, new Blob(["earlier"]));
    const revoked = URL.createObjectURL(new Blob(["revoked"]));
    URL.revokeObjectURL(revoked);
    // A media source is recorded too, but has no bytes to read back.
    const media = URL.createObjectURL(new MediaSource());
    return {
      recorded: await save(recorded, "rates.csv"),
      earlier: await save(earlier, "earlier.txt"),
      revoked: await save(revoked, "revoked.txt"),
      media: await save(media, "media.webm"),
    };
  });
  assert.deepEqual(outcome.recorded, {
    title: "Save file",
    error: null,
    fetches: 0,
    begin: { command: "export_begin", rest: [{ name: "rates.csv" }] },
    bytes: "a,b\n1,2\n",
  });
  assert.equal(outcome.earlier.fetches, 1);
  assert.equal(outcome.earlier.bytes, "earlier");
  assert.equal(outcome.revoked.fetches, 1);
  assert.equal(outcome.revoked.error, "Failed to fetch");
  assert.equal(outcome.media.fetches, 1);
  assert.equal(outcome.media.bytes, "");
  await page.close();
});

test("a blob shown in the sheet is previewed through a URL of its own, revoked with the sheet", async () => {
  const page = await openWorkspace();
  const preview = await page.evaluate(() => {
    const href = URL.createObjectURL(new Blob(["<p>preview</p>"], { type: "text/html" }));
    const anchor = document.createElement("a");
    anchor.href = href;
    anchor.target = "_blank";
    anchor.click();
    const frame = document.querySelector("dialog iframe");
    return { href, src: frame.getAttribute("src"), sandbox: frame.getAttribute("sandbox"), title: frame.title };
  });
  assert.notEqual(preview.src, preview.href);
  assert.ok(preview.src.startsWith(`blob:${ORIGIN}/`));
  assert.equal(preview.sandbox, "allow-same-origin");
  assert.equal(preview.title, "Original file preview");
  assert.deepEqual(await calls(page), []);
  await closeSheet(page);
  const readable = (href) => page.evaluate((h) => fetch(h).then(() => true, () => false), href);
  assert.equal(await readable(preview.href), true);
  assert.equal(await readable(preview.src), false);
  await page.close();
});

test("the sheet has its texts, classes and styles, keeps one open and gives the focus back", async () => {
  const page = await openWorkspace(link("view", "/api/uploads/u1", 'target="_blank"'));
  await page.focus("#view");
  await page.keyboard.press("Enter");
  const layout = await page.evaluate(() => {
    const dialog = document.querySelector("dialog");
    const [heading, status, error, actions, frame] = dialog.children;
    const describe = (node) => ({
      tag: node.tagName.toLowerCase(),
      text: node.tagName === "IFRAME" || node.tagName === "DIV" ? undefined : node.textContent,
      class: node.getAttribute("class") ?? undefined,
      style: node.getAttribute("style") ?? undefined,
      role: node.getAttribute("role") ?? undefined,
      type: node.getAttribute("type") ?? undefined,
    });
    return {
      dialog: { ...describe(dialog), text: undefined, label: dialog.getAttribute("aria-label"), title: dialog.title, modal: dialog.matches(":modal") },
      children: [heading, status, error, actions, frame].map(describe),
      error: { tabindex: error.getAttribute("tabindex"), hidden: error.hidden },
      buttons: [...actions.children].map(describe),
      frame: frame.getAttribute("sandbox"),
      focused: document.activeElement.textContent,
      inBody: dialog.parentElement === document.body && document.body.lastElementChild === dialog,
    };
  });
  assert.deepEqual(layout, {
    dialog: {
      tag: "dialog",
      text: undefined,
      class: "workflow-focus quenlix-sheet",
      style: "color:var(--color-warmblack);padding:20px;width:min(94vw,900px);max-height:90dvh;box-sizing:border-box;margin:auto;",
      role: undefined,
      type: undefined,
      label: "Original file",
      title: "Original file",
      modal: true,
    },
    children: [
      { tag: "h2", text: "Original file", class: undefined, style: "font-family:var(--font-display);font-size:20px;font-weight:600;margin:0 0 12px;", role: undefined, type: undefined },
      { tag: "p", text: INTRO, class: undefined, style: undefined, role: "status", type: undefined },
      { tag: "p", text: "", class: undefined, style: undefined, role: "alert", type: undefined },
      { tag: "div", text: undefined, class: undefined, style: "display:flex;gap:12px;align-items:center;flex-wrap:wrap;margin:16px 0;", role: undefined, type: undefined },
      { tag: "iframe", text: undefined, class: undefined, style: "width:100%;height:55dvh;border:1px solid var(--color-edge);background:var(--color-paper);", role: undefined, type: undefined },
    ],
    error: { tabindex: "-1", hidden: true },
    buttons: [
      { tag: "button", text: "Save a copy", class: "quenlix-button quenlix-button-primary", style: undefined, role: undefined, type: "button" },
      { tag: "button", text: "Close", class: "quenlix-button quenlix-button-secondary", style: undefined, role: undefined, type: "button" },
    ],
    frame: "allow-same-origin",
    focused: "Close",
    inBody: true,
  });

  // A second request only focuses the open sheet, and is still consumed.
  await page.evaluate(() => document.querySelector("dialog button").focus());
  assert.equal(await page.evaluate(() => window.open("/api/uploads/u1")), null);
  assert.equal((await sheet(page)).count, 1);
  assert.equal(await page.evaluate(() => document.activeElement.tagName), "DIALOG");

  // Saving from the view sheet, then closing it with Close.
  await page.click('dialog button:text-is("Save a copy")');
  await waitForStatus(page, SAVED);
  await page.click('dialog button:text-is("Close")');
  await page.waitForFunction(() => !document.querySelector("dialog"));
  assert.equal(await page.evaluate(() => document.activeElement.id), "view");
  await page.close();
});

test("Escape is ignored while the save dialog is up; Escape or Cancel while preparing stop the save quietly", async () => {
  const page = await openWorkspace(link("save", "/api/uploads/u1", "download") + link("big", "/api/uploads/big", "download"));
  await page.evaluate(() => (window.__answers = { export_finish: "hold" }));
  await page.click("#save");
  await page.waitForFunction(() => window.__held.length === 1);
  let state = await sheet(page);
  assert.equal(state.status, CHOOSING);
  assert.equal(state.closeText, "Cancel");
  assert.equal(state.closeDisabled, true);
  await page.keyboard.press("Escape");
  state = await sheet(page);
  assert.equal(state.open, true);
  await page.evaluate(() => window.__held.shift().resolve(true));
  await waitForStatus(page, SAVED);
  await closeSheet(page);

  for (const stop of ["Escape", "Cancel"]) {
    await clearRecords(page);
    await page.evaluate(() => {
      window.__answers = { export_chunk: "hold" };
      window.__fetchOverride = async () =>
        new Response(new ReadableStream({ start: (c) => (c.enqueue(new Uint8Array(150000)), c.close()) }));
    });
    await page.click("#big");
    await page.waitForFunction(() => window.__held.length === 1);
    assert.equal((await sheet(page)).closeText, "Cancel", stop);
    if (stop === "Escape") await page.keyboard.press("Escape");
    else await page.click('dialog button:text-is("Cancel")');
    await page.waitForFunction(() => !document.querySelector("dialog"));
    await page.evaluate(() => window.__held.shift().resolve(null));
    await page.waitForFunction(() => window.__calls.at(-1).command === "export_cancel");
    assert.deepEqual(await commands(page), ["export_begin", "export_chunk", "export_cancel"], stop);
    assert.equal(await page.evaluate(() => document.activeElement.id), "big", stop);
  }
  await page.close();
});

test("window.open hands outside links and files to the native side and lets everything else open", async () => {
  const page = await openWorkspace();
  const cases = [
    // [url, target, returns null, commands sent]
    ["https://docs.example.test/guide", undefined, true, ["open_external"]],
    ["https://docs.example.test/guide", "_blank", true, ["open_external"]],
    [`${ORIGIN}/f/share1`, "", true, ["open_external"]],
    ["/app/board", undefined, false, []],
    [undefined, undefined, false, []],
    ["", "_blank", false, []],
    ["https://docs.example.test/guide", "report", false, []],
    ["tel:+15550100", undefined, false, []],
  ];
  for (const [url, target, blocked, sent] of cases) {
    await clearRecords(page);
    const popup = page.evaluate(([u, t]) => {
      const opened = t === undefined ? window.open(u) : window.open(u, t);
      const isNull = opened === null;
      opened?.close();
      return isNull;
    }, [url, target]);
    assert.equal(await popup, blocked, `${url} ${target}`);
    assert.deepEqual(await commands(page), sent, `${url} ${target}`);
  }
  await clearRecords(page);
  assert.equal(await page.evaluate(() => window.open("/api/uploads/u1", "_blank")), null);
  assert.equal((await sheet(page)).title, "Original file");
  await page.close();
});

test("print and outside links are asked of the native side; a refusal shows in an alert", async () => {
  const page = await openWorkspace(link("out", "https://docs.example.test/", 'target="_blank"'));
  const printed = await page.evaluate(async () => {
    const result = window.print();
    return { promise: result instanceof Promise, value: await result };
  });
  assert.deepEqual(printed, { promise: true, value: null });
  assert.deepEqual(await calls(page), [{ command: "plugin:quenlix-print|print_current", rest: [] }]);

  await page.evaluate(() => {
    window.__answers = {
      "plugin:quenlix-print|print_current": () => Promise.reject("Print is available only in the Quenlix workspace."),
      open_external: () => Promise.reject("This link cannot be opened in the browser."),
    };
  });
  await page.evaluate(() => window.print());
  await page.click("#out");
  await page.waitForFunction(() => window.__alerts.length === 2);
  assert.deepEqual(await page.evaluate(() => window.__alerts), [
    "The print sheet could not be opened. Print is available only in the Quenlix workspace.",
    "The link could not be opened. This link cannot be opened in the browser.",
  ]);
  await page.close();
});

test("a scripted click on an anchor that the script does not take is the anchor's own", async () => {
  // On a share page, an anchor without an address must not send the page itself away.
  const page = await openWorkspace("", "/f/share1");
  const outcome = await page.evaluate(() => {
    const blank = document.createElement("a");
    blank.target = "_blank";
    blank.click();
    const local = document.createElement("a");
    local.href = "#section";
    local.click();
    return { hash: window.location.hash, dialogs: document.querySelectorAll("dialog").length };
  });
  assert.deepEqual(outcome, { hash: "#section", dialogs: 0 });
  assert.deepEqual(await calls(page), []);
  await page.close();
});
