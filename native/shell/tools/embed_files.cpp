// Build-time generator: turns a folder into a C++ source that defines the table of built-in files
// (each file one Brotli stream) with the content-security-policy hashes of its scripts.
//
// usage: embed_files <folder> <qualified function name> <output.cpp> <output.hpp>

#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "inline_scripts.hpp"
#include "script_hash.hpp"

namespace fs = std::filesystem;

namespace {

struct SourceFile {
  std::string path;  // "/name", with "/" between folders
  std::string bytes;
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Hidden entries (editor leftovers, .gitattributes) are never part of the table.
bool is_hidden(const fs::path& name) { return name.string().starts_with("."); }

std::vector<SourceFile> read_folder(const fs::path& folder) {
  std::vector<SourceFile> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    if (is_hidden(it->path().filename())) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    const std::string relative = it->path().lexically_relative(folder).generic_string();
    files.push_back({"/" + relative, read_file(it->path())});
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

std::string brotli_encode(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

// The launcher's script first, the page script for files second, then any other in path order.
std::vector<std::string> global_script_hashes(const std::vector<SourceFile>& files) {
  const auto rank = [](const std::string& path) {
    if (path == "/launcher.js") return 0;
    if (path == "/mobile-files.js") return 1;
    return 2;
  };
  std::vector<const SourceFile*> scripts;
  for (const SourceFile& file : files) {
    if (file.path.ends_with(".js")) scripts.push_back(&file);
  }
  std::stable_sort(scripts.begin(), scripts.end(),
                   [&](const SourceFile* a, const SourceFile* b) { return rank(a->path) < rank(b->path); });
  std::vector<std::string> hashes;
  for (const SourceFile* script : scripts) hashes.push_back(embed::script_hash(script->bytes));
  return hashes;
}

std::map<std::string, std::vector<std::string>> inline_script_hashes(const std::vector<SourceFile>& files) {
  std::map<std::string, std::vector<std::string>> pages;
  for (const SourceFile& file : files) {
    if (!file.path.ends_with(".html")) continue;
    std::vector<std::string>& hashes = pages[file.path];
    for (const std::string& script : embed::inline_scripts(file.bytes)) {
      hashes.push_back(embed::script_hash(script));
    }
  }
  return pages;
}

// A C++ string literal for any bytes: printable ASCII as itself, the rest as octal escapes.
std::string cpp_literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
  }
  return out + "\"";
}

std::string byte_array(const std::string& name, const std::string& bytes) {
  std::ostringstream out;
  out << "const unsigned char " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 16 == 0 ? "\n    " : " ");
    char hex[6];
    std::snprintf(hex, sizeof hex, "0x%02x,", static_cast<unsigned char>(bytes[i]));
    out << hex;
  }
  out << "\n};\n";
  return out.str();
}

std::string string_list(const std::vector<std::string>& items) {
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + cpp_literal(items[i]);
  return out + "}";
}

struct QualifiedName {
  std::string namespaces;  // "a::b", or empty
  std::string function;
};

QualifiedName split_function_name(const std::string& name) {
  static const std::regex valid("([A-Za-z_][A-Za-z0-9_]*::)*[A-Za-z_][A-Za-z0-9_]*");
  if (!std::regex_match(name, valid)) throw std::runtime_error("not a C++ name: " + name);
  const std::size_t last = name.rfind("::");
  if (last == std::string::npos) return {"", name};
  return {name.substr(0, last), name.substr(last + 2)};
}

std::string declaration(const QualifiedName& name) {
  const std::string function = "const shell::AssetTable& " + name.function + "()";
  if (name.namespaces.empty()) return function;
  return "namespace " + name.namespaces + " {\n" + function;
}

std::string declaration_end(const QualifiedName& name) {
  return name.namespaces.empty() ? "" : "}  // namespace " + name.namespaces + "\n";
}

std::string header_text(const QualifiedName& name) {
  return "// Generated by embed_files: do not edit.\n#pragma once\n\n#include \"shell/assets.hpp\"\n\n" +
         declaration(name) + ";\n" + declaration_end(name);
}

std::string source_text(const QualifiedName& name, const std::string& header,
                        const std::vector<SourceFile>& files) {
  std::ostringstream out;
  out << "// Generated by embed_files: do not edit.\n#include " << cpp_literal(header)
      << "\n\n#include <string>\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << byte_array("kFile" + std::to_string(i), brotli_encode(files[i].bytes)) << "\n";
  }
  out << "}  // namespace\n\n";

  out << declaration(name) << " {\n  static const shell::AssetTable table{\n      {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string array = "kFile" + std::to_string(i);
    out << "          {" << cpp_literal(files[i].path) << ", std::string(reinterpret_cast<const char*>("
        << array << "), sizeof " << array << ")},\n";
  }
  out << "      },\n      " << string_list(global_script_hashes(files)) << ",\n      {\n";
  for (const auto& [page, hashes] : inline_script_hashes(files)) {
    out << "          {" << cpp_literal(page) << ", " << string_list(hashes) << "},\n";
  }
  out << "      },\n  };\n  return table;\n}\n" << declaration_end(name);
  return out.str();
}

void write_file(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: embed_files <folder> <function> <output.cpp> <output.hpp>\n";
    return 2;
  }
  try {
    const QualifiedName name = split_function_name(argv[2]);
    const std::vector<SourceFile> files = read_folder(argv[1]);
    const fs::path header = argv[4];
    write_file(header, header_text(name));
    write_file(argv[3], source_text(name, header.filename().string(), files));
  } catch (const std::exception& error) {
    std::cerr << "embed_files: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
