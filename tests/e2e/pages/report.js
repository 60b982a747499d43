// Tells the local workspace server what happened in this page, so tests can see inside it.
// The promise settles once the server has the report, for a page that must not go on before.
function report(event, data) {
  const body = JSON.stringify(Object.assign({ event, url: location.href, origin: location.origin }, data));
  return fetch("/report", { method: "POST", body, keepalive: true }).catch(() => navigator.sendBeacon("/report", body));
}
report("load", { page: document.documentElement.dataset.page });
