#!/usr/bin/env python3
"""Turns a program's permission and capability definitions into its access-control tables.

Permissions: one JSON file per manifest. "__app-acl__.json" is the program's own manifest; any
other file is the manifest of the plugin it is named after. A manifest lists its page commands,
from each of which the pair "allow-<command>" / "deny-<command>" is derived (underscores become
hyphens), and optional named permissions:

    {"commands": ["open_workspace"],
     "permissions": [{"identifier": "open-workspace", "allow": ["open_workspace"]}]}

Capabilities: one JSON file per capability, named after it, granting permissions to pages:

    {"description": "...", "platforms": ["linux"], "windows": ["main"], "webviews": ["*"],
     "local": true, "remote": ["https://${WORKSPACE_HOST}/*"], "permissions": ["open-workspace"]}

A program permission is referred to by its bare identifier, a plugin's as "<plugin>:<identifier>".
A capability limited to other platforms contributes nothing. The output is a header and a C++
source defining <prefix>_manifests() (merged with the shell's stock catalogue) and
<prefix>_grants(capabilities), which holds the grants of the capabilities that the program's
configuration names, in its order. The label and URL patterns are parsed by the shell's own parsers
when <prefix>_grants() runs; one that does not parse, or a capability that no file defines, throws
std::invalid_argument naming it.

A third file, <prefix>_commands.hpp, gives the program's own commands to its code: one constant per
command in namespace <prefix>::command (export_begin as kExportBegin) and kAll, every command in
the manifest's order. Code that names a command uses the constant, so the manifest is the one place
where a command's name is written, and a name it does not list does not compile.
"""

import argparse
import json
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

APP_MANIFEST = "__app-acl__"
PLATFORMS = ("linux", "macos", "windows", "android", "ios")
KEBAB = re.compile(r"[a-z][a-z0-9]*(-[a-z0-9]+)*\Z")
SNAKE = re.compile(r"[a-z][a-z0-9]*(_[a-z0-9]+)*\Z")
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")
VARIABLE = re.compile(r"\$\{([^}]*)\}")


@dataclass
class Permission:
    identifier: str
    allowed: list
    denied: list


@dataclass
class Manifest:
    name: str
    commands: list
    permissions: dict = field(default_factory=dict)


@dataclass
class Grant:
    remote: str  # the URL pattern, or None for local pages
    windows: list
    webviews: list


class Problems:
    def __init__(self):
        self.messages = []

    def add(self, path, message):
        self.messages.append(f"{path.parent.name}/{path.name}: {message}")


def load_object(path, problems):
    try:
        value = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        problems.add(path, f"cannot be read: {error}")
        return None
    if not isinstance(value, dict):
        problems.add(path, "must hold one JSON object")
        return None
    return value


def check_keys(path, value, required, optional, problems):
    for key in required:
        if key not in value:
            problems.add(path, f'lacks "{key}"')
    for key in value:
        if key not in required and key not in optional:
            problems.add(path, f'has the unknown key "{key}"')


def string_list(path, value, key, problems, shape=None, shape_name=""):
    """The list under `key` (empty when absent), its entries checked and free of repeats."""
    items = value.get(key, [])
    if not isinstance(items, list) or not all(isinstance(item, str) and item for item in items):
        problems.add(path, f'"{key}" must be a list of non-empty strings')
        return []
    seen = set()
    for item in items:
        if item in seen:
            problems.add(path, f'"{key}" lists "{item}" twice')
        seen.add(item)
        if shape and not shape.match(item):
            problems.add(path, f'"{key}": "{item}" is not {shape_name}')
    return items


def add_permission(path, manifest, permission, problems):
    if permission.identifier in manifest.permissions:
        problems.add(path, f'duplicate permission identifier "{permission.identifier}"')
        return
    manifest.permissions[permission.identifier] = permission


def load_manifest(path, problems):
    name = path.stem
    if name != APP_MANIFEST and not KEBAB.match(name):
        problems.add(path, f'manifest name "{name}" is not kebab-case')
    value = load_object(path, problems)
    if value is None:
        return None
    check_keys(path, value, ("commands",), ("permissions",), problems)
    commands = string_list(path, value, "commands", problems, SNAKE, "a snake_case command name")
    manifest = Manifest(name, commands)
    for command in dict.fromkeys(commands):
        kebab = command.replace("_", "-")
        add_permission(path, manifest, Permission(f"allow-{kebab}", [command], []), problems)
        add_permission(path, manifest, Permission(f"deny-{kebab}", [], [command]), problems)

    named = value.get("permissions", [])
    if not isinstance(named, list) or not all(isinstance(entry, dict) for entry in named):
        problems.add(path, '"permissions" must be a list of objects')
        return manifest
    for entry in named:
        identifier = entry.get("identifier")
        if not isinstance(identifier, str) or not KEBAB.match(identifier):
            problems.add(path, f"permission identifier {json.dumps(identifier)} is not kebab-case")
            continue
        check_keys(path, entry, ("identifier",), ("allow", "deny"), problems)
        allowed = string_list(path, entry, "allow", problems)
        denied = string_list(path, entry, "deny", problems)
        if not allowed and not denied:
            problems.add(path, f'permission "{identifier}" allows and denies nothing')
        for command in allowed + denied:
            if command not in commands:
                problems.add(path, f'permission "{identifier}" names the unknown command "{command}"')
        add_permission(path, manifest, Permission(identifier, allowed, denied), problems)
    return manifest


def command_key(manifest_name, command):
    return command if manifest_name == APP_MANIFEST else f"plugin:{manifest_name}|{command}"


def find_permission(path, reference, manifests, problems):
    namespace, _, identifier = reference.rpartition(":")
    if namespace == APP_MANIFEST:
        problems.add(path, f'refers to "{reference}": name program permissions without a namespace')
        return None
    manifest = manifests.get(namespace or APP_MANIFEST)
    if manifest is None:
        problems.add(path, f'refers to "{reference}" of an unknown manifest')
        return None
    permission = manifest.permissions.get(identifier)
    if permission is None:
        problems.add(path, f'refers to the unknown permission "{reference}"')
        return None
    return manifest.name, permission


def substitute(path, text, variables, problems):
    def replace(match):
        name = match.group(1)
        if name not in variables:
            problems.add(path, f'"{text}" uses the undefined variable ${{{name}}}')
            return match.group(0)
        return variables[name]

    return VARIABLE.sub(replace, text)


def resolve_capability(path, manifests, platform, variables, allowed, denied, problems):
    """Appends the capability's grants, if it applies to `platform`, to `allowed` and `denied`."""
    if not KEBAB.match(path.stem):
        problems.add(path, f'capability name "{path.stem}" is not kebab-case')
    value = load_object(path, problems)
    if value is None:
        return
    check_keys(path, value, ("permissions",),
               ("description", "platforms", "windows", "webviews", "local", "remote"), problems)
    if not isinstance(value.get("description", ""), str):
        problems.add(path, '"description" must be a string')
    platforms = string_list(path, value, "platforms", problems)
    for name in platforms:
        if name not in PLATFORMS:
            problems.add(path, f'names the unknown platform "{name}"')
    windows = string_list(path, value, "windows", problems)
    webviews = string_list(path, value, "webviews", problems)
    if not windows and not webviews:
        problems.add(path, "names no window and no web view, so it would match no page")
    local = value.get("local", False)
    if not isinstance(local, bool):
        problems.add(path, '"local" must be true or false')
    remote = [substitute(path, text, variables, problems) for text in string_list(path, value, "remote", problems)]
    if local is not True and not remote:
        problems.add(path, "grants to no page: it has neither \"local\": true nor a \"remote\" pattern")
    references = string_list(path, value, "permissions", problems)
    if not references:
        problems.add(path, "lists no permissions")

    allowed_keys, denied_keys = {}, {}
    for reference in references:
        found = find_permission(path, reference, manifests, problems)
        if found is None:
            continue
        manifest_name, permission = found
        allowed_keys.update((command_key(manifest_name, c), None) for c in permission.allowed)
        denied_keys.update((command_key(manifest_name, c), None) for c in permission.denied)

    if platforms and platform not in platforms:
        return
    origins = ([None] if local is True else []) + remote
    for keys, table in ((allowed_keys, allowed), (denied_keys, denied)):
        for key in keys:
            table.setdefault(key, []).extend(Grant(origin, windows, webviews) for origin in origins)


def cpp_string(text):
    pieces = []
    for byte in text.encode("utf-8"):
        if byte in b'"\\':
            pieces.append("\\" + chr(byte))
        elif 0x20 <= byte < 0x7F:
            pieces.append(chr(byte))
        else:
            pieces.append(f"\\{byte:03o}")
    return '"' + "".join(pieces) + '"'


def cpp_strings(items):
    return "{" + ", ".join(cpp_string(item) for item in items) + "}"


HEADER = """\
#pragma once
// Generated by acl_tables.py from the program's permission and capability definitions.

#include <string>
#include <vector>

#include "shell/acl.hpp"

// The program's manifests merged with the shell's stock catalogue.
shell::acl::ManifestTable {prefix}_manifests();

// The grants of the named capabilities, as they apply to {platform}. Throws std::invalid_argument
// naming a capability that no definition has, or a label or URL pattern that does not parse.
shell::acl::GrantTable {prefix}_grants(const std::vector<std::string>& capabilities);
"""

SOURCE_START = """\
// Generated by acl_tables.py from the program's permission and capability definitions.

#include "{prefix}_acl_tables.hpp"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {{

void add_permission(shell::acl::Manifest& manifest, std::string identifier, std::vector<std::string> allowed,
                    std::vector<std::string> denied) {{
  shell::acl::Permission permission;
  permission.identifier = identifier;
  permission.allowed_commands = std::move(allowed);
  permission.denied_commands = std::move(denied);
  manifest.permissions.emplace(std::move(identifier), std::move(permission));
}}

void add_manifest(shell::acl::ManifestTable& table, const std::string& name, shell::acl::Manifest manifest) {{
  if (!table.emplace(name, std::move(manifest)).second) {{
    throw std::logic_error("manifest name \\"" + name + "\\" is taken by the shell's stock catalogue");
  }}
}}

shell::acl::Glob label_pattern(std::string_view text) {{
  auto parsed = shell::acl::Glob::parse(text);
  if (!parsed) throw std::invalid_argument(parsed.error().message);
  return std::move(parsed).value();
}}

shell::acl::OriginCondition remote(std::string_view text) {{
  auto parsed = shell::acl::UrlPattern::parse(text);
  if (!parsed) throw std::invalid_argument(parsed.error().message);
  return shell::acl::Remote{{std::move(parsed).value()}};
}}

shell::acl::Grant grant(shell::acl::OriginCondition origin, std::initializer_list<std::string_view> windows,
                        std::initializer_list<std::string_view> webviews) {{
  shell::acl::Grant made{{std::move(origin), {{}}, {{}}, std::nullopt}};
  for (std::string_view window : windows) made.windows.push_back(label_pattern(window));
  for (std::string_view webview : webviews) made.webviews.push_back(label_pattern(webview));
  return made;
}}

}}  // namespace
"""


COMMANDS_HEADER = """\
#pragma once
// Generated by acl_tables.py from the program's permission manifest: its commands, in its order.

#include <array>
#include <string_view>

namespace {prefix}::command {{

{constants}

inline constexpr std::array<std::string_view, {count}> kAll = {{
{names}}};

}}  // namespace {prefix}::command
"""


def constant_name(command):
    return "k" + "".join(word.capitalize() for word in command.split("_"))


def check_constant_names(path, manifest, problems):
    """Two commands of the program whose constants would be spelled alike, or one spelled kAll."""
    taken = {"kAll": "the list of all commands"}
    for command in dict.fromkeys(manifest.commands):
        name = constant_name(command)
        if name in taken:
            problems.add(path, f'the command "{command}" would be named {name} in code, as {taken[name]} is')
        taken[name] = f'the command "{command}"'


def render_commands_header(prefix, manifests):
    manifest = manifests.get(APP_MANIFEST)
    commands = list(dict.fromkeys(manifest.commands)) if manifest else []
    constants = "\n".join(f"inline constexpr std::string_view {constant_name(c)} = {cpp_string(c)};"
                          for c in commands)
    return COMMANDS_HEADER.format(prefix=prefix, constants=constants, count=len(commands),
                                  names="".join(f"    {constant_name(c)},\n" for c in commands))


def render_source(prefix, manifests, capabilities, has_app_manifest):
    lines = [SOURCE_START.format(prefix=prefix)]
    lines.append(f"shell::acl::ManifestTable {prefix}_manifests() {{")
    lines.append("  shell::acl::ManifestTable table = shell::acl::stock_manifests();")
    for name in sorted(manifests):
        lines.append("  {")
        lines.append("    shell::acl::Manifest manifest;")
        for identifier in sorted(manifests[name].permissions):
            permission = manifests[name].permissions[identifier]
            lines.append(f"    add_permission(manifest, {cpp_string(identifier)}, {cpp_strings(permission.allowed)}, "
                         f"{cpp_strings(permission.denied)});")
        lines.append(f"    add_manifest(table, {cpp_string(name)}, std::move(manifest));")
        lines.append("  }")
    lines.append("  return table;")
    lines.append("}")
    lines.append("")
    lines.append(f"shell::acl::GrantTable {prefix}_grants(const std::vector<std::string>& capabilities) {{")
    lines.append("  shell::acl::GrantTable table;")
    lines.append("  for (const std::string& capability : capabilities) {")
    keyword = "if"
    for name in sorted(capabilities):
        allowed, denied = capabilities[name]
        lines.append(f"    {keyword} (capability == {cpp_string(name)}) {{")
        keyword = "} else if"
        for member, table in (("allowed_commands", allowed), ("denied_commands", denied)):
            for key in sorted(table):
                for grant in table[key]:
                    origin = "shell::acl::Local{}" if grant.remote is None else f"remote({cpp_string(grant.remote)})"
                    lines.append(f"      table.{member}[{cpp_string(key)}].push_back(")
                    lines.append(f"          grant({origin}, {cpp_strings(grant.windows)}, {cpp_strings(grant.webviews)}));")
    if capabilities:
        lines.append("    } else {")
    else:
        lines.append("    {")
    lines.append('      throw std::invalid_argument("no capability is named \\"" + capability + "\\"");')
    lines.append("    }")
    lines.append("  }")
    lines.append(f"  table.has_app_manifest = {'true' if has_app_manifest else 'false'};")
    lines.append("  return table;")
    lines.append("}")
    return "\n".join(lines) + "\n"


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--permissions", type=Path, required=True, help="folder of manifest definitions")
    parser.add_argument("--capabilities", type=Path, required=True, help="folder of capability definitions")
    parser.add_argument("--platform", choices=PLATFORMS, required=True)
    parser.add_argument("--define", action="append", default=[], metavar="NAME=VALUE",
                        help="a value for ${NAME} in remote URL patterns")
    parser.add_argument("--prefix", required=True, help="prefix of the generated functions and files")
    parser.add_argument("--out-dir", type=Path, required=True)
    arguments = parser.parse_args(argv)
    if not IDENTIFIER.match(arguments.prefix):
        parser.error(f'--prefix "{arguments.prefix}" is not a C++ identifier')
    variables = {}
    for definition in arguments.define:
        name, equals, text = definition.partition("=")
        if not equals or not name or not text:
            parser.error(f'--define "{definition}" is not NAME=VALUE with a non-empty value')
        variables[name] = text
    arguments.variables = variables
    return arguments


def main(argv):
    arguments = parse_arguments(argv)
    problems = Problems()
    manifests = {}
    for path in sorted(arguments.permissions.glob("*.json")):
        manifest = load_manifest(path, problems)
        if manifest is not None:
            manifests[manifest.name] = manifest
            if manifest.name == APP_MANIFEST:
                check_constant_names(path, manifest, problems)
    capabilities = {}
    for path in sorted(arguments.capabilities.glob("*.json")):
        allowed, denied = capabilities.setdefault(path.stem, ({}, {}))
        resolve_capability(path, manifests, arguments.platform, arguments.variables, allowed, denied, problems)

    if problems.messages:
        for message in problems.messages:
            print(f"acl_tables: error: {message}", file=sys.stderr)
        return 1

    arguments.out_dir.mkdir(parents=True, exist_ok=True)
    prefix = arguments.prefix
    (arguments.out_dir / f"{prefix}_acl_tables.hpp").write_text(
        HEADER.format(prefix=prefix, platform=arguments.platform), encoding="utf-8")
    (arguments.out_dir / f"{prefix}_acl_tables.cpp").write_text(
        render_source(prefix, manifests, capabilities, APP_MANIFEST in manifests), encoding="utf-8")
    (arguments.out_dir / f"{prefix}_commands.hpp").write_text(render_commands_header(prefix, manifests),
                                                              encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
