"""The system's default handler for links, replaced the way a desktop replaces it: a desktop entry
and mimeapps.list in the user's own XDG folders, whose program is the recording stand-in."""

from pathlib import Path

RECORDER = Path(__file__).resolve().parent / "record-url"
ENTRY = "quenlix-e2e-opener.desktop"
# tel is registered as well, so that handing one to the system would show in the log.
SCHEMES = ["http", "https", "mailto", "tel"]


def install(data_home, config_home, log):
    """Makes the stand-in the default for every scheme; returns the log it writes to."""
    mime_types = [f"x-scheme-handler/{scheme}" for scheme in SCHEMES]
    applications = Path(data_home) / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    (applications / ENTRY).write_text(
        "[Desktop Entry]\nType=Application\nName=Recording link opener\n"
        f"Exec=\"{RECORDER}\" \"{log}\" %u\nNoDisplay=true\nMimeType={';'.join(mime_types)};\n")
    defaults = "".join(f"{mime}={ENTRY}\n" for mime in mime_types)
    (Path(config_home) / "mimeapps.list").write_text(f"[Default Applications]\n{defaults}")
    return Path(log)


def opened(log):
    return log.read_text().splitlines() if log.exists() else []
