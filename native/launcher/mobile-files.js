// Native mobile adaptation only. The main workspace never navigates to a file.
(() => {
  "use strict";

  const ORIGIN = "https://@QUENLIX_WORKSPACE_HOST@";
  // The largest slice that export_chunk takes.
  const CHUNK = 64 * 1024;

  if (window.location.origin !== ORIGIN || window.top !== window.self) return;

  const UNAVAILABLE = "This file is unavailable or you no longer have access. Return to the workspace and try again.";
  const SIGNED_OUT = "The file service returned a page. Check your sign-in and try again.";
  const UNREADABLE = "This device could not read the file. Try again.";
  const DEFAULT_NAME = "Quenlix file";

  const FILE_PATHS = [
    /^\/api\/uploads\/[^/]+$/,
    /^\/api\/imports\/[^/]+\/files\/[^/]+$/,
    /^\/api\/packs\/[^/]+\/files\/[^/]+$/,
    /^\/api\/garments\/[^/]+\/export$/,
    /^\/api\/documents\/[^/]+\/[^/]+$/,
  ];

  // The bridge is looked up on every call; a missing one rejects like any failed call.
  const invoke = (...call) => new Promise((resolve) => resolve(window.__SHELL__.core.invoke(...call)));
  const reasonText = (reason) => (typeof reason === "string" ? reason : (reason?.message ?? String(reason)));

  const createObjectURL = URL.createObjectURL.bind(URL);
  const revokeObjectURL = URL.revokeObjectURL.bind(URL);
  const blobs = new Map();
  const nativeAnchorClick = HTMLAnchorElement.prototype.click;
  const nativeOpen = window.open.bind(window);

  let panel = null;

  function fileUrl(value) {
    let url;
    try {
      url = new URL(value, window.location.href);
    } catch {
      return null;
    }
    if (url.origin !== ORIGIN || url.username || url.password) return null;
    if (url.protocol === "blob:") return url;
    if (url.pathname.startsWith("/api/documents/")) {
      const format = url.searchParams.get("format");
      if (format !== "xlsx" && format !== "zip") return null;
    }
    return FILE_PATHS.some((form) => form.test(url.pathname)) ? url : null;
  }

  function filename(value) {
    const text = value === undefined || value === null || value === "" ? DEFAULT_NAME : String(value);
    const withoutEnd = (name) => name.replace(/[. ]+$/, "");
    let name = withoutEnd(text.replace(/[\u0000-\u001f\u007f/\\:*?"<>|]/g, "_")).slice(0, 200);
    // A cut must not leave half a character or a new final dot or space behind: the native
    // side refuses both.
    if (/[\ud800-\udbff]$/.test(name)) name = name.slice(0, -1);
    name = withoutEnd(name);
    return name || DEFAULT_NAME;
  }

  function responseName(response, fallback) {
    const header = response.headers.get("Content-Disposition") || "";
    const encoded = /filename\*=UTF-8''([^;]+)/i.exec(header);
    if (encoded) {
      try {
        return filename(decodeURIComponent(encoded[1]));
      } catch {
        // A malformed encoding falls back to the plain name.
      }
    }
    const plain = /filename=(?:"([^"]+)"|([^;]+))/i.exec(header);
    return filename(plain ? (plain[1] ?? plain[2]) : fallback);
  }

  const cancelled = () => new DOMException("Cancelled", "AbortError");

  async function transfer(url, suggested, signal, progress, blob) {
    const response = blob
      ? new Response(blob)
      : await fetch(url.href, { credentials: "same-origin", signal });
    if (!response.ok) throw new Error(UNAVAILABLE);
    if (url.protocol !== "blob:") {
      const path = new URL(response.url || url.href).pathname;
      if (/\/(login|sign-in)(\/|$)/.test(path)) throw new Error(SIGNED_OUT);
    }
    const name = responseName(response, suggested);
    const id = await invoke("export_begin", { name });
    let reader = null;
    try {
      let total = 0;
      if (!response.body) throw new Error(UNREADABLE);
      reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        for (let at = 0; at < value.length; at += CHUNK) {
          if (signal.aborted) throw cancelled();
          const slice = value.subarray(at, at + CHUNK);
          await invoke("export_chunk", { id, offset: total, bytes: Array.from(slice) });
          total += slice.length;
        }
        progress(total, false);
      }
      if (signal.aborted) throw cancelled();
      progress(total, true);
      return await invoke("export_finish", { id, size: total });
    } finally {
      if (reader) await reader.cancel().catch(() => {});
      await invoke("export_cancel", { id }).catch(() => {});
    }
  }

  function element(name, properties = {}, style = "") {
    const node = document.createElement(name);
    Object.assign(node, properties);
    if (style) node.setAttribute("style", style);
    return node;
  }

  function button(text, kind) {
    const node = element("button", { type: "button", textContent: text });
    node.classList.add("quenlix-button", `quenlix-button-${kind}`);
    return node;
  }

  function showFile(url, suggested, download, blob) {
    if (panel) {
      panel.focus();
      return;
    }
    const returnFocus = document.activeElement;
    let controller = null;
    let choosing = false;
    let previewUrl = null;

    const title = download ? "Save file" : "Original file";
    const dialog = element(
      "dialog",
      { title, className: "workflow-focus quenlix-sheet" },
      "color:var(--color-warmblack);padding:20px;width:min(94vw,900px);max-height:90dvh;" +
        "box-sizing:border-box;margin:auto;",
    );
    dialog.setAttribute("aria-label", title);
    const heading = element(
      "h2",
      { textContent: title },
      "font-family:var(--font-display);font-size:20px;font-weight:600;margin:0 0 12px;",
    );
    const statusLine = element("p", { textContent: "Save a copy to open this file in another app." });
    statusLine.setAttribute("role", "status");
    const errorLine = element("p", { tabIndex: -1, hidden: true });
    errorLine.setAttribute("role", "alert");
    const saveButton = button("Save a copy", "primary");
    const closeButton = button("Close", "secondary");
    const actions = element("div", {}, "display:flex;gap:12px;align-items:center;flex-wrap:wrap;margin:16px 0;");
    actions.append(saveButton, closeButton);
    dialog.append(heading, statusLine, errorLine, actions);
    if (!download) {
      // The preview's own URL stays out of the registry, and is revoked with the sheet.
      if (blob) previewUrl = createObjectURL(blob);
      const preview = element(
        "iframe",
        { title: "Original file preview", src: previewUrl ?? url.href },
        "width:100%;height:55dvh;border:1px solid var(--color-edge);background:var(--color-paper);",
      );
      preview.setAttribute("sandbox", "allow-same-origin");
      dialog.append(preview);
    }

    function dismiss() {
      if (choosing) return;
      controller?.abort();
      dialog.close();
    }

    function progress(total, ready) {
      choosing = ready === true;
      closeButton.disabled = choosing;
      statusLine.textContent = choosing
        ? "Choose where to save your file."
        : `Preparing file \u00b7 ${(total / 1048576).toFixed(1)} MB`;
    }

    async function save() {
      const running = new AbortController();
      controller = running;
      saveButton.disabled = true;
      errorLine.hidden = true;
      closeButton.textContent = "Cancel";
      try {
        const saved = await transfer(url, suggested, running.signal, progress, blob);
        statusLine.textContent = saved ? "File saved." : "Save cancelled. Your workspace is unchanged.";
      } catch (failure) {
        if (failure?.name !== "AbortError") {
          errorLine.textContent = reasonText(failure);
          errorLine.hidden = false;
          errorLine.focus();
        }
      } finally {
        if (controller === running) controller = null;
        saveButton.disabled = false;
        closeButton.disabled = false;
        closeButton.textContent = "Close";
        choosing = false;
      }
    }

    closeButton.addEventListener("click", dismiss);
    saveButton.addEventListener("click", save);
    dialog.addEventListener("cancel", (event) => {
      event.preventDefault();
      dismiss();
    });
    dialog.addEventListener("close", () => {
      controller?.abort();
      dialog.remove();
      if (previewUrl) revokeObjectURL(previewUrl);
      panel = null;
      returnFocus?.focus?.();
    });

    panel = dialog;
    document.body.append(dialog);
    dialog.showModal();
    closeButton.focus();
    if (download) saveButton.click();
  }

  function reference(value) {
    let url;
    try {
      url = new URL(value, window.location.href);
    } catch {
      return false;
    }
    if (!["http:", "https:", "mailto:"].includes(url.protocol) || url.username || url.password) return false;
    // Workspace pages stay in the workspace; its share links are meant for the browser.
    if (url.origin === ORIGIN && !/^\/f\/[^/]/.test(url.pathname)) return false;
    invoke("open_external", { url: url.href }).catch((reason) => {
      window.alert("The link could not be opened. " + reasonText(reason));
    });
    return true;
  }

  const attribute = (anchor, name) => (typeof anchor.getAttribute === "function" ? anchor.getAttribute(name) : null);

  // `anchor` is a link element, or the anchor-shaped record that window.open makes.
  function route(anchor) {
    const href = typeof anchor.href === "string" ? anchor.href : attribute(anchor, "href");
    const target = typeof anchor.target === "string" ? anchor.target : attribute(anchor, "target");
    const url = fileUrl(href);
    // A link in the same window is left to the page and to the native navigation hook.
    if (!url) return target === "_blank" && reference(href);
    const path = url.pathname;
    const download =
      anchor.hasAttribute("download") ||
      url.searchParams.has("download") ||
      path.endsWith("/export") ||
      /\/documents\/[^/]+\/[^/]+$/.test(path);
    if (!download && target !== "_blank") return false;
    const suggested = anchor.download || path.slice(path.lastIndexOf("/") + 1) || DEFAULT_NAME;
    // Only a Blob can be read back; any other recorded object is fetched by its URL.
    const recorded = blobs.get(url.href);
    showFile(url, suggested, download, recorded instanceof Blob ? recorded : undefined);
    return true;
  }

  URL.createObjectURL = function createObjectURLRecorded(object) {
    const url = createObjectURL(object);
    blobs.set(url, object);
    return url;
  };
  URL.revokeObjectURL = function revokeObjectURLRecorded(url) {
    blobs.delete(String(url));
    revokeObjectURL(url);
  };

  document.addEventListener(
    "click",
    (event) => {
      if (event.defaultPrevented || event.button !== 0) return;
      if (event.metaKey || event.ctrlKey || event.altKey || event.shiftKey) return;
      const anchor = event.target instanceof Element ? event.target.closest("a[href]") : null;
      if (!anchor || !route(anchor)) return;
      event.preventDefault();
      event.stopPropagation();
    },
    true,
  );

  // CSV exporters use detached anchors. Those do not bubble to document.
  HTMLAnchorElement.prototype.click = function click() {
    if (this.hasAttribute("href") && route(this)) return;
    nativeAnchorClick.call(this);
  };

  window.open = function open(url, target, features) {
    const blank = target === undefined || target === "" || target === "_blank";
    // Keep blank-window billing's existing asynchronous fallback behavior.
    if (url !== undefined && url !== "" && blank) {
      const record = { href: String(url), target: "_blank", download: "", hasAttribute: () => false };
      if (route(record)) return null;
    }
    return nativeOpen(url, target, features);
  };

  window.print = function print() {
    return invoke("plugin:quenlix-print|print_current").catch((reason) => {
      window.alert("The print sheet could not be opened. " + reasonText(reason));
    });
  };
})();
