(() => {
  "use strict";

  const NO_BRIDGE_MESSAGE = "Open Quenlix from the installed application.";
  const FALLBACK_MESSAGE = "Quenlix could not connect. Check your connection and try again.";

  const button = document.getElementById("open");
  const statusLine = document.getElementById("status");
  const errorLine = document.getElementById("error");

  // The disabled button is the only guard: the load-time run and every click share it.
  async function openWorkspace() {
    if (button.disabled) return;
    button.disabled = true;
    statusLine.textContent = "Connecting to your workspace\u2026";
    errorLine.hidden = true;
    try {
      const core = window.__SHELL__?.core;
      if (typeof core?.invoke !== "function") throw new Error(NO_BRIDGE_MESSAGE);
      // On success the native side replaces this page, so nothing here changes.
      await core.invoke("open_workspace");
    } catch (reason) {
      statusLine.textContent = "";
      errorLine.textContent = typeof reason === "string" ? reason : reason?.message || FALLBACK_MESSAGE;
      errorLine.hidden = false;
      errorLine.focus();
      button.textContent = "Try again";
    } finally {
      button.disabled = false;
    }
  }

  button.addEventListener("click", openWorkspace);
  openWorkspace();
})();
