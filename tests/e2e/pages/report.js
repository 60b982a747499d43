// Tells the local workspace server what happened in this page, so tests can see inside it.
function report(event, data) {
  const body = JSON.stringify(Object.assign({ event, url: location.href, origin: location.origin }, data));
  fetch("/report", { method: "POST", body, keepalive: true }).catch(() => navigator.sendBeacon("/report", body));
}
report("load", { page: document.documentElement.dataset.page });
